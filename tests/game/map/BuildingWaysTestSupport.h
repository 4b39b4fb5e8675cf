// The building-ways tests' world: a 64 x 64 land with open navigation and no way cell queued,
// the kinds of houses, barns and work buildings, buildings standing on one cell each, their
// door-to-door distances and way lengths, and one slice of the map's ways cycle.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"

#include <Navigation/QuadTreeMapQueryManager.h>
#include <Navigation/QuadTreePath.h>

#include <game/config/BuildingType.h>
#include <game/map/BarnsList.h>
#include <game/map/BuildingsWaysTask.h>
#include <game/map/HouseWaysInfo.h>
#include <game/terrain/BuildingWaysGrid.h>

#include <cmath>
#include <memory>
#include <string>

namespace QNL::waystest {

class BuildingWaysTest : public livetest::LiveWorldTest {
protected:
    static constexpr float buildingRadius = 30.0f;
    static constexpr float barnRadius = 20.0f;

    BuildingWaysTest() {
        const GameParams& params = GameConfig::getInstance()->params;
        savedBuildingRadius = params.getFloat("pathBuildingsRadiusMax");
        savedBarnRadius = params.getFloat("pathBarnsRadiusMax");
        livetest::setGameParam("pathBuildingsRadiusMax", buildingRadius);
        livetest::setGameParam("pathBarnsRadiusMax", barnRadius);
        houseKind = kind("Hut", House);
        barnKind = kind("Barn", Storage);
        barnKind.housesBarn = true;
        workKind = kind("Lodge", Work);
        marketKind = kind("Market", Work);
        marketKind.housesBarn = true;
        map().createLandscape(64, 0, 0);
        testsupport::buildOpenNavigation();
        drainQueue();
    }

    ~BuildingWaysTest() override {
        releaseWorld();
        livetest::setGameParam("pathBuildingsRadiusMax", savedBuildingRadius);
        livetest::setGameParam("pathBarnsRadiusMax", savedBarnRadius);
    }

    static BuildingConfig kind(const std::string& name, int32_t type) {
        BuildingConfig config;
        config.name = name;
        config.setType(type);
        return config;
    }

    static GameMap& map() { return *GameMap::getInstance(); }
    static BuildingWaysGrid& grid() { return *map().getBuildingWaysGrid(); }

    // A building on the cell (x, y), standing at the cell's centre, in the given state.
    std::shared_ptr<livetest::LiveTestBuilding> place(const BuildingConfig* config, int x, int y,
                                                      unsigned int state = BUILDING_BUILT) {
        auto building = makeHouse(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, config);
        if (state != BUILDING_BUILT)
            building->setCurrentState(state);
        return building;
    }

    // Takes every queued cell off the grid's queue unmeasured.
    static void drainQueue() {
        D3DXVECTOR2 min, max;
        while (grid().hasUpdatingCells())
            grid().getUpdatingCell(min, max);
    }

    static void queueWholeLand() {
        grid().invalidateRect(D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(63.0f, 63.0f));
    }

    // The house's door toward the other building and the other's door toward the house, as
    // map points; false when either has none.
    static bool doors(const Building& house, const Building& other, D3DXVECTOR2& from, D3DXVECTOR2& to) {
        D3DXVECTOR3 a, b;
        if (!house.getDoorPosition(other.getPos(), a) || !other.getDoorPosition(house.getPos(), b))
            return false;
        from = D3DXVECTOR2(a.x, a.z);
        to = D3DXVECTOR2(b.x, b.z);
        return true;
    }

    static float doorDistance(const Building& house, const Building& other) {
        D3DXVECTOR2 from, to;
        if (!doors(house, other, from, to))
            return -1.0f;
        return std::sqrt((from.x - to.x) * (from.x - to.x) + (from.y - to.y) * (from.y - to.y));
    }

    // The length of one whole search's way door to door; -1 when there is none.
    static float doorWayLength(const Building& house, const Building& other) {
        D3DXVECTOR2 from, to;
        if (!doors(house, other, from, to))
            return -1.0f;
        QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
        QuadTreePathQuery* query = pool->getQuery();
        QuadTreePath path(map().getQuadTree(), from, to, nullptr);
        const bool found = path.findPath(query, false, 0.0f);
        pool->freeQuery(query);
        return found ? path.getLength() : -1.0f;
    }

    // One slice of the map's ways cycle: the start job, the update job and the storing after
    // them; true when the update ran.
    static bool slice() {
        bool started = false;
        bool updated = false;
        map().jobBuildingsWaysStartTask(started);
        map().jobBuildingsWaysUpdateTask(updated, started);
        map().storeBuildingsWaysResult(updated);
        return updated;
    }

    // The barns of the house's list, null for a removed one; empty without a list.
    static std::vector<const Building*> listedBarns(const Building& house) {
        std::vector<const Building*> out;
        if (const BarnsList* list = map().getBarnsList(house.getUID()))
            for (unsigned int i = 0; i < list->getBarnsCount(); ++i)
                out.push_back(list->getBarn(i));
        return out;
    }

    BuildingConfig houseKind;
    BuildingConfig barnKind;
    BuildingConfig workKind;
    // Both a work building and a barn.
    BuildingConfig marketKind;

private:
    float savedBuildingRadius = 0.0f;
    float savedBarnRadius = 0.0f;
};

} // namespace QNL::waystest
