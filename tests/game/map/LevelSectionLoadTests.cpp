// The level load's section loaders: a level written by the game's own writer comes back whole
// (grids, growing resources, disasters, buildings, statics, availability, store statistics),
// and damaged sections end in a load error code, never in a stop or a crash.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/XmlAttributePlaces.h"

#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/GameConfig.h>
#include <game/config/GameInfo.h>
#include <game/config/ResourceConfig.h>
#include <game/map/LevelLoadProgress.h>
#include <game/world/BaseObject.h>

#include <engine/scene/PrefabManager.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace QNL;

namespace levelsectionload_test {

BuildingConfig sectionKind(const std::string& name, int32_t type, uint32_t width, uint32_t length) {
    BuildingConfig kind;
    kind.name = name;
    kind.type = type;
    kind.width = width;
    kind.length = length;
    kind.capacity = 100;
    return kind;
}

// What the tests compare of a map: every value the sections carry, keyed so that order of
// making does not matter.
struct MapRecord {
    std::map<ObjectUID, std::tuple<std::string, float, float, uint16_t, uint8_t>> big, small;
    std::vector<std::tuple<ObjectUID, std::string, float, float>> growing;
    std::map<ObjectUID, std::tuple<std::string, float, float, uint32_t, unsigned>> buildings;
    std::map<std::string, std::vector<std::tuple<float, float, float, float>>> statics, water;
    std::tuple<uint32_t, uint32_t, uint32_t> disasters;
    std::vector<int32_t> steamStats;
    bool operator==(const MapRecord& o) const {
        return std::tie(big, small, growing, buildings, statics, water, disasters, steamStats) ==
               std::tie(o.big, o.small, o.growing, o.buildings, o.statics, o.water, o.disasters, o.steamStats);
    }
};

class LevelSectionLoadTest : public restest::ResourceMapTest {
protected:
    LevelSectionLoadTest() {
        kinds["Hut"] = sectionKind("Hut", House, 3, 4);
        kinds["Shed"] = sectionKind("Shed", Default, 0, 0);
        kinds["Shed"].typeFlags = BUILDING_FLAG_CELLS;
        kinds["Road"] = sectionKind("Road", Road, 1, 1);
        kinds["Stone_road"] = sectionKind("Stone_road", Road, 1, 1);
        savedBuildingCfgs = GameConfig::getInstance()->buildingCfgs;
        GameConfig::getInstance()->buildingCfgs = &kinds;
        // The tests' own renamed kinds in place of the shipped table.
        savedReplacements = GameConfig::getInstance()->resourcesReplacement;
        GameConfig::getInstance()->resourcesReplacement = {{"oldrock", "rock"}, {"weed", ""}};
        infoBefore = info();
    }
    ~LevelSectionLoadTest() override {
        releaseWorld();
        GameConfig::getInstance()->buildingCfgs = savedBuildingCfgs;
        GameConfig::getInstance()->resourcesReplacement = savedReplacements;
        info() = infoBefore;
    }
    static GameInfo& info() { return Game::instance().getGameInfo(); }

    // A little of everything each section holds, then the level document of the writer.
    void populateAndSave() {
        place("tree", 5.5f, 5.25f);
        place("rock", 8.0f, 9.0f);
        place("bush", 12.0f, 3.0f);
        place("herb", 14.0f, 14.5f);
        map().addNewResource(D3DXVECTOR2(30.0f, 31.0f), "herb", 0, 0.0f);
        map().addNewResource(D3DXVECTOR2(33.0f, 35.0f), "bush", 0, 0.0f);
        map().addNewGrowingResources();
        const auto hut = map().createBuilding("Hut", D3DXVECTOR2(20.5f, 20.0f), 1.5707964f, 3, 4);
        hut->setResourceCount("wood", 7);
        map().createBuilding("Shed", D3DXVECTOR2(40.0f, 41.0f), 0.0f, 2, 2);
        map().createBuilding("", D3DXVECTOR2(50.0f, 50.0f), 0.0f, 4, 2);
        map().createBuilding("Road", D3DXVECTOR2(10.5f, 30.5f), 0.0f, 1, 1);
        map().staticObjects["rock"].push_back(GameMap::StaticObject{10.0f, 0.0f, 20.0f, 1.5f, {}});
        map().staticObjects["rock"].push_back(GameMap::StaticObject{11.0f, 0.0f, 21.0f, 0.5f, {}});
        map().waterDecorations["models/reed.prefab"].push_back(GameMap::StaticObject{-4.0f, -1.5f, 70.0f, 2.0f, {}});
        map().tornado.timeout = 5000;
        map().vikingRaid.timeout = 77;
        map().earthquake.timer = 1234;
        map().steamStats[5] = 9;
        map().steamStats[17] = -3;
        info().availableAnimals = {{"deer", true}, {"wolf", false}};
        info().availableTrees = {{"oak", true}};
        expected = record();
        level.reset();
        map().getLevelData(&level, nullptr);
    }

    MapRecord record() {
        MapRecord r;
        const auto sources = [](const ResourceGridBase& grid, auto& out) {
            for (const GameResourceSource& s : grid.getResources())
                out[s.getUID()] = {s.getCfg()->name, s.getPos().x, s.getPos().y, s.getMinedCount(), s.getAngleByte()};
        };
        sources(*map().bigResourceGrid, r.big);
        sources(*map().smallResourceGrid, r.small);
        for (const auto& g : map().getGrowingResources())
            r.growing.emplace_back(g->getUID(), g->getCfg()->name, g->getPos().x, g->getPos().y);
        for (const auto* list : {&map().getBuildings(), &map().getRoads()})
            for (const std::shared_ptr<Building>& b : *list)
                r.buildings[b->getUID()] = {b->getName(), b->getPos().x, b->getPos().y, b->getWidthDefault(),
                                            b->getResourceCount("wood")};
        const auto placements = [](const GameMap::StaticObjectTable& table, auto& out) {
            for (const auto& [name, list] : table)
                for (const GameMap::StaticObject& p : list)
                    out[name].emplace_back(p.x, p.height, p.y, p.angle);
        };
        placements(map().staticObjects, r.statics);
        placements(map().waterDecorations, r.water);
        for (auto& [name, list] : r.statics)
            for (auto& p : list)
                std::get<1>(p) = 0.0f; // land statics stand at the terrain height, not saved
        r.disasters = {map().tornado.timeout, map().vikingRaid.timeout, map().earthquake.timer};
        r.steamStats = map().steamStats;
        return r;
    }

    // A new, empty map on the same land, as the load's release and initialisation leave it.
    void freshMap() {
        releaseWorld();
        testsupport::setLandHeights(64, {});
        testsupport::buildOpenNavigation();
    }

    // The section steps in the load's order; the first error code ends them, as in the load.
    int loadSections(const pugi::xml_node& document, uint32_t version = GameMap::currentSaveVersion) {
        GameMap& m = map();
        // As the load, after its release: new ids continue after the saved ones.
        setMasterUid(readMasterUid(document.child("main")));
        const std::function<int()> steps[] = {
            [&] { return m.loadSmallGrid(document, nullptr, version); },
            [&] { return m.loadBigGrid(document, nullptr, version); },
            [&] { return m.loadGrowGrid(document, nullptr, version); },
            [&] { return m.loadDisasters(document.child("main")); },
            [&] { return m.loadBuildings(document, nullptr, version) ? 0 : 4; },
            [&] { return m.loadStaticObjects(document, nullptr); },
            [&] { return (m.loadAvailable(document), 0); },
            [&] { return m.loadSteamStats(document); },
        };
        for (const auto& step : steps)
            if (const int code = step())
                return code;
        return 0;
    }

    void releaseBuildingIcons() {
        if (GameMap::hasInstance())
            for (const auto* list : {&map().getBuildings(), &map().getRoads()})
                for (const std::shared_ptr<Building>& b : *list)
                    b->releaseIcons();
    }

    BuildingCfgs kinds;
    BuildingCfgs* savedBuildingCfgs = nullptr;
    std::map<std::string, std::string> savedReplacements;
    GameInfo infoBefore;
    MapRecord expected;
    pugi::xml_document level;
};

TEST_F(LevelSectionLoadTest, aLevelOfTheWriterComesBackThroughTheSectionLoaders) {
    populateAndSave();
    releaseBuildingIcons();
    freshMap();
    info().availableAnimals = {{"deer", false}, {"wolf", true}, {"fox", true}};
    info().availableTrees = {};

    ASSERT_EQ(loadSections(level), 0);

    const MapRecord loaded = record();
    EXPECT_EQ(loaded.big, expected.big);
    EXPECT_EQ(loaded.small, expected.small);
    EXPECT_EQ(loaded.growing, expected.growing);
    EXPECT_EQ(loaded.buildings, expected.buildings);
    EXPECT_EQ(loaded.statics, expected.statics);
    EXPECT_EQ(loaded.water, expected.water);
    EXPECT_EQ(loaded.disasters, expected.disasters);
    EXPECT_EQ(loaded.steamStats, expected.steamStats);
    EXPECT_EQ(expected.growing.size(), 2u);
    EXPECT_EQ(expected.buildings.size(), 4u);
    // Saved flags come back; a kind the save does not name keeps the session's.
    EXPECT_EQ(info().availableAnimals, (std::map<std::string, bool>{{"deer", true}, {"wolf", false}, {"fox", true}}));
    EXPECT_EQ(info().availableTrees, (std::map<std::string, bool>{{"oak", true}}));
    // Every placement has its brush again.
    for (const auto& [name, list] : map().staticObjects)
        for (const GameMap::StaticObject& p : list)
            EXPECT_TRUE(p.brush.isValid()) << name;
    // Written again, the sections are the same.
    pugi::xml_document again;
    map().getLevelData(&again, nullptr);
    for (const char* section : {"res_grid", "small_res_grid", "small_grow_res_grid", "statics", "staticsWater",
                                "steamStats", "avlblTrees"}) {
        std::ostringstream before, after;
        level.child(section).print(before, "", pugi::format_raw);
        again.child(section).print(after, "", pugi::format_raw);
        EXPECT_EQ(after.str(), before.str()) << section;
    }
    releaseBuildingIcons();
}

// A save between a step and the next world update: the sources made in the step (a planted
// tree, a grown bush, a sown herb) still wait to join their grids and lists, and come back.
TEST_F(LevelSectionLoadTest, sourcesMadeInTheLastStepAreSavedWhileTheyWaitForTheirGrids) {
    place("rock", 8.0f, 9.0f);
    map().addNewResource(D3DXVECTOR2(5.5f, 5.25f), "tree", 0, 0.0f);
    map().addNewResource(D3DXVECTOR2(12.0f, 3.0f), "bush", 1, 0.0f);
    map().addNewResource(D3DXVECTOR2(30.0f, 31.0f), "herb", 0, 0.0f);
    ASSERT_EQ(map().getNewResourceSourceCount(), 2u);
    ASSERT_EQ(map().getNewGrowingResourceCount(), 1u);
    map().getLevelData(&level, nullptr);
    releaseBuildingIcons();
    freshMap();
    ASSERT_EQ(loadSections(level), 0);

    const MapRecord loaded = record();
    const auto names = [](const auto& sources) {
        std::multiset<std::string> out;
        for (const auto& [uid, source] : sources)
            out.insert(std::get<0>(source));
        return out;
    };
    EXPECT_EQ(names(loaded.big), (std::multiset<std::string>{"rock", "tree"}));
    EXPECT_EQ(names(loaded.small), (std::multiset<std::string>{"bush"}));
    ASSERT_EQ(loaded.growing.size(), 1u);
    EXPECT_EQ(std::get<1>(loaded.growing[0]), "herb");
    EXPECT_FLOAT_EQ(std::get<2>(loaded.growing[0]), 30.0f);
    releaseBuildingIcons();
}

// A source made off the land or at no number, asked for by a script or standing in its grid
// when the game is saved, leaves no place in the save that its load refuses: the save loads,
// and the log says what was left out.
TEST_F(LevelSectionLoadTest, sourcesOffTheLandAreLeftOutAndTheSaveLoads) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        D3DXVECTOR2 at;
        bool inGrid;
        const char* logged;
    } cases[] = {
        {{-5.0f, 10.0f}, false, "off the land at (-5, 10): not made"},
        {{10.0f, 200.0f}, false, "off the land at (10, 200): not made"},
        {{nan, 3.0f}, false, "off the land at (nan, 3): not made"},
        {{3.0f, -nan}, false, "off the land at (3, -nan): not made"},
        {{-5.0f, 10.0f}, true, "off the land at (-5, 10): not saved"},
        {{64.5f, 3.0f}, true, "off the land at (64.5, 3): not saved"},
    };
    for (const auto& c : cases)
        for (const char* kind : {"tree", "bush", "herb"}) {
            SCOPED_TRACE(std::string(kind) + " " + c.logged);
            freshMap();
            openLogFile();
            place("rock", 8.0f, 9.0f);
            if (c.inGrid) {
                place(kind, c.at.x, c.at.y);
            } else {
                map().addNewResource(c.at, kind, 0, 0.0f);
                map().addNewResource(c.at, kind, 1, 0.0f);
                map().addNewResourceSourcesToGrid(false);
                map().addNewResourceSourcesToGrid(true);
                map().addNewGrowingResources();
            }
            level.reset();
            map().getLevelData(&level, nullptr);
            EXPECT_TRUE(testsupport::logContains(c.logged));
            releaseBuildingIcons();
            freshMap();
            EXPECT_EQ(loadSections(level), 0);
            EXPECT_EQ(record().big.size(), 1u) << "the rock comes back alone";
            EXPECT_TRUE(record().small.empty() && record().growing.empty());
            releaseBuildingIcons();
        }
}

// Every number of the sections (with a running tornado among them) in turn replaced by one no
// writer gives: each load ends with a code or loads, never in a stop or undefined behaviour.
TEST_F(LevelSectionLoadTest, anyNumberOutOfRangeEndsInACodeOrLoads) {
    populateAndSave();
    releaseBuildingIcons();
    pugi::xml_node tor = level.child("main").append_child("tor");
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"ltm", "10000"}, {"lt", "4000"}, {"sx", "3"},
                                     {"sy", "4"}, {"ex", "50"}, {"ey", "60"}, {"u", "900"}})
        tor.append_attribute(key) = value;
    const std::vector<testsupport::AttributePlace> places = testsupport::attributePlaces(level, testsupport::isNumber);
    ASSERT_GE(places.size(), 30u);
    for (const testsupport::AttributePlace& place : places)
        for (const char* value : testsupport::outOfRangeNumbers) {
            SCOPED_TRACE(place.key + " = " + value);
            pugi::xml_document damaged;
            damaged.reset(level);
            testsupport::attributeAt(damaged, place) = value;
            freshMap();
            const int code = loadSections(damaged);
            EXPECT_TRUE(code == 0 || code == 4 || code == GameMap::loadCodeBadValue ||
                        code == GameMap::loadCodeUnknownConfig)
                << code;
            releaseBuildingIcons();
        }
}

TEST_F(LevelSectionLoadTest, damagedSectionsEndInALoadErrorCodeNeverInAStop) {
    populateAndSave();
    releaseBuildingIcons();
    using Damage = std::function<void(pugi::xml_node&)>;
    const auto attribute = [](const char* path, const char* value) -> Damage {
        return [=](pugi::xml_node& d) {
            const pugi::xpath_node found = d.select_node(path);
            ASSERT_TRUE(found.attribute()) << path;
            found.attribute().set_value(value);
        };
    };
    const struct {
        const char* what;
        Damage damage;
        int code;
    } cases[] = {
        {"big grid kind of a removed mod", attribute("res_grid/res[@n='tree']/@n", "mod_tree"), GameMap::loadCodeUnknownConfig},
        {"small grid kind of a removed mod", attribute("small_res_grid/res[1]/@n", "mod_bush"), GameMap::loadCodeUnknownConfig},
        {"growing kind of a removed mod", attribute("small_grow_res_grid/res[1]/@n", "gone"), GameMap::loadCodeUnknownConfig},
        {"static kind of a removed mod", attribute("statics/o/@n", "gone"), GameMap::loadCodeUnknownConfig},
        {"grid kind renamed since", attribute("res_grid/res[@n='rock']/@n", "oldrock"), 0},
        {"grid kind replaced by nothing", attribute("res_grid/res[@n='rock']/@n", "weed"), 0},
        {"id beyond 32 bits", attribute("res_grid/res[1]/r/@u", "4294967296"), GameMap::loadCodeBadValue},
        {"position no number", attribute("small_res_grid/res[1]/r/@x", "nan"), GameMap::loadCodeBadValue},
        {"position off the land", attribute("small_grow_res_grid/res[1]/r/@y", "-5"), GameMap::loadCodeBadValue},
        {"position too far", attribute("res_grid/res[1]/r/@x", "1e30"), GameMap::loadCodeBadValue},
        {"static off the land", attribute("statics/o/p/@y", "900"), GameMap::loadCodeBadValue},
        {"water static no number", attribute("staticsWater/o/p/@z", "inf"), GameMap::loadCodeBadValue},
        {"tornado id beyond 32 bits",
         [](pugi::xml_node& d) { d.child("main").append_child("tor").append_attribute("u") = "99999999999"; }, 0},
        {"tornado id beyond 32 bits, ten digits",
         [](pugi::xml_node& d) { d.child("main").append_child("tor").append_attribute("u") = "9999999999"; }, GameMap::loadCodeBadValue},
        {"running tornado on a path that is no number",
         [](pugi::xml_node& d) {
             pugi::xml_node tor = d.child("main").append_child("tor");
             for (const auto& [key, value] : {std::pair<const char*, const char*>{"ltm", "10000"}, {"lt", "4000"},
                                              {"sx", "nan"}, {"sy", "1e30"}, {"ex", "-inf"}, {"ey", "5"}})
                 tor.append_attribute(key) = value;
         },
         GameMap::loadCodeBadValue},
        {"earthquake strength no number",
         [](pugi::xml_node& d) { d.child("main").append_child("earthquake").append_attribute("e_strength") = "nan"; },
         GameMap::loadCodeBadValue},
        {"building of width 0", attribute("buildings/b[@n='Hut']/@wd", "0"), 4},
        {"area of length below 0", attribute("buildings/b[@n='']/@ld", "-3"), 4},
        {"building id beyond 32 bits", attribute("buildings/b[@n='Shed']/gO/@u", "4294967296"), 4},
        {"building off the land", attribute("buildings/b[@n='Shed']/gO/@x", "-80"), 0},
        {"building position no number", attribute("buildings/b[@n='Hut']/gO/@y", "nan"), 0},
        {"building angle no number", attribute("buildings/b[@n='Hut']/@ang", "nan"), 4},
        {"building angle without bounds", attribute("buildings/b[@n='Shed']/@ang", "inf"), 4},
        {"road angle without bounds", attribute("buildings/b[@n='Road']/@ang", "-inf"), 4},
        {"building of a kind no longer known", attribute("buildings/b[@n='Shed']/@n", "Castle"), 0},
        {"store statistic index 18", attribute("steamStats/s[1]/@i", "18"), GameMap::loadCodeBadValue},
        {"store statistic index at the top", attribute("steamStats/s[2]/@i", "4294967295"), GameMap::loadCodeBadValue},
        {"store statistic index below 0", attribute("steamStats/s[2]/@i", "-1"), 0},
        {"grid groups under a wrong key",
         [](pugi::xml_node& d) {
             for (pugi::xml_node res : d.child("res_grid").children("res"))
                 res.set_name("rez");
         },
         0},
        {"growing entry under a wrong key",
         [](pugi::xml_node& d) { d.child("small_grow_res_grid").child("res").child("r").set_name("q"); }, 0},
    };
    for (const auto& c : cases) {
        pugi::xml_document damaged;
        damaged.reset(level);
        pugi::xml_node root = damaged;
        c.damage(root);
        freshMap();
        EXPECT_EQ(loadSections(damaged), c.code) << c.what;
        releaseBuildingIcons();
    }
    // A refused index leaves the whole table unwritten.
    pugi::xml_document damaged;
    damaged.reset(level);
    damaged.select_node("steamStats/s[18]/@i").attribute().set_value(18);
    freshMap();
    EXPECT_EQ(map().loadSteamStats(damaged), GameMap::loadCodeBadValue);
    EXPECT_EQ(map().steamStats, std::vector<int32_t>(GameMap::steamStatCount, 0));

    // A water model the game lacks (a removed mod's) ends in a code, where loading it stopped the
    // game. The models read from files from here on; the level's own are made already.
    damaged.reset(level);
    damaged.select_node("staticsWater/o/@n").attribute().set_value("models/none.prefab");
    freshMap();
    QNL::PrefabManager::getInstance()->setMeshMaker(nullptr);
    EXPECT_EQ(loadSections(damaged), GameMap::loadCodeUnknownConfig);
    releaseBuildingIcons();
}

TEST_F(LevelSectionLoadTest, aTruncatedLevelLoadsAsFarAsItGoesOrFails) {
    populateAndSave();
    releaseBuildingIcons();
    std::ostringstream out;
    level.save(out, "", pugi::format_raw);
    const std::string text = out.str();
    for (size_t cut = text.size() / 8; cut < text.size(); cut += text.size() / 8) {
        pugi::xml_document truncated;
        EXPECT_FALSE(truncated.load_buffer(text.data(), cut));
        freshMap();
        const int code = loadSections(truncated);
        EXPECT_TRUE(code == 0 || code == 4 || code == GameMap::loadCodeUnknownConfig ||
                    code == GameMap::loadCodeBadValue) << cut << ": " << code;
        releaseBuildingIcons();
    }
}

TEST_F(LevelSectionLoadTest, duplicateIdsAreRenumberedAtTheEndOfTheLoad) {
    populateAndSave();
    releaseBuildingIcons();
    const ObjectUID shed = level.select_node("buildings/b[@n='Shed']/gO/@u").attribute().as_uint();
    level.select_node("buildings/b[@n='Hut']/gO/@u").attribute().set_value(shed);
    freshMap();
    beginUidRegistration();
    EXPECT_EQ(loadSections(level), 0);
    const auto twins = [&] {
        std::vector<ObjectUID> uids;
        for (const std::shared_ptr<Building>& b : map().getBuildings())
            if (b->getName() == "Hut" || b->getName() == "Shed")
                uids.push_back(b->getUID());
        return uids;
    };
    EXPECT_EQ(twins(), (std::vector<ObjectUID>{shed, shed}));
    // The load's end step: both holders get fresh ids, logged once.
    BaseObject::registerUid();
    const std::vector<ObjectUID> renumbered = twins();
    ASSERT_EQ(renumbered.size(), 2u);
    EXPECT_NE(renumbered[0], renumbered[1]);
    for (const ObjectUID uid : renumbered) {
        EXPECT_NE(uid, shed);
        EXPECT_TRUE(isRegisteredObject(uid));
    }
    EXPECT_TRUE(testsupport::logHas("Duplicate UID detected: " + std::to_string(shed)));
    releaseBuildingIcons();
    // An empty pass, so that no renumbered ids stay behind for the program's later tests.
    beginUidRegistration();
    BaseObject::registerUid();
}

TEST_F(LevelSectionLoadTest, renumberedSourcesAreFoundByTheirNewIdsAndCanBeRemoved) {
    place("tree", 25.0f, 6.0f);
    place("tree", 45.0f, 9.0f);
    populateAndSave();
    releaseBuildingIcons();
    // Three trees of ids that nothing else holds, the hut taking the middle one as well.
    const ObjectUID first = readMasterUid(level.child("main")) + 100;
    std::vector<pugi::xml_node> trees;
    for (const pugi::xpath_node r : level.select_nodes("res_grid/res[@n='tree']/r"))
        trees.push_back(r.node());
    ASSERT_EQ(trees.size(), 3u);
    for (size_t i = 0; i < trees.size(); ++i)
        trees[i].attribute("u").set_value(static_cast<unsigned>(first + i));
    level.select_node("buildings/b[@n='Hut']/gO/@u").attribute().set_value(first + 1);
    freshMap();
    beginUidRegistration();
    ASSERT_EQ(loadSections(level), 0);
    map().endLoadedUidDuplicates();
    releaseBuildingIcons();

    ResourceGridBase& grid = *map().bigResourceGrid;
    const ResourceGridBase::SourceArray& sources = grid.getResources();
    EXPECT_TRUE(std::is_sorted(sources.begin(), sources.end(),
                               [](const auto& a, const auto& b) { return a.getUID() < b.getUID(); }));
    std::vector<ObjectUID> renumbered;
    for (const GameResourceSource& source : sources) {
        EXPECT_EQ(grid.getResourceByUID(source.getUID()), &source) << source.getUID();
        EXPECT_NE(source.getUID(), first + 1);
        if (isRegisteredObject(source.getUID()))
            renumbered.push_back(source.getUID());
    }
    ASSERT_EQ(renumbered.size(), 1u);
    // The search map still leads to every source of its cell.
    struct Collect {
        std::set<ObjectUID> seen;
        void visit(GameResourceSource* source) { seen.insert(source->getUID()); }
    } collect;
    grid.visitRect(0.0f, 0.0f, 63.0f, 63.0f, collect);
    EXPECT_EQ(collect.seen.size(), sources.size());
    const size_t before = grid.getResourceCount();
    ResourceGridBase::UIDList removal{renumbered[0]};
    grid.removeResources(removal);
    EXPECT_EQ(grid.getResourceCount(), before - 1);
    EXPECT_EQ(grid.getResourceByUID(renumbered[0]), nullptr);
    EXPECT_NE(grid.getResourceByUID(first), nullptr);
    EXPECT_NE(grid.getResourceByUID(first + 2), nullptr);
    // An empty pass, so that no renumbered ids stay behind for the program's later tests.
    beginUidRegistration();
    BaseObject::registerUid();
}

TEST_F(LevelSectionLoadTest, aQueuedRemovalFollowsItsRenumberedSourceOrIsLeftOutWhenSourcesSharedItsId) {
    place("tree", 25.0f, 6.0f);
    place("tree", 45.0f, 9.0f);
    place("tree", 50.0f, 12.0f);
    populateAndSave();
    releaseBuildingIcons();
    const ObjectUID first = readMasterUid(level.child("main")) + 100;
    std::vector<pugi::xml_node> sources;
    for (const char* path : {"res_grid/res[@n='tree']/r", "small_res_grid/res[@n='herb']/r"})
        for (const pugi::xpath_node r : level.select_nodes(path))
            sources.push_back(r.node());
    ASSERT_EQ(sources.size(), 5u);
    // Trees 0 to 3 and a herb; the hut and the shed take the ids of tree 1 and of the herb.
    const ObjectUID ids[] = {first, first + 1, first + 2, first + 2, first + 4};
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i].attribute("u").set_value(static_cast<unsigned>(ids[i]));
    level.select_node("buildings/b[@n='Hut']/gO/@u").attribute().set_value(first + 1);
    level.select_node("buildings/b[@n='Shed']/gO/@u").attribute().set_value(first + 4);
    const struct {
        const char* what;
        ObjectUID queued;
        int source; // the source whose new id the entry takes; -1: kept as saved, -2: left out
    } rows[] = {
        {"a tree no other object shares", first, -1},
        {"a tree that shared its id with a building", first + 1, 1},
        {"two trees of one id", first + 2, -2},
        {"a herb that shared its id with a building", first + 4, 4},
        {"an id no source holds", first + 50, -1},
    };
    level.remove_child("remove_resources");
    pugi::xml_node queue = level.append_child("remove_resources");
    for (size_t i = 0; i < std::size(rows); ++i)
        queue.append_child(("u" + std::to_string(i)).c_str()).append_attribute("v") = rows[i].queued;
    freshMap();
    beginUidRegistration();
    ASSERT_EQ(loadSections(level), 0);
    map().loadResourceRemovals(level);
    map().endLoadedUidDuplicates();
    releaseBuildingIcons();

    // The id each source has now, found by its saved place.
    const auto idAt = [&](const pugi::xml_node& r) {
        const D3DXVECTOR2 at(r.attribute("x").as_float(), r.attribute("y").as_float());
        for (const ResourceGridBase* grid : {map().bigResourceGrid.get(), map().smallResourceGrid.get()})
            for (const GameResourceSource& source : grid->getResources())
                if (source.getPos() == at)
                    return source.getUID();
        return ObjectUID{0};
    };
    std::vector<ObjectUID> expectedQueue;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.source >= 0) {
            const ObjectUID now = idAt(sources[static_cast<size_t>(row.source)]);
            EXPECT_NE(now, row.queued);
            EXPECT_TRUE(isRegisteredObject(now));
            expectedQueue.push_back(now);
        } else if (row.source == -1) {
            expectedQueue.push_back(row.queued);
        }
    }
    EXPECT_EQ(std::vector<ObjectUID>(map().resourcesToRemove.begin(), map().resourcesToRemove.end()),
              expectedQueue);
    EXPECT_TRUE(testsupport::logHas("Queued removal of resource source [" + std::to_string(first + 2) +
                                    "]: 2 sources had that id and were renumbered: left out"));
    // An empty pass, so that no renumbered ids stay behind for the program's later tests.
    beginUidRegistration();
    BaseObject::registerUid();
}

TEST_F(LevelSectionLoadTest, olderLayoutsOfGridsAndBuildingsLoadAsTheCurrentOnes) {
    populateAndSave();
    releaseBuildingIcons();
    // Version 7: the entries of each group straight under the section, each with its own name.
    pugi::xml_document old;
    old.reset(level);
    for (const char* section : {"res_grid", "small_res_grid", "small_grow_res_grid"}) {
        pugi::xml_node node = old.child(section);
        while (pugi::xml_node group = node.child("res")) {
            for (pugi::xml_node r : group.children("r"))
                node.append_copy(r).prepend_attribute("n") = group.attribute("n").value();
            node.remove_child(group);
        }
    }
    freshMap();
    ASSERT_EQ(loadSections(old, 7), 0);
    const MapRecord loaded = record();
    EXPECT_EQ(loaded.big, expected.big);
    EXPECT_EQ(loaded.small, expected.small);
    EXPECT_EQ(loaded.growing, expected.growing);
    // The current layout read as version 7 finds no entries.
    freshMap();
    ASSERT_EQ(loadSections(level, 7), 0);
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 0u);
    releaseBuildingIcons();

    // Older building elements: sides and quarter turns, cell positions made centres.
    const struct {
        const char* b;
        uint32_t width, length;
        float angle, x, y;
    } cases[] = {
        {R"(<b n="Shed" pf="1" wd="3" ld="2" ang="1.5708" an="3"><gO x="30" y="30" u="900"/></b>)", 3, 2, 1.5708f, 30, 30},
        {R"(<b n="Shed" pf="1" w="3" l="2" an="1"><gO x="30" y="30" u="900"/></b>)", 2, 3, 1.5707964f, 30, 30},
        {R"(<b n="Shed" pf="1" w="3" l="2" an="2"><gO x="30" y="30" u="900"/></b>)", 3, 2, 3.1415927f, 30, 30},
        {R"(<b n="Shed" pf="1" w="3" l="2" an="-3"><gO x="30" y="30" u="900"/></b>)", 2, 3, 1.5707964f, 30, 30},
        {R"(<b n="Shed" w="3" l="2" an="0"><gO x="10" y="20" u="900"/></b>)", 3, 2, 0.0f, 10.5f, 20.0f},
        {R"(<b n="" pf="1" w="3" l="2" an="3"><gO x="30" y="30" u="900"/></b>)", 2, 3, 0.0f, 30, 30},
    };
    for (const auto& c : cases) {
        pugi::xml_document document;
        ASSERT_TRUE(document.append_child("buildings").append_buffer(c.b, std::strlen(c.b)));
        freshMap();
        ASSERT_TRUE(map().loadBuildings(document, nullptr, 7)) << c.b;
        const std::shared_ptr<Building> building = map().findBuilding(900);
        ASSERT_TRUE(building) << c.b;
        EXPECT_EQ(building->getWidthDefault(), c.width) << c.b;
        EXPECT_EQ(building->getLengthDefault(), c.length) << c.b;
        EXPECT_FLOAT_EQ(building->getAngle(), c.angle) << c.b;
        EXPECT_EQ(building->getPos(), D3DXVECTOR2(c.x, c.y)) << c.b;
        releaseBuildingIcons();
    }
}

TEST_F(LevelSectionLoadTest, roadsAreLaidOnlyOnFreeCellsAfterTheBuildings) {
    const char* text = R"(<buildings>)"
                       R"(<b n="Road" ang="0"><gO x="12.5" y="12.5" u="901"/></b>)"
                       R"(<b n="Road" ang="0"><gO x="12.5" y="12.5" u="902"/></b>)"
                       R"(<b n="Road" ang="0"><gO x="20.5" y="20.5" u="904"/></b>)"
                       R"(<b n="Hut" pf="1" wd="3" ld="4" ang="0"><gO x="20.5" y="21" u="905"/></b>)"
                       R"(</buildings>)";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text));
    // The bar moves as the buildings are read, a unit at a time, at most three per building.
    LevelLoadProgress progress;
    std::vector<uint32_t> seen;
    progress.onChange = [&seen](uint32_t done, uint32_t) { seen.push_back(done); };
    ASSERT_TRUE(map().loadBuildings(document, &progress, 10));
    ASSERT_FALSE(seen.empty());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i + 1);
    EXPECT_LE(progress.done(), 12u);
    // The second road finds the cell taken; the road under the hut, laid after it, finds no
    // free cell.
    EXPECT_NE(map().findBuilding(901), nullptr);
    EXPECT_EQ(map().findBuilding(902), nullptr);
    EXPECT_EQ(map().findBuilding(904), nullptr);
    EXPECT_NE(map().findBuilding(905), nullptr);
    releaseBuildingIcons();
}

TEST_F(LevelSectionLoadTest, aStoredKindTheConfigurationLacksStaysInItsBuildingWithoutAStop) {
    // As a save whose barn names a removed mod's resource: the load's move of foreign kinds
    // out of buildings of a storage class looked every kind up, and stopped on this one.
    kinds["Shed"].storageClass = storageClassWater;
    const std::shared_ptr<Building> shed = map().createBuilding("Shed", D3DXVECTOR2(20.5f, 20.5f), 0.0f, 2, 2);
    ASSERT_TRUE(shed);
    // A built store: a site keeps what it holds.
    shed->setState(BUILDING_BUILT);
    shed->setResourceCount("mod_plank", 3);
    map().moveOutForeignResources(*shed);
    EXPECT_EQ(shed->getResourceCount("mod_plank"), 3u);
    EXPECT_TRUE(testsupport::logHas("WARNING! resource not found [mod_plank] in the storage of building " +
                                    std::to_string(shed->getUID()) + ", left in place"));
    kinds["Shed"].storageClass = 0;
    releaseBuildingIcons();
}

TEST_F(LevelSectionLoadTest, aForeignKindNoStorageTakesStaysInItsBuilding) {
    // The load moves kinds of another storage class out to a store; with none on the map the
    // amount was set to 0 all the same, and the player's goods were gone after the load.
    kinds["Shed"].storageClass = storageClassWater;
    const std::shared_ptr<Building> shed = map().createBuilding("Shed", D3DXVECTOR2(20.5f, 20.5f), 0.0f, 2, 2);
    ASSERT_TRUE(shed);
    // A built store: a site keeps what it holds.
    shed->setState(BUILDING_BUILT);
    ResourceCfgs resources;
    resources["plank"].name = "plank";
    resources["plank"].storageClass = storageClassWater + 1;
    ResourceCfgs* saved = GameConfig::getInstance()->resourceCfgs;
    GameConfig::getInstance()->resourceCfgs = &resources;
    shed->setResourceCount("plank", 3);
    map().moveOutForeignResources(*shed);
    EXPECT_EQ(shed->getResourceCount("plank"), 3u);
    EXPECT_TRUE(testsupport::logHas("WARNING! no storage takes 3 [plank] of building " +
                                    std::to_string(shed->getUID()) + ", left in place"));
    kinds["Shed"].storageClass = 0;
    GameConfig::getInstance()->resourceCfgs = saved;
    releaseBuildingIcons();
}

} // namespace levelsectionload_test
