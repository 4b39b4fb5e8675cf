// Roads over the shipped scripts, saved and loaded back through the real save writer: built
// roads beside planned roads and roads of the other kind, as a player lays them, keep their
// path cells, kinds and ground through the road rebuilds of play, a save and a load, and come
// back in the next save; a free cell between two roads stays free.
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/SavedBlocks.h"

#include <game/buildings/Building.h>
#include <game/render/Landscape.h>

#include <Navigation/PathfindingA.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;

namespace roadsaveloadtest {

using levelloadsavetest::linkWriter;
using levelloadsavetest::SaveFolder;

// The shipped scripts in the working folder before the session starts.
struct ShippedScripts {
    ShippedScripts() { test::useShippedBuildingScripts(); }
};

class RoadSaveLoadTest : private ShippedScripts, public livetest::LiveWorldTest {
protected:
    RoadSaveLoadTest() : LiveWorldTest("dofile('" BRK_SOURCE_DIR "/data/scripts/main.lua')\n", 1) {
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, 2.0f));
        testsupport::buildOpenNavigation();
        linkWriter();
    }

    static GameMap& map() { return *GameMap::getInstance(); }
    static Landscape& land() { return *map().getLandscape(); }

    // A road planned on the cell as the road tool plans it.
    static void plan(const std::string& name, int32_t x, int32_t y) {
        ASSERT_TRUE(map().createBuilding(name, D3DXVECTOR2(x + 0.5f, y + 0.5f), 0.0f, 0, 0)) << x << ", " << y;
    }
    // A road planned on the cell and finished, handed to the removal step as builders leave it.
    static void build(const std::string& name, int32_t x, int32_t y) {
        std::shared_ptr<Building> road = map().createBuilding(name, D3DXVECTOR2(x + 0.5f, y + 0.5f), 0.0f, 0, 0);
        ASSERT_TRUE(road) << x << ", " << y;
        road->setCurrentState(BUILDING_BUILT);
        map().queueBuildingRemoval(road);
        map().realRemoveBuildings();
    }

    // The bytes of the two road blocks as the next save hands them to the writer.
    static std::vector<uint8_t> roadBlocks() {
        std::vector<uint8_t> bytes;
        for (const uint32_t key : {Landscape::KEY_DATA_ROADS, Landscape::KEY_DATA_STONE_ROADS}) {
            const std::vector<uint8_t> block = testsupport::producedBlock(key);
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        return bytes;
    }

    SaveFolder folder;
};

TEST_F(RoadSaveLoadTest, BuiltRoadsBesideOtherRoadsKeepTheirCellsKindsAndGroundOverASaveAndALoad) {
    const struct Cell {
        const char* name;
        int32_t x, y;
        uint8_t type, kind, layer; // path cell type, road kind, ground layer of its first corner
    } cells[] = {
        {"road, a planned road east", 10, 10, PathfindingA::cellRoad, 1, 17},
        {"road, a planned stone road south", 10, 16, PathfindingA::cellRoad, 1, 17},
        {"road, a stone road east", 10, 22, PathfindingA::cellRoad, 1, 17},
        {"stone road", 11, 22, PathfindingA::cellStoneRoad, 2, 19},
        {"stone road, a planned stone road south-east", 10, 28, PathfindingA::cellStoneRoad, 2, 19},
        {"road north of a gap", 30, 10, PathfindingA::cellRoad, 1, 17},
        {"the gap", 30, 11, PathfindingA::cellFree, 0, 0},
        {"road south of a gap", 30, 12, PathfindingA::cellRoad, 1, 17},
    };
    build("Road", 10, 10);
    plan("Road", 11, 10);
    build("Road", 10, 16);
    plan("Stone_road", 10, 17);
    build("Road", 10, 22);
    build("Stone_road", 11, 22);
    build("Stone_road", 10, 28);
    plan("Stone_road", 11, 29);
    build("Road", 30, 10);
    build("Road", 30, 12);
    const size_t planned = map().getRoads().size();
    ASSERT_EQ(planned, 3u);
    // Play redraws the roads of the zones the removal steps queued.
    map().updateAllRoadsTexture();
    const uint8_t gapLayer = land().getLayer(30, 11);
    const auto expectCells = [&](const char* when) {
        for (const Cell& c : cells) {
            SCOPED_TRACE(std::string(when) + ": " + c.name);
            EXPECT_EQ(map().getCellType(c.x, c.y), c.type);
            EXPECT_EQ(land().getRoadType(c.x, c.y), c.kind);
            EXPECT_EQ(land().getLayer(c.x, c.y), c.layer != 0 ? c.layer : gapLayer);
        }
        EXPECT_EQ(map().getRoads().size(), planned) << when;
    };
    expectCells("in play");
    const std::vector<uint8_t> saved = roadBlocks();

    levelloadsavetest::saveAndLoad("roads");
    expectCells("loaded");
    EXPECT_EQ(roadBlocks(), saved) << "the next save's road blocks";
    for (const Cell& c : cells)
        map().addUpdatingZone(c.x, c.y);
    map().updateAllRoadsTexture();
    expectCells("loaded and redrawn");
    EXPECT_EQ(roadBlocks(), saved) << "the road blocks of a save after the redraw";
}

} // namespace roadsaveloadtest
