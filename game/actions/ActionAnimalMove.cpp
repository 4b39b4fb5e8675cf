#include "game/actions/ActionAnimalMove.h"

#include "game/buildings/Building.h"
#include "game/config/AnimalConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/LiveObject.h"

#include <engine/gui/GUIManager.h>

#include <cmath>

namespace QNL {

namespace animalmove {
bool guiRuns() {
    return WindowManager::hasInstance();
}

// The destination takes animals of the source: built, another building, the same kind.
bool accepts(const Building& source, const Building* destination) {
    return destination && destination != &source && destination->isBuilt() && source.animalCfg &&
           destination->animalCfg && source.animalCfg->name == destination->animalCfg->name;
}
} // namespace animalmove

ActionAnimalMove::ActionAnimalMove(uint32_t source, int32_t amount)
    : Action(11), sourceUid(source), moveAmount(amount) {}

ActionAnimalMove::~ActionAnimalMove() {
    help.clear();
    if (animalmove::guiRuns())
        GUI::Manager::getInstance()->resetCursor();
}

Building* ActionAnimalMove::buildingUnderCursor() const {
    return GameMap::getInstance()->getBuildingUnderCursor();
}

void ActionAnimalMove::activate() {
    setController(std::make_unique<ActionControllerClick>());
    if (animalmove::guiRuns())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon("Animal_move"));
    help = {{"GameSkin1/ButtonHelp_left", "@help_action_animals_move@", ""}};
}

uint32_t ActionAnimalMove::wanted(int32_t amount, uint32_t count) {
    if (amount == Half)
        return static_cast<uint32_t>(std::ceil(static_cast<double>(count) * 0.5));
    if (amount == Full)
        return count;
    return 1;
}

bool ActionAnimalMove::process() {
    if (!gestureCompleted())
        return false;
    const std::shared_ptr<Building> source = GameMap::getInstance()->findBuilding(sourceUid);
    if (!source || source->getAnimalCount() == 0) {
        finished = true;
        return false;
    }
    Building* destination = buildingUnderCursor();
    if (!animalmove::accepts(*source, destination)) {
        setController(std::make_unique<ActionControllerClick>());
        return false;
    }
    const uint32_t want = wanted(moveAmount, source->getAnimalCount());
    moved = 0;
    size_t i = 0;
    while (moved < want && i < source->getAnimalCount()) {
        if (destination->getAnimalCount() >= destination->getMaxAnimalCount())
            break;
        const std::shared_ptr<LiveObject> animal = source->getAnimal(i);
        if (!animal) {
            ++i;
            continue;
        }
        animal->setHouse(destination);
        ++moved;
        i = 0;
    }
    finished = true;
    return true;
}

} // namespace QNL
