#include "game/actions/ActionAddTransportWay.h"

#include "game/actions/ActionRoad.h"
#include "game/buildings/Building.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/script/ShareToScripts.h"
#include "game/ui/WindowManager.h"

#include <engine/gui/GUIManager.h>

namespace QNL {

namespace actionaddtransportway {
const uint32_t waterClass = storageClassHash("WATER");
const uint32_t defaultClass = storageClassHash("DEFAULT");
const uint32_t marketClass = storageClassHash("MARKET");
const uint32_t resourceClass = storageClassHash("RESOURCE");
} // namespace actionaddtransportway

ActionAddTransportWay::ActionAddTransportWay(uint32_t owner, int32_t mode, const std::string& resource)
    : Action(15), ownerUid(owner), resourceName(resource), wayMode(mode) {}

ActionAddTransportWay::~ActionAddTransportWay() {
    help.clear();
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->resetCursor();
}

bool ActionAddTransportWay::acceptsStorage(uint32_t storageClass, int32_t mode, const std::string& resource) {
    using namespace actionaddtransportway;
    if (storageClass == waterClass || storageClass == defaultClass)
        return false;
    if (storageClass == marketClass)
        return true;
    switch (mode) {
    case wayDefault: {
        const auto* configs = GameConfig::getInstance()->resourceCfgs;
        // An unknown resource matches no storage.
        if (!configs || configs->find(resource) == configs->end())
            return false;
        return storageClass == GameConfig::getInstance()->getResourceCfg(resource).getStorageClass();
    }
    case wayFood:
    case wayMaterial:
        return storageClass == resourceClass;
    default:
        return true;
    }
}

Building* ActionAddTransportWay::buildingUnderCursor() const {
    return GameMap::hasInstance() ? GameMap::getInstance()->getBuildingUnderCursor() : nullptr;
}

void ActionAddTransportWay::activate() {
    setController(std::make_unique<ActionControllerClick>());
    updateHelp();
}

void ActionAddTransportWay::restart() {
    setController(std::make_unique<ActionControllerClick>());
}

void ActionAddTransportWay::updateHelp() {
    const bool first = firstStorageUid == 0;
    cursorMode = first ? "Transport_way_any_storage_start" : "Transport_way_any_storage_end";
    help = {{helpimage::left, first ? "@help_action_from_any_storage@" : "@help_action_to_any_storage@", ""}};
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon(cursorMode));
}

bool ActionAddTransportWay::process() {
    if (!controller)
        return false;
    if (controller->cancelled) {
        finished = true;
        return false;
    }
    if (!controller->completed)
        return false;
    GameMap* map = GameMap::getInstance();
    const std::shared_ptr<Building> owner = map->findBuilding(ownerUid);
    if (!owner) {
        finished = true;
        return false;
    }
    Building* clicked = buildingUnderCursor();
    if (!clicked || !acceptsStorage(clicked->getStorageClass(), wayMode, resourceName)) {
        restart();
        return false;
    }
    if (firstStorageUid == 0) {
        firstStorageUid = clicked->getUID();
        updateHelp();
        restart();
        return false;
    }
    if (clicked->getUID() == firstStorageUid) {
        restart();
        return false;
    }
    Building* first = map->getBuilding(firstStorageUid);
    std::string resource = resourceName;
    if (!first || !isTransportWayValid(wayMode, first, clicked, resource)) {
        restart();
        return false;
    }
    owner->addTransportWay(firstStorageUid, clicked->getUID(), resourceName, static_cast<uint32_t>(wayMode), 0, false);
    finished = true;
    return true;
}

} // namespace QNL
