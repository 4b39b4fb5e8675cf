// Building places of sites whose model gives none, with the shipped building classes: a terrain
// shaping site, a pavement and a house whose foundation is being shaped get "Build_" places on
// the ring of cells around their ground once they shape it, a field once its work starts, and
// the shaping site, which has no class of its own, sends a builder to one of them to work and
// lets it go when it is done.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/Building.h>
#include <game/buildings/TerramorphingCell.h>
#include <game/terrain/CellRect.h>
#include <game/terrain/HeightVerticalTransform.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr float placesGround = 2.0f;
constexpr uint32_t placesUpdateBuildBit = 1u << 11;
constexpr uint32_t placesPivotsBit = 1u << 16;

class BuildingSitePlacesTest : public LiveWorldTest {
protected:
    BuildingSitePlacesTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings'");
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, placesGround));
        testsupport::buildOpenNavigation();
    }

    ~BuildingSitePlacesTest() override {
        if (GameMap::hasInstance())
            for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings())
                building->releaseIcons();
    }

    // The listed vertices of the rectangle raised 1.5 above the ground.
    static std::vector<TerramorphingCell> raised(const CellRect& rect) {
        HeightVerticalTransform transform(rect, placesGround + 1.5f, 0);
        std::vector<TerramorphingCell> cells;
        calcTerramorphingWorkRect(rect.x0, rect.y0, rect.x1, rect.y1, &transform, &cells);
        return cells;
    }

    // The site's "Build_" places.
    static std::vector<Pivot> buildPlaces(const Building& site) {
        std::vector<Pivot> places;
        site.collectPivots("Build_", places);
        return places;
    }
};

TEST_F(BuildingSitePlacesTest, sitesShapingTheirGroundGetPlacesOnTheRingAroundIt) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Building>()> make;
        // The cells of the ring: one cell outside the ground that the site works on.
        CellRect ring;
        size_t places;
    };
    GameMap& map = *GameMap::getInstance();
    const Case cases[] = {
        {"terrain shaping site",
         [&map] {
             return map.createTerramorphingArea(D3DXVECTOR2(32.5f, 40.5f), 5, 5, raised(CellRect{30, 38, 34, 42}));
         },
         CellRect{29, 37, 35, 43}, 12},
        // The pavement works on its block and a ring of one cell.
        {"pavement",
         [&map] {
             const std::vector<TerramorphingCell> cells = raised(CellRect{41, 19, 46, 24});
             return map.createBuilding("Pavement", D3DXVECTOR2(44.0f, 22.0f), 0.0f, 0, 0, 0, &cells);
         },
         CellRect{40, 18, 47, 25}, 12},
        {"house foundation",
         [&map] {
             const std::vector<TerramorphingCell> cells = raised(CellRect{18, 18, 20, 20});
             return map.createBuilding("House", D3DXVECTOR2(19.5f, 19.5f), 0.0f, 1, 1, 0, &cells);
         },
         CellRect{17, 17, 21, 21}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Building> site = c.make();
        ASSERT_TRUE(site);
        EXPECT_NE(site->funcMask & placesPivotsBit, 0u);
        EXPECT_TRUE(buildPlaces(*site).empty()) << "placed, before its ground is shaped";
        // A site without configuration passes through construction on its way.
        for (int tick = 0; tick < 2 && site->getState() != BUILDING_TERRAMORPHING; ++tick)
            site->doGameUpdate(100);
        ASSERT_EQ(site->getState(), BUILDING_TERRAMORPHING);
        const std::vector<Pivot> places = buildPlaces(*site);
        EXPECT_EQ(places.size(), c.places);
        for (const Pivot& place : places) {
            const float x = place.position.x, y = place.position.z;
            const bool onRingX = x == static_cast<float>(c.ring.x0) + 0.5f || x == static_cast<float>(c.ring.x1) + 0.5f;
            const bool onRingY = y == static_cast<float>(c.ring.y0) + 0.5f || y == static_cast<float>(c.ring.y1) + 0.5f;
            const bool insideX = x > static_cast<float>(c.ring.x0) && x < static_cast<float>(c.ring.x1 + 1);
            const bool insideY = y > static_cast<float>(c.ring.y0) && y < static_cast<float>(c.ring.y1 + 1);
            EXPECT_TRUE((onRingX && insideY) || (onRingY && insideX)) << place.name << " at " << x << ", " << y;
            EXPECT_FALSE(site->area.containPoint(D3DXVECTOR2(x, y))) << place.name;
        }
    }
}

// A field has no model at all: once its materials are in, its builders get the ring around it.
TEST_F(BuildingSitePlacesTest, aFieldReadyForWorkGetsPlacesAroundIt) {
    const std::shared_ptr<Building> field =
        GameMap::getInstance()->createBuilding("Field", D3DXVECTOR2(24.0f, 24.0f), 0.0f, 8, 8);
    ASSERT_TRUE(field);
    for (int tick = 0; tick < 2; ++tick)
        field->doGameUpdate(100);
    ASSERT_EQ(field->getState(), BUILDING_CONSTRUCTION);
    ASSERT_TRUE(field->hasFlag(COMPLETE));
    const std::vector<Pivot> places = buildPlaces(*field);
    EXPECT_FALSE(places.empty());
    for (const Pivot& place : places) {
        const D3DXVECTOR2 at(place.position.x, place.position.z);
        EXPECT_FALSE(field->area.containPoint(at)) << place.name;
        const bool nextToX = at.x == static_cast<float>(field->area.x0) - 0.5f ||
                             at.x == static_cast<float>(field->area.x1) + 1.5f;
        const bool nextToY = at.y == static_cast<float>(field->area.y0) - 0.5f ||
                             at.y == static_cast<float>(field->area.y1) + 1.5f;
        EXPECT_TRUE(nextToX || nextToY) << place.name << " at " << at.x << ", " << at.y;
    }
}

// The terrain shaping site answers a builder through the script of Building: a walk to one of
// its places and a construction step. Once its ground is shaped the builder is free again.
TEST_F(BuildingSitePlacesTest, aTerrainShapingSiteSendsItsBuilderToWorkAndLetsItGoWhenShaped) {
    GameMap& map = *GameMap::getInstance();
    const std::shared_ptr<Building> site =
        map.createTerramorphingArea(D3DXVECTOR2(32.5f, 40.5f), 5, 5, raised(CellRect{30, 38, 34, 42}));
    ASSERT_TRUE(site);
    EXPECT_NE(site->funcMask & placesUpdateBuildBit, 0u);
    site->doGameUpdate(100);
    site->doGameUpdate(100);
    ASSERT_EQ(site->getState(), BUILDING_TERRAMORPHING);

    auto builder = std::make_shared<Human>(true, 25, &GameConfig::getInstance()->getHumanCfg("Peasant"), "");
    ASSERT_TRUE(builder->initFromConfig(D3DXVECTOR3(20.0f, placesGround, 40.0f)));
    builder->setWorkRole("builder");
    map.insertHuman(builder);
    builder->setWorkHouse(site.get());
    EXPECT_EQ(site->callUpdateBuild(builder.get(), true), 1);
    const std::vector<std::string> tasks = queuedTaskTypes(*builder);
    EXPECT_NE(std::find(tasks.begin(), tasks.end(), "TaskContructBuilding"), tasks.end())
        << testing::PrintToString(tasks);

    EXPECT_TRUE(site->build(1000000));
    EXPECT_TRUE(site->hasFlag(WORKED));
    EXPECT_EQ(builder->getWorkHouse(), nullptr);
    EXPECT_EQ(site->getWorkerCount(), 0u);
}

} // namespace
