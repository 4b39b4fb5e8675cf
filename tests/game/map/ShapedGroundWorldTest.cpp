// Sites that shape the ground, run with the shipped kinds, classes and configuration on a
// slope beside a small settlement, frame by frame through the map's own step: a terrain
// shaping site made as the terrain tool makes it and a pavement made as the pavement tool
// makes it. Builders come to both, the ground reaches the planned heights, the shaping site
// leaves the map and the pavement is built, also when the level was saved and loaded while
// the builders were on their way; a house placed on the slope has its foundation levelled and
// is built.
#include "tests/game/map/ShippedWorldTestSupport.h"
#include "tests/support/LevelDocuments.h"

#include <game/actions/ActionPavement.h>
#include <game/actions/BuildingArea.h>
#include <game/buildings/TerramorphingCell.h>
#include <game/config/BuildingConfig.h>
#include <game/frame/EventSystem.h>
#include <game/terrain/CellRect.h>
#include <game/terrain/HeightPavementTransform.h>
#include <game/terrain/HeightVerticalTransform.h>
#include <game/terrain/MedianBuildingAreaFilterTransform.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr int shapedLand = 64;
constexpr uint64_t shapedRunMs = 300000;
// Game event of a finished building or shaping site.
constexpr int shapedBuiltEvent = 10;
// The step leaves a vertex when it is this close to its target.
constexpr float shapedHeightTolerance = 1e-3f;

// Uneven ground rising to the east, with ridges across it, all above the water.
float shapedGround(int x, int y) {
    return 3.0f + 0.12f * static_cast<float>(x) + 0.4f * std::sin(0.6f * static_cast<float>(y));
}

const D3DXVECTOR2 shapedHousePlaces[] = {{18.0f, 20.0f}, {24.0f, 20.0f}, {18.0f, 28.0f}};
const D3DXVECTOR2 shapedBarnPlace(30.0f, 30.0f);
// The terrain shaping site: 5 x 5 cells raised to a level; the pavement's block.
const CellRect shapedArea{30, 38, 34, 42};
const D3DXVECTOR2 shapedPavementPoint(43.0f, 23.0f);
const D3DXVECTOR2 shapedHousePoint(12.5f, 41.5f);

// What happened to one site during the run.
struct SiteWatch {
    std::shared_ptr<Building> site;
    ObjectUID uid = 0;
    std::vector<TerramorphingCell> cells;
    uint32_t mostShapers = 0;
    uint64_t shapedAt = 0;
    std::vector<std::string> builtEvents;
};

class ShapedGroundWorldTest : public ShippedWorldTest {
protected:
    ShapedGroundWorldTest() : ShippedWorldTest(shapedGround(0, 0)) {
        std::vector<float> heights(static_cast<size_t>(shapedLand) * shapedLand);
        for (int y = 0; y < shapedLand; ++y)
            for (int x = 0; x < shapedLand; ++x)
                heights[static_cast<size_t>(y) * shapedLand + static_cast<size_t>(x)] = shapedGround(x, y);
        testsupport::setLandHeights(shapedLand, heights);
        testsupport::buildOpenNavigation();
        runScript(pavementScripts());
    }

    // The map's pavement answers of the shipped main script.
    static std::string pavementScripts() {
        return "dofile('" + std::string(BRK_SOURCE_DIR) + "/data/scripts/main.lua')";
    }

    // Built houses and a barn holding what the pavement needs, three builders and three free
    // hands.
    void settle() {
        for (const D3DXVECTOR2& at : shapedHousePlaces)
            houses.push_back(worldBuilt("House", at));
        barn = worldBuilt("Barn", shapedBarnPlace);
        ASSERT_TRUE(barn);
        barn->setResourceCount("stone", 40);
        barn->setResourceCount("logs", 40);
        const char* roles[] = {"builder", "builder", "builder", "", "", ""};
        for (size_t i = 0; i < std::size(roles); ++i) {
            Building* house = houses[i % houses.size()].get();
            const D3DXVECTOR2 at = house->getPos();
            citizens.push_back(worldCitizen(at.x + 2.5f, at.y + 0.5f * static_cast<float>(i / 3), roles[i], house));
        }
    }

    // As the terrain tool's level mode: the area's inner vertices raised to the level.
    void shapeArea(float level) {
        HeightVerticalTransform transform(shapedArea, level, 0);
        std::vector<TerramorphingCell> cells;
        calcTerramorphingWorkRect(shapedArea.x0, shapedArea.y0, shapedArea.x1, shapedArea.y1, &transform, &cells);
        ASSERT_FALSE(cells.empty());
        const int32_t w = shapedArea.x1 - shapedArea.x0 + 1, l = shapedArea.y1 - shapedArea.y0 + 1;
        area.site = GameMap::getInstance()->createTerramorphingArea(
            D3DXVECTOR2(static_cast<float>(shapedArea.x0) + static_cast<float>(w) * 0.5f,
                        static_cast<float>(shapedArea.y0) + static_cast<float>(l) * 0.5f),
            w, l, cells);
        ASSERT_TRUE(area.site);
        area.uid = area.site->getUID();
        area.cells = area.site->terramorphingCells;
    }

    // As the pavement tool: the block at the point and a ring of one cell, shaped to an odd
    // whole height within 1 of the ground at its anchor.
    void layPavement() {
        const int32_t ax = ActionPavement::anchorOf(shapedPavementPoint.x);
        const int32_t ay = ActionPavement::anchorOf(shapedPavementPoint.y);
        const CellRect block{ax - 3, ay - 3, ax + 2, ay + 2};
        const float height = 2.0f * std::floor(shapedGround(ax, ay) * 0.5f) + 1.0f;
        HeightPavementTransform transform(block, height, 0, 0, false);
        std::vector<TerramorphingCell> cells;
        calcTerramorphingWorkRect(block.x0, block.y0, block.x1, block.y1, &transform, &cells);
        ASSERT_FALSE(cells.empty());
        pavement.site = GameMap::getInstance()->createBuilding(
            ActionPavement::configName, D3DXVECTOR2(static_cast<float>(ax), static_cast<float>(ay)), 0.0f, 0, 0, 0,
            &cells);
        ASSERT_TRUE(pavement.site);
        pavement.uid = pavement.site->getUID();
        pavement.cells = pavement.site->terramorphingCells;
    }

    // As the building tool on uneven ground: the footprint's ground levelled by the median
    // filter.
    void placeHouseOnSlope() {
        const BuildingConfig& kind = GameConfig::getInstance()->getBuildingCfg("House");
        const BuildingArea footprint = BuildingArea::oriented(shapedHousePoint, static_cast<float>(kind.width),
                                                              static_cast<float>(kind.length), 0.0f);
        MedianBuildingAreaFilterTransform transform(footprint, 2);
        std::vector<TerramorphingCell> cells;
        calcTerramorphingWorkArea(footprint, &transform, &cells);
        ASSERT_FALSE(cells.empty());
        house.site = GameMap::getInstance()->createBuilding("House", shapedHousePoint, 0.0f, 0, 0, 0, &cells);
        ASSERT_TRUE(house.site);
        house.uid = house.site->getUID();
        house.cells = house.site->terramorphingCells;
    }

    static void watchShaping(SiteWatch& watch, uint64_t now) {
        if (!watch.site)
            return;
        if (watch.site->getState() == BUILDING_TERRAMORPHING)
            watch.mostShapers = std::max(watch.mostShapers, watch.site->getWorkerCount());
        else if (watch.mostShapers != 0 && watch.shapedAt == 0)
            watch.shapedAt = now;
    }

    // Frames until the watched sites are done or the time is up; a shaping site is done when
    // it left the map, any other when it is built.
    void run(const std::vector<SiteWatch*>& watches) {
        std::srand(5);
        GameTime* clock = GameTime::getInstance();
        const uint64_t start = clock->time;
        EventSystem::getInstance()->takeAll();
        GameMap& map = *GameMap::getInstance();
        const auto done = [&map](const SiteWatch* watch) {
            return watch->site->getConfig() ? watch->site->getState() == BUILDING_BUILT : !map.findBuilding(watch->uid);
        };
        while (clock->time - start < shapedRunMs && !std::all_of(watches.begin(), watches.end(), done)) {
            worldFrame();
            for (SiteWatch* watch : watches)
                watchShaping(*watch, clock->time - start);
            for (const GameEvent& event : EventSystem::getInstance()->takeAll())
                if (event.id == shapedBuiltEvent)
                    for (SiteWatch* watch : watches)
                        if (event.uid == watch->uid)
                            watch->builtEvents.push_back(event.text);
        }
    }

    // The listed vertices that did not reach their heights, as "x,y: height of target".
    static std::vector<std::string> shortOfTarget(const SiteWatch& watch) {
        std::vector<std::string> off;
        for (const TerramorphingCell& cell : watch.cells) {
            const float h = GameMap::getInstance()->getCellHeight(cell.x, cell.y);
            if (std::fabs(h - cell.targetHeight) > shapedHeightTolerance)
                off.push_back(std::to_string(cell.x) + "," + std::to_string(cell.y) + ": " + std::to_string(h) +
                              " of " + std::to_string(cell.targetHeight));
        }
        return off;
    }

    // The settlement, a shaping site raised 1.5 above the ground at its centre, whose cells
    // move by different amounts, and a pavement.
    void placeSites() {
        settle();
        ASSERT_FALSE(HasFatalFailure());
        shapeArea(shapedGround(32, 40) + 1.5f);
        layPavement();
        ASSERT_FALSE(HasFatalFailure());
        float leastChange = 1e9f, mostChange = 0.0f;
        for (const TerramorphingCell& cell : area.cells) {
            leastChange = std::min(leastChange, std::fabs(cell.targetHeight - cell.startHeight));
            mostChange = std::max(mostChange, std::fabs(cell.targetHeight - cell.startHeight));
        }
        ASSERT_GT(mostChange - leastChange, 0.3f);
    }

    void expectShapedAndFinished() {
        // The shaping site: builders came, the ground reached the level, the site finished,
        // let its builders go and left the map.
        EXPECT_GT(area.mostShapers, 0u) << "no builder came to the terrain shaping site; state "
                                        << area.site->getState();
        EXPECT_EQ(shortOfTarget(area), std::vector<std::string>());
        EXPECT_TRUE(area.site->hasFlag(WORKED));
        EXPECT_EQ(GameMap::getInstance()->findBuilding(area.uid), nullptr);
        EXPECT_EQ(area.builtEvents, std::vector<std::string>{"terramorphing"});
        for (const std::shared_ptr<Human>& citizen : citizens)
            EXPECT_NE(citizen->getWorkHouse(), area.site.get());

        // The pavement: builders shaped its block to the pavement's height, then built it.
        EXPECT_GT(pavement.mostShapers, 0u) << "no builder came to the pavement; state "
                                            << pavement.site->getState();
        EXPECT_GT(pavement.shapedAt, 0u);
        EXPECT_EQ(shortOfTarget(pavement), std::vector<std::string>());
        EXPECT_TRUE(pavement.site->terramorphingCells.empty());
        EXPECT_EQ(pavement.site->getState(), BUILDING_BUILT)
            << "work left: " << pavement.site->getBuildPercent() << "%";
        EXPECT_EQ(pavement.builtEvents, std::vector<std::string>{ActionPavement::configName});
    }

    // The level written through its documents, the map made anew on the same land and the
    // level read back; the handles follow the ids.
    void saveAndLoad() {
        testsupport::SavedLevel saved;
        testsupport::saveLevelDocuments(*GameMap::getInstance(), saved);
        const std::vector<float> heights = GameMap::getInstance()->getHeightMap().getHeights();
        std::vector<ObjectUID> citizenIds;
        for (const std::shared_ptr<Human>& citizen : citizens)
            citizenIds.push_back(citizen->getUID());
        houses.clear();
        barn.reset();
        citizens.clear();
        // The sites' ids and cells stay; what was watched starts again.
        for (SiteWatch* watch : {&area, &pavement}) {
            SiteWatch fresh;
            fresh.uid = watch->uid;
            fresh.cells = watch->cells;
            *watch = std::move(fresh);
        }
        for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens())
            citizen->releaseIcons();
        for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings())
            building->releaseIcons();
        changeLevel(shippedScripts + (" " + pavementScripts()));
        testsupport::setLandHeights(shapedLand, heights);
        testsupport::buildOpenNavigation();
        GameMap& map = *GameMap::getInstance();
        ASSERT_EQ(testsupport::loadSavedGrids(map, saved), 0);
        testsupport::loadSavedSections(map, saved);
        for (SiteWatch* watch : {&area, &pavement}) {
            watch->site = map.findBuilding(watch->uid);
            ASSERT_TRUE(watch->site) << watch->uid;
        }
        for (const std::shared_ptr<Human>& citizen : map.getCitizens())
            if (std::find(citizenIds.begin(), citizenIds.end(), citizen->getUID()) != citizenIds.end())
                citizens.push_back(citizen);
        ASSERT_EQ(citizens.size(), citizenIds.size());
    }

    std::vector<std::shared_ptr<Building>> houses;
    std::shared_ptr<Building> barn;
    std::vector<std::shared_ptr<Human>> citizens;
    SiteWatch area;
    SiteWatch pavement;
    SiteWatch house;
};

TEST_F(ShapedGroundWorldTest, buildersLevelATerrainShapingSiteAndAPavementOnASlope) {
    placeSites();
    ASSERT_FALSE(HasFatalFailure());
    run({&area, &pavement});
    expectShapedAndFinished();
}

// Saved while the builders walk to the sites, before any ground moved, and loaded into a map
// made anew on the same land: the loaded sites get their places again and are finished.
TEST_F(ShapedGroundWorldTest, sitesSavedAndLoadedBeforeTheirGroundMovedAreShapedAfterTheLoad) {
    placeSites();
    ASSERT_FALSE(HasFatalFailure());
    GameTime* clock = GameTime::getInstance();
    const uint64_t start = clock->time;
    while ((area.site->getState() != BUILDING_TERRAMORPHING || pavement.site->getState() != BUILDING_TERRAMORPHING ||
            area.site->getWorkerCount() == 0 || pavement.site->getWorkerCount() == 0) &&
           clock->time - start < 30000)
        worldFrame();
    ASSERT_EQ(area.site->getState(), BUILDING_TERRAMORPHING);
    ASSERT_EQ(pavement.site->getState(), BUILDING_TERRAMORPHING);
    ASSERT_EQ(shortOfTarget(area).size(), area.cells.size()) << "the ground moved before the save";
    saveAndLoad();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Pivot> places;
    area.site->collectPivots("Build_", places);
    EXPECT_FALSE(places.empty());
    run({&area, &pavement});
    expectShapedAndFinished();
}

// A house placed on the slope shapes its foundation first: builders level it, the materials
// come from the barn and the house is built.
TEST_F(ShapedGroundWorldTest, aHouseOnTheSlopeHasItsFoundationLevelledAndIsBuilt) {
    settle();
    placeHouseOnSlope();
    ASSERT_FALSE(HasFatalFailure());
    run({&house});
    EXPECT_GT(house.mostShapers, 0u) << "no builder came to level the house's ground; state "
                                     << house.site->getState();
    EXPECT_EQ(shortOfTarget(house), std::vector<std::string>());
    EXPECT_EQ(house.site->getState(), BUILDING_BUILT) << "work left: " << house.site->getBuildPercent() << "%";
    EXPECT_EQ(house.builtEvents, std::vector<std::string>{"House"});
}

} // namespace
