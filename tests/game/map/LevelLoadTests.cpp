// The map's level load from a save's two documents and its blocks: the step order, the
// header values, the game information, the script state, the id counter and the loading bar,
// and the codes of the faults it finds, which never stop the program.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/SavedBlocks.h"

#include <game/config/GameInfo.h>
#include <game/map/LevelLoadProgress.h>
#include <game/render/Landscape.h>
#include <game/save/SaveBlocks.h>
#include <game/world/BaseObject.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;

namespace levelloadtest {

constexpr uint32_t side = 64;

using testsupport::loggedInOrder;

// The blocks of a saved 64 land in memory, all dry and 2 high.
class SavedBlocks : public testsupport::SavedBlocks {
public:
    SavedBlocks() {
        put(KEY_DATA_FISHES, std::vector<uint64_t>(side * side / 64, 0));
        put(Landscape::KEY_DATA_ROADS, std::vector<uint32_t>(side * side / 32, 0));
        put(Landscape::KEY_DATA_STONE_ROADS, std::vector<uint32_t>(side * side / 32, 0));
        put(Landscape::KEY_DATA_HEIGHTS, std::vector<float>(side * side, 2.0f));
        put(Landscape::KEY_DATA_LAYERS, std::vector<uint8_t>(side * side, 1));
        const std::u16string stats = u"<STATS/>";
        put(105, std::vector<char16_t>(stats.begin(), stats.end()));
    }
};

class LoadedThing : public BaseObject {
public:
    explicit LoadedThing(ObjectUID uid) : BaseObject(uid) {}
    std::string getLuaClassName() const override { return "LoadedThing"; }
    LuaMachine* getLuaMachine() const override { return nullptr; }
};

// The save manager keeps what the load hands it.
const std::string loadScript = std::string(livetest::liveWorldScript) + R"(
    theSaveManager = { loaded = {} }
    function theSaveManager:load(data) for k, v in pairs(data) do self.loaded[k] = v end end
)";

class LevelLoadTest : public livetest::LiveWorldTest {
protected:
    LevelLoadTest() : LiveWorldTest(loadScript.c_str(), 1) {
        infoBefore = Game::instance().getGameInfo();
        testsupport::writeBirdCharacters();
        pugi::xml_node i = info.append_child("info");
        i.append_attribute("game_type") = 0;
        i.append_attribute("city_name") = "Fenwick \xc3\xa9";
        i.append_attribute("difficult") = 2;
        i.append_attribute("time") = "4321000";
        main().append_attribute("land_size") = side;
        main().append_attribute("level_climat") = 1;
        main().append_attribute("level_code") = 77;
        main().append_attribute("master_uid") = 500;
        main().append_attribute("speed_stage") = 2;
        main().append_attribute("scenario_options") = "{ hard = true }";
        main().append_child("save_data").append_attribute("quest") = "three";
    }
    ~LevelLoadTest() override {
        testsupport::releaseBirdFlocks();
        Game::instance().getGameInfo() = infoBefore;
    }
    pugi::xml_node main() {
        pugi::xml_node node = level.child("main");
        return node ? node : level.append_child("main");
    }
    // The load on a level thread while this thread serves the script restart's request.
    int load() {
        std::atomic<bool> done{false};
        int result = -1;
        std::thread thread([&] {
            result = map().loadLevel(level, info, &blocks, progress);
            done = true;
        });
        while (!done)
            GameLuaMachine::serviceMainThreadRequest();
        thread.join();
        return result;
    }
    static GameMap& map() { return *GameMap::getInstance(); }

    pugi::xml_document level;
    pugi::xml_document info;
    SavedBlocks blocks;
    LevelLoadProgress progress;
    GameInfo infoBefore;
};

TEST_F(LevelLoadTest, ASavedLevelComesBackStepByStepWithTheBarRisingToItsTotal) {
    main().attribute("speed_stage") = 9; // past the five stages
    pugi::xml_node buildings = level.append_child("buildings");
    // A kind no longer known is skipped, yet counted on the bar.
    buildings.append_child("b").append_attribute("n") = "NoSuchKind";
    pugi::xml_node grid = level.append_child("res_grid");
    grid.append_child("res");
    grid.append_child("r"); // an old-layout entry is not counted from version 8 on
    level.append_child("maps").append_child("u0").append_attribute("n") = "marks";
    std::vector<uint8_t> marks(side * side, 0);
    marks[5] = 9;
    blocks.put(9, marks);
    std::vector<std::pair<uint32_t, uint32_t>> bar;
    progress.onChange = [&](uint32_t done, uint32_t total) { bar.emplace_back(done, total); };
    std::vector<std::string> steps;
    progress.onStep = [&](const char* name) { steps.emplace_back(name); };
    ASSERT_EQ(load(), 0);

    // The piles', queues' and settings' steps follow one another in this order.
    const std::vector<std::string> queueSteps = {"buildingsWaysTask", "resources out", "construct builder",
                                                 "maps", "transport storages", "remove resources",
                                                 "limits", "tech", "res blocked", "create abilities"};
    EXPECT_NE(std::search(steps.begin(), steps.end(), queueSteps.begin(), queueSteps.end()), steps.end());

    // 700 fixed, one grid entry, five for the building, twenty for the user map.
    const uint32_t total = 700 + 1 + 5 + 20;
    EXPECT_EQ(GameMap::loadProgressTotal(level, 10), total);
    EXPECT_EQ(GameMap::loadProgressTotal(level, 9), total - 50);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front(), std::make_pair(0u, 1u));
    EXPECT_EQ(bar.back(), std::make_pair(total, total));
    for (size_t i = 1; i < bar.size(); ++i)
        EXPECT_GE(bar[i].first, bar[i - 1].first) << i;

    EXPECT_EQ((std::vector<uint32_t>{KEY_DATA_FISHES, 5, 6, 7, 8, 105, 9}), blocks.asked);
    ASSERT_NE(map().getUserMap("marks"), nullptr);
    EXPECT_EQ(map().getUserMap("marks")->at(5), 9);
    EXPECT_TRUE(loggedInOrder({"releaseMap", "releaseMap done", "startNewGameSession",
                                            "startNewGameSession done", "initMap", "end pathfinding build"}));
    const StartGameInfo& start = Game::instance().getGameInfo().getStartGameInfo();
    EXPECT_EQ(start.landSize, side);
    EXPECT_EQ(start.cityName, "Fenwick \xc3\xa9");
    EXPECT_EQ(start.difficult, 2);
    EXPECT_EQ(start.climatType, 1);
    EXPECT_EQ(start.generationCode, 77u);
    EXPECT_EQ(start.mountainsType, 0) << "absent: 0, not the record's 1";
    EXPECT_TRUE(start.disastersModeActive);
    EXPECT_EQ(Game::instance().getGameInfo().transferData, "{}");
    EXPECT_EQ(map().getLandSize(), static_cast<int>(side));
    EXPECT_EQ(GameTime::getInstance()->time, 4321000u);
    EXPECT_EQ(GameTime::getInstance()->speedStage, 1) << "a stage past the multipliers is not kept";
    EXPECT_EQ(newObjectUID(), 501u);
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    EXPECT_EQ(machine->getGlobalString("SCENARIO_OPTIONS"), "{ hard = true }");
    runScript("loadedQuest = theSaveManager.loaded.quest");
    EXPECT_EQ(machine->getGlobalString("loadedQuest"), "three");
}

TEST_F(LevelLoadTest, EveryFaultEndsTheLoadWithItsCodeAndNoObjectIsCollectedAfterwards) {
    const struct Case {
        const char* name;
        std::function<void(pugi::xml_document&, pugi::xml_document&, SavedBlocks&)> damage;
        int result;
    } cases[] = {
        {"no info element", [](auto&, auto& i, auto&) { i.remove_child("info"); }, 1},
        {"no info and no main", [](auto& l, auto& i, auto&) { i.remove_child("info"); l.remove_child("main"); }, 1},
        {"no main element", [](auto& l, auto&, auto&) { l.remove_child("main"); }, 2},
        {"no land size", [](auto& l, auto&, auto&) { l.child("main").remove_attribute("land_size"); }, 3},
        {"a land size of letters", [](auto& l, auto&, auto&) { l.child("main").attribute("land_size") = "big"; }, 3},
        {"a land size the game has no land of", [](auto& l, auto&, auto&) { l.child("main").attribute("land_size") = 1000; }, 22},
        {"a land size past the largest", [](auto& l, auto&, auto&) { l.child("main").attribute("land_size") = 4096; }, 22},
        {"a citizen of a removed mod's kind",
         [](auto& l, auto&, auto&) { l.append_child("workers").append_child("w").append_attribute("cn") = "Gone"; }, 23},
        {"an animal of a removed mod's kind",
         [](auto& l, auto&, auto&) { l.append_child("animals").append_child("a").append_attribute("n") = "gone"; }, 23},
        {"no fish block", [](auto&, auto&, auto& b) { b.blocks.erase(KEY_DATA_FISHES); }, 6},
        {"a fish block longer than the land's bits",
         [](auto&, auto&, auto& b) { b.blocks[KEY_DATA_FISHES].resize(side * side / 8 + 1); }, 6},
        {"no roads", [](auto&, auto&, auto& b) { b.blocks.erase(Landscape::KEY_DATA_ROADS); }, 7},
        {"roads one byte long", [](auto&, auto&, auto& b) { b.blocks[Landscape::KEY_DATA_ROADS].push_back(0); }, 8},
        {"no stone roads", [](auto&, auto&, auto& b) { b.blocks.erase(Landscape::KEY_DATA_STONE_ROADS); }, 9},
        {"stone roads one word short",
         [](auto&, auto&, auto& b) { b.blocks[Landscape::KEY_DATA_STONE_ROADS].resize(side * side / 8 - 4); }, 10},
        {"no heights", [](auto&, auto&, auto& b) { b.blocks.erase(Landscape::KEY_DATA_HEIGHTS); }, 11},
        {"heights one byte short", [](auto&, auto&, auto& b) { b.blocks[Landscape::KEY_DATA_HEIGHTS].pop_back(); }, 12},
        {"heights one float long", [](auto&, auto&, auto& b) { b.blocks[Landscape::KEY_DATA_HEIGHTS].resize(side * side * 4 + 4); }, 12},
        {"no ground layers", [](auto&, auto&, auto& b) { b.blocks.erase(Landscape::KEY_DATA_LAYERS); }, 19},
        {"ground layers of neither layout",
         [](auto&, auto&, auto& b) { b.blocks[Landscape::KEY_DATA_LAYERS].resize(side * side + 1); }, 25},
        {"no statistics block", [](auto&, auto&, auto& b) { b.blocks.erase(105); }, 21},
        {"user maps named but not served",
         [](auto& l, auto&, auto&) { l.append_child("maps").append_child("u0").append_attribute("n") = "a"; }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document savedLevel, savedInfo;
        savedLevel.reset(level);
        savedInfo.reset(info);
        SavedBlocks savedBlocks = blocks;
        c.damage(level, info, blocks);
        EXPECT_EQ(load(), c.result);
        // Objects made after a failed load are not collected: no duplicate is found among them.
        openLogFile();
        {
            LoadedThing first(42), second(42);
            BaseObject::registerUid();
            EXPECT_EQ(first.getUID(), 42u);
            EXPECT_EQ(second.getUID(), 42u);
        }
        EXPECT_FALSE(testsupport::logHas("Duplicate UID detected: 42"));
        level.reset(savedLevel);
        info.reset(savedInfo);
        blocks = savedBlocks;
    }
    // A user-map block shorter than the maps it is split among: what it holds is read, the
    // rest is 0, with a warning; never a read past its end.
    {
        pugi::xml_document savedLevel;
        savedLevel.reset(level);
        pugi::xml_node maps = level.append_child("maps");
        maps.append_child("u0").append_attribute("n") = "first";
        maps.append_child("u1").append_attribute("n") = "second";
        blocks.put(9, std::vector<uint8_t>(side * side + 10, 4));
        openLogFile();
        EXPECT_EQ(load(), 0);
        ASSERT_NE(map().getUserMap("second"), nullptr);
        const std::vector<uint8_t>& second = *map().getUserMap("second");
        EXPECT_EQ(std::count(second.begin(), second.end(), 4), 10);
        EXPECT_EQ(std::count(map().getUserMap("first")->begin(), map().getUserMap("first")->end(), 4),
                  static_cast<long>(side * side));
        EXPECT_TRUE(testsupport::logContains("too short for user map [second]"));
        level.reset(savedLevel);
        blocks.blocks.erase(9);
    }
    // An empty "maps" asks for no block; version 9 asks for no statistics block.
    level.append_child("maps");
    blocks.version = 9;
    blocks.blocks.erase(105);
    blocks.asked.clear();
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(std::count(blocks.asked.begin(), blocks.asked.end(), 105u), 0);
    EXPECT_EQ(std::count(blocks.asked.begin(), blocks.asked.end(), 9u), 0);
}

} // namespace levelloadtest
