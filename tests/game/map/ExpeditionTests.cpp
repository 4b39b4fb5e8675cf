// Expeditions: the 1000 ms passes and their countdown, the start line, the outcome draw and
// its effects (new kinds, the donkey, the harbour's replacement), buildings that are not
// built or gone, and the save node "exped" with the older form on the buildings.
#include "tests/support/LogMessages.h"
#include "tests/support/LevelDocuments.h"
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/BuildingType.h>
#include <game/config/GameInfo.h>
#include <game/script/ShareToScripts.h>
#include <game/terrain/GameGeometry.h>
#include <game/ui/WindowLogs.h>

#include <pugixml.hpp>

#include <algorithm>
#include <codecvt>
#include <locale>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// A log key as the log window shows it.
std::u16string expeditionLine(const std::string& key) {
    return std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t>().from_bytes(localize(key));
}

BuildingConfig expeditionBuildingKind(const std::string& name, uint32_t typeFlags) {
    BuildingConfig config;
    config.name = name;
    config.typeFlags = typeFlags;
    return config;
}

class MapExpeditionTest : public LiveWorldTest {
protected:
    MapExpeditionTest() {
        runScript("function GameMap:scheduleRecreateGameMenu() calls.recreate = (calls.recreate or 0) + 1 end");
        setGameParam("expeditionTime", 3000);
        setGameParam("expeditionSuccessChance", 100);
        kinds["Lodge"] = expeditionBuildingKind("Lodge", 0);
        kinds["Harbor"] = expeditionBuildingKind("Harbor", BUILDING_FLAG_HARBOR);
        kinds["Traveler"] = expeditionBuildingKind("Traveler", 0);
        kinds["TravelerShip"] = expeditionBuildingKind("TravelerShip", 0);
        kinds["stable"] = expeditionBuildingKind("stable", 0);
        kinds["stable"].profession = "stable";
        animals["grazer"] = grazer;
        GameConfig::getInstance()->buildingCfgs = &kinds;
        GameConfig::getInstance()->animalCfgs = &animals;
        GameInfo& info = Game::instance().getGameInfo();
        info.availablePlants = {{"berry", true}, {"flax", false}};
        info.availableTrees = {{"oak", true}, {"pine", true}};
        info.availableAnimals = {{"goat", true}};
        lodge = makeHouse(20.0f, 30.0f, &kinds["Lodge"]);
    }

    ~MapExpeditionTest() override {
        GameConfig::getInstance()->buildingCfgs = nullptr;
        GameConfig::getInstance()->animalCfgs = nullptr;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    // The expedition's events; those of buildings made, changing state or upgraded and of
    // animals born are left out.
    std::vector<std::pair<int, std::string>> takeEvents() {
        std::vector<std::pair<int, std::string>> out;
        for (const GameEvent& e : EventSystem::getInstance()->takeAll())
            if (e.id != 9 && e.id != 13 && e.id != 32 && e.id != 43)
                out.emplace_back(e.id, e.text);
        return out;
    }

    // The log lines written since the last call.
    std::vector<std::u16string> takeLines() {
        std::vector<std::u16string> out;
        const auto entries = logs.entries();
        for (size_t i = seenLines; i < entries.size(); ++i)
            out.push_back(entries[i].text);
        seenLines = entries.size();
        return out;
    }

    // Passes one whole countdown.
    void pass() { map().updateExpeditions(1000); }

    BuildingCfgs kinds;
    AnimalCfgs animals;
    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
    WindowLogs logs;
    std::shared_ptr<Building> lodge;
    size_t seenLines = 0;
};

TEST(MapExpeditionDraw, aChancePassesWhenTheHundredthsDrawIsAtMostIt) {
    for (const float chance : {0.0f, 0.5f, 50.0f, 99.99f, 100.0f, 150.0f, -1.0f}) {
        int passed = 0;
        for (unsigned seed = 1; seed <= 3000; ++seed) {
            std::srand(seed);
            const bool expected = static_cast<float>(std::rand() % 10001) * 0.01f <= chance;
            std::srand(seed);
            ASSERT_EQ(drawExpeditionSuccess(chance), expected) << chance << " seed " << seed;
            passed += expected ? 1 : 0;
        }
        if (chance >= 100.0f) {
            EXPECT_EQ(passed, 3000) << chance;
        }
        if (chance < 0.0f) {
            EXPECT_EQ(passed, 0);
        }
    }
}

TEST_F(MapExpeditionTest, passesRunOncePerCountdownAndTheStartLineComesWithTheFirstCountedPass) {
    map().addExpedition(lodge.get(), 0, 0);
    EXPECT_EQ(map().getExpeditionTimer(), 0u);
    map().updateExpeditions(600);  // the countdown starts at 0: a pass at once
    EXPECT_EQ(map().getExpeditionTime(lodge->getUID()), 1000u);
    EXPECT_EQ(takeLines(), std::vector<std::u16string>{expeditionLine("@log_travel_start@")});
    map().updateExpeditions(600);  // 400 left
    EXPECT_EQ(map().getExpeditionTimer(), 400u);
    EXPECT_EQ(map().getExpeditionTime(lodge->getUID()), 1000u);
    map().updateExpeditions(600);  // the 200 ms beyond are lost
    EXPECT_EQ(map().getExpeditionTimer(), 1000u);
    EXPECT_EQ(map().getExpeditionTime(lodge->getUID()), 2000u);
    map().updateExpeditions(500);
    EXPECT_TRUE(takeEvents().empty());
    map().updateExpeditions(500);  // third counted pass: 3000 ms reached
    EXPECT_TRUE(map().getExpeditions().empty());
    EXPECT_EQ(takeEvents(), (std::vector<std::pair<int, std::string>>{{30, "true"}, {44, "flax"}}));
    EXPECT_EQ(takeLines(), (std::vector<std::u16string>{expeditionLine("@log_travel_success@"),
                                                        expeditionLine("@log_travel_open@@resflax@")}));
    EXPECT_TRUE(Game::instance().getGameInfo().availablePlants["flax"]);
    EXPECT_EQ(logs.entries().back().kind, LOG_TRAVEL);
    EXPECT_FALSE(logs.entries().back().position.has_value()) << "the find has no map position";
    EXPECT_EQ(logs.entries()[1].position->x, 20.0f);
    EXPECT_EQ(logs.entries()[1].position->y, 30.0f);
}

TEST_F(MapExpeditionTest, theTimeAlreadyRunDecidesStartLineAndEnd) {
    struct Case {
        uint32_t expeditionTime;
        uint32_t t;
        int passes;
        bool startLine;
    };
    const Case cases[] = {
        {3000, 0, 3, true}, {3500, 0, 4, true}, {0, 0, 1, true}, {3000, 1500, 2, false}, {3000, 2000, 1, false},
        // A time near the limit (a damaged save, a script) ends instead of wrapping to a new start.
        {3000, 4294967000u, 1, false}, {3000, 4294967295u, 1, false},
    };
    for (const Case& c : cases) {
        setGameParam("expeditionTime", static_cast<float>(c.expeditionTime));
        map().addExpedition(lodge.get(), c.t, 1);
        int passes = 0;
        while (!map().getExpeditions().empty() && passes < 10) {
            pass();
            ++passes;
        }
        EXPECT_EQ(passes, c.passes) << c.expeditionTime << " " << c.t;
        const auto events = takeEvents();
        ASSERT_EQ(events.size(), 1u) << "every tree is available: event 30 only";
        EXPECT_EQ(events[0], (std::pair<int, std::string>{30, "true"}));
        const auto lines = takeLines();
        const bool started = std::count(lines.begin(), lines.end(), expeditionLine("@log_travel_start@")) > 0;
        EXPECT_EQ(started, c.startLine) << c.expeditionTime << " " << c.t;
        EXPECT_EQ(lines.back(), expeditionLine("@log_travel_success@"));
    }
}

TEST_F(MapExpeditionTest, anUnbuiltBuildingWaitsAndAGoneOneIsDroppedWithoutOutcome) {
    lodge->setCurrentState(1);
    map().addExpedition(lodge.get(), 0, 0);
    pass();
    pass();
    EXPECT_EQ(map().getExpeditionTime(lodge->getUID()), 0u) << "waits without counting";
    lodge->setCurrentState(4);
    pass();
    EXPECT_EQ(map().getExpeditionTime(lodge->getUID()), 1000u);

    // A record already at its time while the building is not built goes without an outcome.
    lodge->setCurrentState(1);
    setGameParam("expeditionTime", 0);
    pass();
    EXPECT_TRUE(map().getExpeditions().empty());

    // A building that has gone.
    setGameParam("expeditionTime", 3000);
    auto other = makeHouse(5.0f, 5.0f, &kinds["Lodge"]);
    map().addExpedition(other.get(), 2500, 0);
    map().removeBuilding(other.get());
    other.reset();
    pass();
    EXPECT_TRUE(map().getExpeditions().empty());
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(takeLines(), std::vector<std::u16string>{expeditionLine("@log_travel_start@")});
    EXPECT_EQ(calls("recreate"), 0);
}

TEST_F(MapExpeditionTest, aHarbourIsReplacedAfterEitherOutcomeAndTheReplacementIsCompleted) {
    for (const bool success : {false, true}) {
        setGameParam("expeditionSuccessChance", success ? 100.0f : -1.0f);
        auto harbour = makeHouse(40.0f, 50.0f, &kinds["Harbor"]);
        harbour->setWorkMode("expedition_type", "1");
        map().addExpedition(harbour.get(), 2000, 1);
        pass();
        EXPECT_EQ(takeEvents(), (std::vector<std::pair<int, std::string>>{{30, success ? "true" : "false"}}));
        EXPECT_EQ(takeLines().back(), expeditionLine(success ? "@log_travel_success@" : "@log_travel_bad@"));
        EXPECT_EQ(harbour->getWorkMode("upgrade_name"), success ? "TravelerShip" : "Traveler");
        EXPECT_TRUE(harbour->hasFlag(UPGRADING));
        EXPECT_NE(harbour->flags.load() & EXPEDITION, 0u);
        ASSERT_EQ(map().getBuilding(harbour->getUID()), harbour.get()) << "removed only by the removal step";
        map().realRemoveBuildings();
        EXPECT_NE(map().getBuilding(harbour->getUID()), harbour.get()) << "the successor takes its id";
        const std::shared_ptr<Building> replacement = map().getBuildings().back();
        ASSERT_NE(replacement->getConfig(), nullptr);
        EXPECT_EQ(replacement->getConfig()->name, success ? "TravelerShip" : "Traveler");
        EXPECT_EQ(replacement->getState(), 4u) << "completed at once";
        EXPECT_EQ(replacement->getPos(), harbour->getPos());
        EXPECT_EQ(replacement->getWorkMode("expedition_type"), "1");
        EXPECT_TRUE(map().getConstructionQueue().empty());
    }
}

TEST_F(MapExpeditionTest, anAnimalExpeditionFindsAKindOrADonkeyAndAlwaysRecreatesTheMenu) {
    // Nothing to find and no stable.
    map().addExpedition(lodge.get(), 2000, 2);
    pass();
    EXPECT_EQ(takeEvents(), (std::vector<std::pair<int, std::string>>{{30, "true"}}));
    EXPECT_EQ(takeLines(), std::vector<std::u16string>{expeditionLine("@log_travel_success@")});
    EXPECT_EQ(calls("recreate"), 1);

    // A free stable and no unavailable kind: the donkey, always. The stable's cell is a
    // building cell of the navigation, as the map's placement and the path finder leave it.
    auto stable = makeHouse(8.0f, 9.0f, &kinds["stable"]);
    stable->maxAnimals = 2;
    stable->animalCfg = &GameConfig::getInstance()->getAnimalCfg("grazer");
    updateBuildingCells(*stable, true);
    map().getPathfinder()->update();
    map().addExpedition(lodge.get(), 2000, 2);
    pass();
    EXPECT_EQ(takeEvents().size(), 1u);
    // The young animal comes with the map's next creation step.
    map().addNewLiveObjects();
    EXPECT_EQ(stable->getAnimalCount(), 1u);
    const auto entries = logs.entries();
    EXPECT_EQ(entries.back().text, expeditionLine("@log_travel_open@@resdonkey@"));
    ASSERT_TRUE(entries.back().position.has_value());
    EXPECT_EQ(entries.back().position->x, 8.0f);
    EXPECT_EQ(calls("recreate"), 2);

    // One unavailable kind beside the free stable: the draw picks one of the two.
    stable->maxAnimals = 100;
    Game::instance().getGameInfo().availableAnimals["boar"] = false;
    int found = 0;
    for (int i = 0; i < 40 && found == 0; ++i) {
        map().addExpedition(lodge.get(), 2000, 2);
        pass();
        for (const auto& e : takeEvents())
            found += e.first == 46 && e.second == "boar" ? 1 : 0;
    }
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(Game::instance().getGameInfo().availableAnimals["boar"]);
    EXPECT_EQ(takeLines().back(), expeditionLine("@log_travel_open@@resboar@"));
}

TEST_F(MapExpeditionTest, theOutcomesScriptMayAskForAndStartExpeditions) {
    // The outcome runs without the expeditions' lock, which scripts take.
    runScript("function GameMap:scheduleRecreateGameMenu()\n"
              "  local m = getGameMap()\n"
              "  calls.askedTime = m:getBuilding(" + std::to_string(lodge->getUID()) + "):getExpeditionTime()\n"
              "  if (calls.recreate or 0) == 0 then\n"
              "    m:addExpedition(m:getBuilding(" + std::to_string(lodge->getUID()) + "), 0, 1)\n"
              "  end\n"
              "  calls.recreate = (calls.recreate or 0) + 1\n"
              "end");
    map().addExpedition(lodge.get(), 2000, 2);
    pass();
    EXPECT_EQ(calls("recreate"), 1);
    EXPECT_EQ(calls("askedTime"), 0) << "the ending record has left the list";
    ASSERT_EQ(map().getExpeditions().size(), 1u) << "the one the script started";
    EXPECT_EQ(map().getExpeditions()[0].type, 1);
    EXPECT_EQ(map().getExpeditions()[0].t, 1000u) << "the walk goes on to the end of the list";
}

TEST_F(MapExpeditionTest, theSaveKeepsRecordsWithBuildingsAndBothLoadFormsRebuildThem) {
    pugi::xml_document empty;
    pugi::xml_node emptyLevel = empty.append_child("level");
    map().saveExpeditions(emptyLevel);
    EXPECT_FALSE(emptyLevel.child("exped")) << "no node without expeditions";

    map().addExpedition(lodge.get(), 1000, 1);
    auto gone = makeHouse(1.0f, 1.0f, &kinds["Lodge"]);
    map().addExpedition(gone.get(), 1000, 0);
    map().removeBuilding(gone.get());
    gone.reset();
    testsupport::SavedLevel written;
    testsupport::saveLevelDocuments(map(), written);
    const pugi::xml_node level = written.level;
    const pugi::xml_node exped = level.child("exped");
    ASSERT_TRUE(exped);
    ASSERT_EQ(std::distance(exped.children("e").begin(), exped.children("e").end()), 1);
    const pugi::xml_node e = exped.child("e");
    EXPECT_EQ(e.attribute("b").as_uint(), lodge->getUID());
    EXPECT_EQ(e.attribute("t").as_uint(), 1000u);
    EXPECT_EQ(e.attribute("type").as_int(), 1);
    EXPECT_STREQ(e.attribute("f").as_string(), "true");

    pass();  // drops the record of the gone building
    ASSERT_EQ(map().getExpeditions().size(), 1u);

    // The current form, with a record whose building is gone, and the older form.
    pugi::xml_document load;
    pugi::xml_node saved = load.append_child("level");
    pugi::xml_node current = saved.append_child("exped");
    pugi::xml_node e1 = current.append_child("e");
    e1.append_attribute("b") = lodge->getUID();
    e1.append_attribute("t") = 1000;
    e1.append_attribute("type") = 2;
    e1.append_attribute("f") = "Yes";
    current.append_child("e").append_attribute("b") = 999999u;
    auto older = makeHouse(3.0f, 3.0f, &kinds["Lodge"]);
    older->setWorkMode("expedition_type", "1");
    auto plain = makeHouse(4.0f, 4.0f, &kinds["Lodge"]);
    pugi::xml_node buildings = saved.append_child("buildings");
    const auto addOlder = [&buildings](uint32_t uid, uint32_t et, const char* flag) {
        pugi::xml_node b = buildings.append_child("b");
        b.append_child("gO").append_attribute("u") = uid;
        b.append_attribute("et") = et;
        if (flag)
            b.append_attribute("r_flg") = flag;
    };
    addOlder(older->getUID(), 1500, "false");
    addOlder(plain->getUID(), 1500, "true");  // no expedition type: skipped
    addOlder(older->getUID(), 0, "true");     // no time run: skipped
    map().loadBuildingExpeditions(saved);
    map().loadSavedExpeditions(saved);
    const std::vector<Expedition> records = map().getExpeditions();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].getBuilding(), older.get());
    EXPECT_EQ(records[1].t, 1500u);
    EXPECT_EQ(records[1].type, 1);
    EXPECT_FALSE(records[1].success);
    EXPECT_EQ(records[2].getBuilding(), lodge.get());
    EXPECT_EQ(records[2].t, 1000u);
    EXPECT_EQ(records[2].type, 2);
    EXPECT_TRUE(records[2].success);
    EXPECT_EQ(records[3].getBuilding(), nullptr);
    EXPECT_EQ(records[3].t, 0u) << "an empty record";
    pugi::xml_document again;
    pugi::xml_node againLevel = again.append_child("level");
    map().saveExpeditions(againLevel);
    EXPECT_EQ(std::distance(againLevel.child("exped").children("e").begin(),
                            againLevel.child("exped").children("e").end()),
              3);
}

TEST_F(MapExpeditionTest, aTypeThatFindsNothingStaysSoThroughTheSaveAndTheLoad) {
    // A script's type beyond the three kinds is saved signed; read back as an unsigned number
    // it keeps its bits instead of becoming the plants' expedition.
    map().addExpedition(lodge.get(), 1000, static_cast<int32_t>(-1));
    testsupport::SavedLevel written;
    testsupport::saveLevelDocuments(map(), written);
    const pugi::xml_node e = written.level.child("exped").child("e");
    ASSERT_TRUE(e);
    EXPECT_STREQ(e.attribute("type").as_string(), "-1");
    struct Case {
        const char* text;
        int32_t type;
    };
    for (const Case& c : {Case{"-1", -1}, Case{"4294967295", -1}, Case{"2147483648", INT32_MIN}, Case{"7", 7}}) {
        pugi::xml_document load;
        pugi::xml_node level = load.append_child("level");
        pugi::xml_node saved = level.append_child("exped").append_child("e");
        saved.append_attribute("b") = lodge->getUID();
        saved.append_attribute("t") = 1000;
        saved.append_attribute("type") = c.text;
        const size_t before = map().getExpeditions().size();
        map().loadSavedExpeditions(level);
        ASSERT_EQ(map().getExpeditions().size(), before + 1) << c.text;
        EXPECT_EQ(map().getExpeditions().back().type, c.type) << c.text;
    }
}

TEST_F(MapExpeditionTest, anExpeditionTypeThatIsNoNumberInTheOlderFormIsLeftOut) {
    auto older = makeHouse(3.0f, 3.0f, &kinds["Lodge"]);
    auto fine = makeHouse(9.0f, 3.0f, &kinds["Lodge"]);
    older->setWorkMode("expedition_type", "far");
    fine->setWorkMode("expedition_type", "2");
    pugi::xml_document load;
    pugi::xml_node buildings = load.append_child("level").append_child("buildings");
    for (const auto& building : {older, fine}) {
        pugi::xml_node b = buildings.append_child("b");
        b.append_child("gO").append_attribute("u") = building->getUID();
        b.append_attribute("et") = 10;
        b.append_attribute("r_flg") = "true";
    }
    QNL::openLogFile();
    map().loadBuildingExpeditions(load.child("level"));
    const std::vector<Expedition> records = map().getExpeditions();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].getBuilding(), fine.get());
    EXPECT_EQ(records[0].type, 2);
    EXPECT_TRUE(testsupport::logContains("with type [far] that is no number: not loaded"));
}

} // namespace
