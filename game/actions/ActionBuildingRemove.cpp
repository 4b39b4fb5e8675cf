#include "game/actions/ActionBuildingRemove.h"

#include "game/buildings/Building.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"

#include <engine/gui/GUIManager.h>

namespace QNL {

ActionBuildingRemove::~ActionBuildingRemove() {
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->resetCursor();
}

void ActionBuildingRemove::activate() {
    setController(std::make_unique<ActionControllerClick>());
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon("Building_remove"));
    help = {{"GameSkin1/ButtonHelp_left", "@help_action_bld_remove@", ""},
            {"GameSkin1/ButtonHelp_right", "@help_action_cancel@", ""}};
}

Building* ActionBuildingRemove::buildingUnderCursor() const {
    return GameMap::hasInstance() ? GameMap::getInstance()->getBuildingUnderCursor() : nullptr;
}

bool ActionBuildingRemove::process() {
    if (!gestureCompleted())
        return false;
    Building* building = buildingUnderCursor();
    if (building)
        building->startDestroy();
    setController(std::make_unique<ActionControllerClick>());
    return building != nullptr;
}

} // namespace QNL
