#include "ConfigTestSupport.h"

#include <game/config/PrefabCfg.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace QNL;
using namespace configtest;

namespace {

const char* housePrefab = R"(<?xml version="1.0" encoding="utf-8"?>
<model res="models/house.mdl">
  <mat id="1" res="mat/wall.mat"/>
  <mat id="2" res="mat/roof.mat"/>
  <mat res="mat/none.mat"/>
</model>
<collision res="models/house_col.mdl"/>
<pivot name="door" pos="1.5 0" dir="0 0 2"/>
<pivot name="chimney" pos="1 4.5 2" size="0.5 1 0.5"/>
<col_line>0 0
2 0

2 3</col_line>
<col_line>5 5</col_line>
)";

} // namespace

TEST(PrefabCfg, ParsesModelMaterialsPivotsAndOutlineOnce) {
    writeFile("cfg/tips.csv", "text,icon\nt,i\n");
    writeFile("cfg/names.csv", "Male,Female,VillageTitles\nA,B,C\n");
    writeFile("buildings/house.prefab", housePrefab);
    GameConfig& c = *GameConfig::getInstance();
    const PrefabCfg p = c.getPrefabCfg("buildings/house.prefab");
    EXPECT_EQ(p.model, L"models/house.mdl");
    EXPECT_EQ(p.collision, L"models/house_col.mdl");
    EXPECT_EQ(p.materials, (std::map<int32_t, std::wstring>{{-1, L"mat/none.mat"}, {0, L"mat/wall.mat"},
                                                            {1, L"mat/roof.mat"}}));
    ASSERT_EQ(p.pivots.size(), 2u);
    const Pivot& door = p.pivots[0];
    EXPECT_EQ(door.name, "door");
    EXPECT_TRUE(door.isValid());
    EXPECT_TRUE(door.planarPosition);
    EXPECT_FLOAT_EQ(door.position.x, 1.5f);
    EXPECT_FLOAT_EQ(door.position.y, 0.0f);
    EXPECT_FLOAT_EQ(door.position.z, 0.0f);
    EXPECT_FLOAT_EQ(door.direction.z, 1.0f);
    const Pivot& chimney = p.pivots[1];
    EXPECT_FALSE(chimney.planarPosition);
    EXPECT_FLOAT_EQ(chimney.position.y, 4.5f);
    EXPECT_FLOAT_EQ(chimney.size.y, 1.0f);
    ASSERT_EQ(p.collisionLines.size(), 2u);
    EXPECT_FLOAT_EQ(p.collisionLines[1].x0, 2.0f);
    EXPECT_FLOAT_EQ(p.collisionLines[1].y1, 3.0f);

    // Served from the cache afterwards, even when the file changes.
    writeFile("buildings/house.prefab", "<model res=\"other.mdl\"/>");
    EXPECT_EQ(c.getPrefabCfg("buildings/house.prefab").model, L"models/house.mdl");
    writeFile("buildings/bare.prefab", "<pivot name=\"a\" pos=\"1 2\"/>");
    const PrefabCfg bare = c.getPrefabCfg("buildings/bare.prefab");
    EXPECT_TRUE(bare.model.empty());
    EXPECT_TRUE(bare.collision.empty());
}

TEST(PrefabCfg, BrokenPrefabsStop) {
    writeFile("cfg/tips.csv", "text,icon\nt,i\n");
    writeFile("cfg/names.csv", "Male,Female,VillageTitles\nA,B,C\n");
    writeFile("p.prefab", "<model res=\"x\"");
    EXPECT_STOPS_WITH(GameConfig::getInstance()->getPrefabCfg("p.prefab"), "parsing prefab [p.prefab] FAILED!");
    EXPECT_STOPS_WITH(GameConfig::getInstance()->getPrefabCfg("missing.prefab"), "prefab [missing.prefab] not found on disk");
}

// Prefabs come from mods and the workshop too: a faulty pivot is logged with the file, the
// pivot and the attribute, and is left out (a repeated name or no position) or keeps the
// default of the faulty attribute; the rest of the prefab is read.
TEST(PrefabCfg, AFaultyPivotIsLoggedAndLeftOutOrKeepsItsDefault) {
    writeFile("cfg/tips.csv", "text,icon\nt,i\n");
    writeFile("cfg/names.csv", "Male,Female,VillageTitles\nA,B,C\n");
    openLogFile();
    const struct {
        const char* file;
        const char* pivots;
        const char* logged;
        size_t kept;
    } cases[] = {
        {"p1.prefab", "<pivot name=\"a\" pos=\"1 2\"/><pivot name=\"a\" pos=\"3 4\"/>",
         "prefab [p1.prefab] already have pivot with name a: the later one is left out", 1},
        {"p2.prefab", "<pivot name=\"a\" pos=\"1\"/>", "vec error [p2.prefab]: pivot [a] pos=\"1\": the pivot is left out", 0},
        {"p3.prefab", "<pivot name=\"a\"/>", "vec error [p3.prefab]: pivot [a] pos=\"\": the pivot is left out", 0},
        {"p4.prefab", "<pivot name=\"a\" pos=\"1 2 3\" dir=\"1 0\"/>", "vec error [p4.prefab]: pivot [a] dir=\"1 0\"", 1},
        {"p5.prefab", "<pivot name=\"a\" pos=\"1 2 3\" size=\"1 0 0 0\"/>", "vec error [p5.prefab]: pivot [a] size=\"1 0 0 0\"", 1},
        {"p6.prefab", "<pivot name=\"a\" pos=\"1 2 3\" size=\"1 \xff 1\"/>",
         "prefab [p6.prefab]: pivot [a] size is not UTF-8 text, read as empty", 1},
        {"p7.prefab", "<pivot name=\"a\" pos=\"1 \xc3\"/>", "prefab [p7.prefab]: pivot [a] pos is not UTF-8 text, read as empty", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(c.file, std::string("<model res=\"m.mdl\"/>") + c.pivots + "<pivot name=\"b\" pos=\"5 6\" size=\"1 1 1\"/>");
        const PrefabCfg p = GameConfig::getInstance()->getPrefabCfg(c.file);
        EXPECT_TRUE(testsupport::logHas(c.logged));
        EXPECT_EQ(p.model, L"m.mdl");
        ASSERT_EQ(p.pivots.size(), c.kept + 1);
        EXPECT_EQ(p.pivots.back().name, "b");
        EXPECT_FLOAT_EQ(p.pivots.back().size.x, 1.0f);
        if (c.kept == 0)
            continue;
        const Pivot& a = p.pivots.front();
        EXPECT_EQ(a.name, "a");
        EXPECT_FLOAT_EQ(a.position.x, 1.0f);
        EXPECT_FLOAT_EQ(a.direction.x, 0.0f);
        EXPECT_FLOAT_EQ(a.size.x, 0.0f);
    }
}

// The fuzzer's prefabs: a name that is not UTF-8 and the lowest material id are logged, and the
// rest of the file is read.
TEST(PrefabCfg, TextThatIsNotUtf8AndAnOutOfRangeMaterialIdAreLoggedAndLeftOut) {
    writeFile("cfg/tips.csv", "text,icon\nt,i\n");
    writeFile("cfg/names.csv", "Male,Female,VillageTitles\nA,B,C\n");
    openLogFile();
    writeFile("q.prefab", "<model res=\"m\xe2\x82\"><mat id=\"-2147483648\" res=\"a.mat\"/><mat id=\"2\" res=\"b.mat\"/>"
                          "</model><collision res=\"\xff\"/><pivot name=\"p\" pos=\"1 2\"/>");
    const PrefabCfg p = GameConfig::getInstance()->getPrefabCfg("q.prefab");
    EXPECT_TRUE(p.model.empty());
    EXPECT_TRUE(p.collision.empty());
    EXPECT_EQ(p.materials, (std::map<int32_t, std::wstring>{{1, L"b.mat"}}));
    EXPECT_EQ(p.pivots.size(), 1u);
    for (const char* line : {"prefab [q.prefab]: model res is not UTF-8 text, read as empty",
                             "prefab [q.prefab]: collision res is not UTF-8 text, read as empty",
                             "prefab [q.prefab]: mat id -2147483648 is out of range, the material is left out"})
        EXPECT_TRUE(testsupport::logHas(line)) << line;
}

// A burning building's flames are born over its fire pivot's floor: every shipped building
// with a fire pivot gives it an area, or the first fire would stop the game.
TEST(PrefabCfg, ShippedFirePivotsHaveAFloor) {
    namespace fs = std::filesystem;
    int firePivots = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(BRK_SOURCE_DIR) / "data/models/buildings")) {
        if (entry.path().extension() != ".prefab")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const Pivot& pivot : parsePrefab(entry.path().string(), bytes.data(), bytes.size()).pivots)
            if (pivot.name.rfind("Fire_", 0) == 0) {
                ++firePivots;
                EXPECT_GT(std::fabs(pivot.size.x * pivot.size.z), 0.0f) << entry.path().filename();
            }
    }
    EXPECT_GT(firePivots, 0);
}
