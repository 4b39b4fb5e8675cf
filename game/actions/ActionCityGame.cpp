#include "game/actions/ActionCityGame.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/world/Game.h"
#include "game/world/LiveObject.h"

namespace QNL {

bool ActionCityGame::process() {
    if (!controller || !controller->completed)
        return false;
    ObjectUID picked = 0;
    if (GameMap::hasInstance()) {
        GameMap* map = GameMap::getInstance();
        float liveDistance = 0.0f, buildingDistance = 0.0f;
        LiveObject* live = map->getLiveObjectUnderCursor(&liveDistance);
        Building* building = map->getBuildingUnderCursor(&buildingDistance);
        if (building && (!live || buildingDistance <= liveDistance))
            picked = building->getUID();
        else if (live)
            picked = live->getUID();
    }
    Game::instance().selectObject(picked);
    setController(std::make_unique<ActionControllerClick>());
    return picked != 0;
}

} // namespace QNL
