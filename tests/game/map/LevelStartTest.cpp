// A new level from a prepared map, made on a level thread: the old level released, a fresh
// script session, the start point, the levelled landing, the resources scattered on dry land
// outside the landing place and the navigation built over the land.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"

#include <Navigation/MapQuadTree.h>
#include <game/config/StartGameInfo.h>
#include <game/terrain/HeightMap.h>
#include <game/world/Game.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

// 64 x 64 samples: land 2 m high, water in the columns below 8.
void levelStartWriteMap(const std::string& path) {
    std::vector<float> heights(64 * 64, 2.0f);
    for (size_t i = 0; i < heights.size(); ++i)
        if (i % 64 < 8)
            heights[i] = -1.0f;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(heights.data()), static_cast<std::streamsize>(heights.size() * 4));
}

class LevelStartTest : public ResourceMapTest {
protected:
    LevelStartTest() {
        // The creation's script session reads the configuration tables again: 2% trees and
        // 0.5% rocks of the shipped kinds.
        std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
            << "\nresGenConfig = { pine = { percent = 2 }, stone_rock = { percent = 0.5 } }\n";
        levelStartWriteMap("levelstart.raw");
        StartGameInfo info;
        info.hasInitialBuildings = false;
        info.customMapPath = "levelstart.raw";
        info.customMapInfo.landingInfo.x = 32.0f;
        info.customMapInfo.landingInfo.y = 30.0f;
        Game::instance().getGameInfo().setStartGameInfo(info);
    }
    ~LevelStartTest() override { Game::instance().getGameInfo().setStartGameInfo(StartGameInfo()); }

    std::vector<D3DXVECTOR2> positions() {
        std::vector<D3DXVECTOR2> all;
        for (const auto& source : map().bigResourceGrid->getResources())
            all.push_back(source.getPos());
        return all;
    }
};

} // namespace

TEST_F(LevelStartTest, ResourcesLieOnDryLandOutsideTheLanding) {
    ASSERT_TRUE(testsupport::createLevelServed());
    EXPECT_EQ(map().getLandSize(), 64);
    EXPECT_EQ(map().getStartPoint().x, 32);
    EXPECT_EQ(map().getStartPoint().y, 30);
    // The landing is levelled (the map's radius was unset: the area of 8 without initial
    // buildings).
    EXPECT_EQ(map().getHeightMap().getSample(32, 30), 2.0f);
    // 64^2 x 2% trees and 64^2 x 0.5% rocks, a few of them without a dry cell in their draws.
    const std::vector<D3DXVECTOR2> placed = positions();
    EXPECT_LE(placed.size(), 81u + 20u);
    EXPECT_GE(placed.size(), 70u);
    for (const D3DXVECTOR2& p : placed) {
        EXPECT_GT(map().getTerrainHeight(p.x, p.y), 0.5f) << p.x << ", " << p.y;
        EXPECT_GE(std::hypot(p.x - 32.0f, p.y - 30.0f), 23.0f) << p.x << ", " << p.y;
    }
    EXPECT_EQ(map().getNewResourceSourceCount(), 0u);
    // The same map and settings scatter the same way.
    ASSERT_TRUE(testsupport::createLevelServed());
    const std::vector<D3DXVECTOR2> again = positions();
    ASSERT_EQ(again.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_TRUE(again[i] == placed[i]) << i;
}

TEST_F(LevelStartTest, TheNewLevelsNavigationIsBuiltWithTheWaterCellsBlocked) {
    ASSERT_TRUE(testsupport::createLevelServed());
    const MapQuadTree* tree = map().getQuadTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->optimizedRoot, nullptr);
    EXPECT_FALSE(pathfinderBuildingState.load());
    PathfindingA::UpdatingZone zone;
    EXPECT_FALSE(map().getPathfinder()->getUpdatingZone(zone)) << "nothing left for the frame job";
    // 63 x 63 cells; a cell with a corner in the water (x <= 7) is blocked, and so is the
    // tree's column and row beyond the grid.
    int wrong = 0;
    for (int y = 0; y <= 63; ++y)
        for (int x = 0; x <= 63; ++x) {
            const bool dry = x >= 8 && x < 63 && y < 63;
            const bool leaf = tree->findQuad(D3DXVECTOR2(x + 0.5f, y + 0.5f)) != nullptr;
            wrong += leaf != dry ? 1 : 0;
            if (x < 63 && y < 63)
                wrong += map().isCellPassable(x, y) != dry ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(testsupport::logHas("start pathfinding build"));
    EXPECT_TRUE(testsupport::logHas("end pathfinding build"));
}

TEST_F(LevelStartTest, TheOldLevelAndItsScriptStateGoBeforeTheNewLevelIsMade) {
    makeHouse(20.5f, 20.5f);
    runScript("leftover = 1");
    ASSERT_TRUE(testsupport::createLevelServed());
    EXPECT_TRUE(map().getBuildings().empty());
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    EXPECT_EQ(machine->getGlobalString("leftover"), "");
    EXPECT_EQ(machine->getGlobalString("SCENARIO_OPTIONS"), "{}");
    // The session ran the working folder's main script, which set the tables read since.
    EXPECT_GE(machine->threadStates.size(), 1u);
    const std::vector<std::string> lines = testsupport::logMessages();
    const auto find = [&lines](const std::string& prefix, std::vector<std::string>::const_iterator from) {
        return std::find_if(from, lines.end(), [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    auto at = lines.cbegin();
    for (const char* step : {"START LEVEL CREATE (mem: ", "startNewGameSession", "startNewGameSession done",
                             "start pathfinding build", "END CREATE LEVEL (mem: "}) {
        at = find(step, at);
        ASSERT_NE(at, lines.end()) << "missing or out of order: " << step;
        ++at;
    }
}

// A scenario's transfer data reaches the new session as its options.
TEST_F(LevelStartTest, TheTransferDataBecomesTheScenarioOptions) {
    Game::instance().getGameInfo().setTransferData("{ gold = 5 }");
    ASSERT_TRUE(testsupport::createLevelServed());
    Game::instance().getGameInfo().setTransferData("");
    EXPECT_EQ(GameLuaMachine::getInstance()->getGlobalString("SCENARIO_OPTIONS"), "{ gold = 5 }");
}
