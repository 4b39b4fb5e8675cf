// Passes the working buildings within a squared radius whose relaxation buff the living
// object lacks and whose relaxation resource (when they name one) is available and not
// blocked by the player. Tests run in this order and stop at the first that fails.
#pragma once

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/world/Game.h"
#include "game/world/LiveObject.h"

namespace QNL {

class RelaxationBuildingFilter {
public:
    RelaxationBuildingFilter(const LiveObject* liveObject, const D3DXVECTOR2& point, float squaredRadius,
                             bool needsFreePlace)
        : liveObject(liveObject), point(point), squaredRadius(squaredRadius), needsFreePlace(needsFreePlace) {}

    bool operator()(const Building& building) const {
        const BuildingConfig* config = building.getConfig();
        if (!config || config->relaxationBuff.empty())
            return false;
        if (liveObject && liveObject->haveBuff(config->relaxationBuff))
            return false;
        if (!config->relaxationResource.empty()) {
            if (Game::instance().getGameInfo().isResourceBlocked(config->relaxationResource))
                return false;
            if (building.getAvailableCount(config->relaxationResource) == 0)
                return false;
        }
        if (building.squaredDistanceTo(point.x, point.y) > squaredRadius)
            return false;
        if (needsFreePlace && !building.hasFreeVisitorPlace())
            return false;
        return building.isWorking();
    }

    const LiveObject* liveObject;
    D3DXVECTOR2 point;
    float squaredRadius;
    bool needsFreePlace;
};

} // namespace QNL
