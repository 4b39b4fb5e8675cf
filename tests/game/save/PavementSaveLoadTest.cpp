// Pavements laid with the pavement tool over the shipped scripts, saved and loaded back through
// the real save writer: every block's tile comes back with the height and the kind the tool gave
// it, though its ground has been shaped since; a save made by scripts that kept no pavement data
// enters each block as a new pavement without settings.
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/actions/ActionController.h>
#include <game/actions/ActionPavement.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace QNL;

namespace pavementsaveloadtest {

using levelloadsavetest::linkWriter;
using levelloadsavetest::SaveFolder;

constexpr float ground = 2.0f;
constexpr uint8_t pavementCell = 64;

// Flat land at the ground height, rising by 0.5 a cell east of x = 24.
std::vector<float> slopeLand() {
    std::vector<float> heights(64 * 64, ground);
    for (int y = 0; y < 64; ++y)
        for (int x = 24; x < 64; ++x)
            heights[static_cast<size_t>(y * 64 + x)] = ground + 0.5f * static_cast<float>(x - 24);
    return heights;
}

// The shipped scripts in the working folder before the session starts.
struct ShippedScripts {
    ShippedScripts() { test::useShippedBuildingScripts(); }
};

// A session whose main script is the shipped one, on the slope.
class PavementSaveLoadTest : private ShippedScripts, public livetest::LiveWorldTest {
protected:
    PavementSaveLoadTest() : LiveWorldTest("dofile('" BRK_SOURCE_DIR "/data/scripts/main.lua')\n", 1) {
        testsupport::setLandHeights(64, slopeLand());
        testsupport::buildOpenNavigation();
        linkWriter();
    }

    static GameMap& map() { return *GameMap::getInstance(); }

    // A block laid as the tool lays it: its point held, the height chosen, the second click.
    // The pavement laid; null when none was.
    static std::shared_ptr<Building> lay(int32_t kind, float x, float z, int32_t baseHeight) {
        ActionPavement tool(kind);
        tool.activate();
        tool.getController()->points = {D3DXVECTOR2(x, z), D3DXVECTOR2(x, z)};
        tool.baseHeight = baseHeight;
        EXPECT_TRUE(tool.process()) << kind << " at " << x << ", " << z;
        const D3DXVECTOR2 anchor(static_cast<float>(ActionPavement::anchorOf(x)),
                                 static_cast<float>(ActionPavement::anchorOf(z)));
        for (const auto& pavement : pavements())
            if (pavement->getPos() == anchor)
                return pavement;
        return nullptr;
    }

    // Laid, its ground shaped and built.
    static void layAndBuild(int32_t kind, float x, float z, int32_t baseHeight) {
        const std::shared_ptr<Building> pavement = lay(kind, x, z, baseHeight);
        ASSERT_NE(pavement, nullptr);
        shapeGround(*pavement);
        pavement->instantlyBuild();
    }

    // The ground under a pavement shaped to its targets, as its builders leave it.
    static void shapeGround(const Building& pavement) {
        std::vector<float>& heights = map().getHeightMap().getHeights();
        for (const TerramorphingCell& cell : pavement.terramorphingCells)
            heights[static_cast<size_t>(cell.y * 64 + cell.x)] = cell.targetHeight;
    }

    static std::vector<std::shared_ptr<Building>> pavements() {
        std::vector<std::shared_ptr<Building>> found;
        for (const auto& b : map().getBuildings())
            if (b && b->getConfig() && b->getConfig()->name == "Pavement")
                found.push_back(b);
        return found;
    }

    // The map script's tiles: "key height kind", one a line in key order, the heights exact.
    std::string tiles() {
        runScript("local keys = {} for key in pairs(pavementTiles) do keys[#keys + 1] = key end table.sort(keys) "
                  "local lines = {} for _, key in ipairs(keys) do local t = pavementTiles[key] "
                  "lines[#lines + 1] = key .. ' ' .. string.format('%.17g', t.height) .. ' ' .. tostring(t.kind) end "
                  "tilesText = table.concat(lines, '\\n')");
        LuaMutexGuard lock(GameLuaMachine::getInstance()->getMainState());
        return GameLuaMachine::getInstance()->getGlobalString("tilesText");
    }

    // The script data of every saved pavement by its position.
    static std::map<std::string, std::string> savedPavementData() {
        pugi::xml_document level;
        map().getLevelData(&level, nullptr);
        std::map<std::string, std::string> out;
        for (const pugi::xml_node b : level.child("buildings").children("b"))
            if (std::string(b.attribute("n").as_string()) == "Pavement")
                out[std::string(b.child("gO").attribute("x").as_string()) + "," + b.child("gO").attribute("y").as_string()] =
                    b.attribute("save_data").as_string("<none>");
        return out;
    }

    // The log's error lines.
    static std::string errors() {
        std::string out;
        for (const std::string& message : testsupport::logMessages())
            if (message.find("ERROR!") != std::string::npos || message.find("rror!") != std::string::npos ||
                message.find("Lua Error") != std::string::npos)
                out += message + "\n";
        return out;
    }

    static void saveAndLoad() { levelloadsavetest::saveAndLoad("pavements"); }

    SaveFolder folder;
};

TEST_F(PavementSaveLoadTest, EveryBlockKeepsTheHeightAndTheKindTheToolGaveIt) {
    struct Block {
        int32_t kind;
        float x, z;
        int32_t baseHeight;
        bool shaped;
    };
    // A plain block on the flat land raised above it, a shaped block on the slope below its
    // ground, one beside it that continues it, and a site whose ground is still being shaped.
    const Block blocks[] = {{0, 9.5f, 9.5f, 6, true},
                            {1, 33.5f, 21.5f, 3, true},
                            {1, 33.5f, 25.5f, 5, true},
                            {0, 45.5f, 41.5f, 16, false}};
    for (const Block& b : blocks) {
        if (b.shaped)
            layAndBuild(b.kind, b.x, b.z, b.baseHeight);
        else
            ASSERT_NE(lay(b.kind, b.x, b.z, b.baseHeight), nullptr);
    }
    ASSERT_EQ(pavements().size(), 4u);
    const std::string laid = tiles();
    EXPECT_EQ(std::count(laid.begin(), laid.end(), '\n'), 3) << laid;
    const std::map<std::string, std::string> data = savedPavementData();
    ASSERT_EQ(data.size(), 4u);
    // The ground height where a citizen stands on each block, by the block's anchor.
    const auto standing = [] {
        std::map<std::pair<float, float>, float> out;
        for (const auto& pavement : pavements()) {
            const D3DXVECTOR2 p = pavement->getPos();
            out[{p.x, p.y}] = map().getPavementOrTerrainHeight(pavementCell, p.x + 1.0f, p.y + 1.0f);
        }
        return out;
    };
    const std::map<std::pair<float, float>, float> before = standing();

    saveAndLoad();

    EXPECT_EQ(tiles(), laid) << "the tiles with their heights and kinds";
    EXPECT_EQ(savedPavementData(), data) << "the settings come back with the tiles";
    EXPECT_EQ(standing(), before) << "where a citizen stands on each block";
    EXPECT_EQ(errors(), "");
}

// Scripts that kept no pavement data wrote no "save_data" for them: each block comes back as a
// pavement entered without settings, at the ground under it and of kind 0.
TEST_F(PavementSaveLoadTest, ASaveWithoutPavementDataEntersEachBlockAtItsGround) {
    layAndBuild(1, 33.5f, 21.5f, 3);
    layAndBuild(0, 9.5f, 9.5f, 6);
    runScript("PavementBuilding.saveToString = nil");
    const std::map<std::string, std::string> data = savedPavementData();
    ASSERT_EQ(data.size(), 2u);
    for (const auto& [at, text] : data)
        ASSERT_EQ(text, "<none>") << at;

    saveAndLoad();

    ASSERT_EQ(pavements().size(), 2u);
    // Each block's key and anchor, in key order.
    const struct {
        const char* key;
        float x, z;
    } anchors[] = {{"2,2", 10.0f, 10.0f}, {"8,5", 34.0f, 22.0f}};
    std::string expected;
    for (const auto& a : anchors) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %.17g 0", a.key, static_cast<double>(map().getTerrainHeight(a.x, a.z)));
        expected += expected.empty() ? line : std::string("\n") + line;
    }
    EXPECT_EQ(tiles(), expected);
    EXPECT_EQ(errors(), "");
}

// Damaged pavement data puts no tile of a height that is not a number and no tile it cannot
// read; what it can read comes back.
TEST_F(PavementSaveLoadTest, DamagedPavementDataLaysOnlyTheTileItCanRead) {
    const std::shared_ptr<Building> pavement = map().createBuilding("Pavement", D3DXVECTOR2(10.0f, 10.0f), 0.0f, 0, 0);
    ASSERT_NE(pavement, nullptr);
    const struct Case {
        const char* data;
        const char* tiles;
    } cases[] = {
        {"kind=1;height=2;depth=3;preview=0;tile=5.5;tile_kind=1", "2,2 5.5 1"},
        {"kind=1;tile=7;tile_kind=stairs", "2,2 7 1"},
        {"tile=-3.25", "2,2 -3.25 0"},
        {"kind=1;height=2;tile=nan;tile_kind=1", ""},
        {"tile=inf", ""},
        {"tile=-inf;tile_kind=1", ""},
        {"tile=4x", ""},
        {"tile", ""},
        {";;==;", ""},
    };
    for (const Case& c : cases) {
        runScript("pavementTiles = {}");
        {
            LuaMutexGuard lock(*pavement);
            pavement->luaCall("loadFromString", c.data);
        }
        pavement->onLoaded();
        EXPECT_EQ(tiles(), c.tiles) << c.data;
    }
    EXPECT_EQ(errors(), "");
}

// The ground a new block lists is shaped to the height the tool gave it, whether the block lies
// below its ground or above it: its inner vertices take that height (a shaped block's less the
// little its pavement is sunk by).
TEST_F(PavementSaveLoadTest, ANewBlocksGroundIsShapedToTheHeightTheToolGaveIt) {
    const struct Case {
        int32_t kind;
        float x, z;
        int32_t baseHeight;
        float height;
        const char* what;
    } cases[] = {
        {1, 33.5f, 21.5f, 3, 3.0f, "shaped, below its ground at 7"},
        {1, 9.5f, 9.5f, 6, 7.0f, "shaped, above its ground at 2"},
        {0, 45.5f, 41.5f, 5, 5.0f, "plain, below its ground at 13"},
        {0, 17.5f, 45.5f, 6, 7.0f, "plain, above its ground at 2"},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<Building> pavement = lay(c.kind, c.x, c.z, c.baseHeight);
        ASSERT_NE(pavement, nullptr) << c.what;
        const D3DXVECTOR2 anchor = pavement->getPos();
        int inner = 0;
        for (const TerramorphingCell& cell : pavement->terramorphingCells) {
            if (std::fabs(static_cast<float>(cell.x) - anchor.x) > 1.0f ||
                std::fabs(static_cast<float>(cell.y) - anchor.y) > 1.0f)
                continue;
            ++inner;
            EXPECT_NEAR(cell.targetHeight, c.height, 0.1f) << c.what << " at " << cell.x << ", " << cell.y;
        }
        EXPECT_EQ(inner, 9) << c.what;
    }
    EXPECT_EQ(errors(), "");
}

// Construction work through a save: a half-built site keeps its work; a finished pavement dug
// out again (its ground to be re-cut, from no work) gets the work it had back once its ground
// is shaped, whether that happens before the save or after the load; a new site starts at
// nothing.
TEST_F(PavementSaveLoadTest, APavementSiteKeepsItsBuildWorkThroughASave) {
    const auto pavementAt = [](float x, float z) -> std::shared_ptr<Building> {
        for (const auto& pavement : pavements())
            if (pavement->getPos() == D3DXVECTOR2(x, z))
                return pavement;
        return nullptr;
    };
    // The ground shaped and the last terramorphing step taken.
    const auto recut = [](Building& pavement) {
        shapeGround(pavement);
        pavement.setCurrentState(BUILDING_TERRAMORPHING);
        EXPECT_TRUE(pavement.build(100000));
        EXPECT_EQ(pavement.getState(), BUILDING_CONSTRUCTION);
    };
    const std::shared_ptr<Building> site = lay(0, 9.5f, 9.5f, 6);
    ASSERT_NE(site, nullptr);
    recut(*site);
    EXPECT_EQ(site->buildWork, 0u) << "a new site";
    site->buildWork = 1234;
    layAndBuild(0, 17.5f, 9.5f, 6);
    layAndBuild(0, 17.5f, 17.5f, 6);
    std::shared_ptr<Building> before = pavementAt(18.0f, 10.0f), after = pavementAt(18.0f, 18.0f);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    const uint32_t full = before->getBuildTimeMax();
    ASSERT_GT(full, 1234u);
    runScript("for _, b in ipairs(getGameMap():findBuildingsWithType(D3DXVECTOR2(18, 10), 12, Pavement)) do "
              "if b:getState() == 4 then digOutPavementKeepingWork(b) end end");
    for (const Building* dug : {before.get(), after.get()}) {
        ASSERT_NE(dug->getState(), BUILDING_BUILT);
        EXPECT_EQ(dug->buildWork, 0u) << "the re-cut starts from no work";
    }
    recut(*before);
    EXPECT_EQ(before->buildWork, full) << "re-cut before the save";

    saveAndLoad();

    const std::shared_ptr<Building> loadedSite = pavementAt(10.0f, 10.0f);
    before = pavementAt(18.0f, 10.0f);
    after = pavementAt(18.0f, 18.0f);
    ASSERT_NE(loadedSite, nullptr);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(loadedSite->getState(), BUILDING_CONSTRUCTION);
    EXPECT_EQ(loadedSite->buildWork, 1234u) << "the half-built site";
    EXPECT_EQ(before->buildWork, full) << "re-cut before the save";
    ASSERT_FALSE(after->terramorphingCells.empty());
    recut(*after);
    EXPECT_EQ(after->buildWork, full) << "re-cut after the load";
    EXPECT_EQ(errors(), "");
}

} // namespace pavementsaveloadtest
