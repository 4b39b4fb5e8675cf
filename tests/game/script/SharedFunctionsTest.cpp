#include "GameLuaTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/QuadTreeOptimized.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderView.h>
#include <engine/core/Log.h>
#include <game/app/Brackenmoor.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/CraftConfig.h>
#include <game/config/GameConfig.h>
#include <game/citizens/Human.h>
#include <game/buildings/Pivot.h>
#include <game/config/PlantConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/script/ShareToScripts.h>
#include <game/map/GameMap.h>
#include <game/ui/WindowLogs.h>

#include <CEGUI/RendererModules/Null/Renderer.h>
#include <CEGUI/SchemeManager.h>
#include <CEGUI/System.h>

#include <memory>
#include <gtest/gtest.h>
#include <tolua++.h>

#include <cmath>
#include <csignal>

using namespace QNL;

namespace {

class SharedFunctionsTest : public ::testing::Test {
protected:
    SharedFunctionsTest() {
        test::writeFile("scripts/main.lua", "");
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(machine());
    }
    ~SharedFunctionsTest() override { GameLuaMachine::destroyInstance(); }
    GameLuaMachine& machine() { return *GameLuaMachine::getInstance(); }
    lua_State* state() { return machine().getMainState(); }
    // Every result of the chunk through tostring, joined by "|".
    std::string eval(const std::string& chunk) {
        lua_State* L = state();
        machine().doString("local r = {" + chunk +
                           "} local t = {} for i = 1, table.maxn(r) do t[i] = tostring(r[i]) end "
                           "result = table.concat(t, '|')");
        lua_getglobal(L, "result");
        const char* s = lua_tostring(L, -1);
        std::string text = s ? s : "?";
        lua_settop(L, 0);
        return text;
    }
    void run(const std::string& chunk) { machine().doString(chunk); }
    void setGlobal(const char* name, void* object, const char* type) {
        tolua_pushusertype(state(), object, type);
        lua_setglobal(state(), name);
    }
    GameConfig& config() { return *GameConfig::getInstance(); }
};

} // namespace

TEST_F(SharedFunctionsTest, LogWindowTakesInfoEntriesButNoDebugOnes) {
    EXPECT_EQ(eval("logUI('before any window')"), "before any window");
    WindowLogs window;
    struct Case {
        const char* call;
        const char* result;
        bool added;
        int kind, colour;
        bool positioned;
    };
    const Case cases[] = {
        {"logUI('plain')", "plain", true, LOG_INFO, LOG_COLOR_NORMAL, false},
        {"logUI('x', LOG_DEBUG, LOG_COLOR_NORMAL)", "x", false, 0, 0, false},
        {"logUI('res', LOG_RESOURCES, LOG_COLOR_NOTIFY)", "res", true, 4, 3, false},
        {"logUIPosition('here', D3DXVECTOR2(1.5, 2))", "here", true, LOG_INFO, LOG_COLOR_NORMAL, true},
        {"logUIPosition('there', D3DXVECTOR2(1.5, 2), LOG_DISASTER, LOG_COLOR_DEBUG)", "there", true, 8, 1, true},
        {"logUIPosition('dbg', D3DXVECTOR2(0, 0), LOG_DEBUG, 2)", "dbg", false, 0, 0, false},
    };
    size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(c.call), c.result);
        const auto entries = window.entries();
        ASSERT_EQ(entries.size(), expected += c.added ? 1 : 0);
        if (!c.added)
            continue;
        const WindowLogs::Entry& entry = entries.back();
        EXPECT_EQ(entry.text, std::u16string(c.result, c.result + std::string(c.result).size()));
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.colour, c.colour);
        EXPECT_EQ(entry.uid, 0u);
        ASSERT_EQ(entry.position.has_value(), c.positioned);
        if (c.positioned) {
            EXPECT_EQ(entry.position->x, 1.5f);
        }
    }
    eval("logUI('\xc3\xa4' .. string.rep('b', 250))");
    const std::u16string text = window.entries().back().text;
    EXPECT_EQ(text.size(), 199u);
    EXPECT_EQ(text[0], u'\u00e4');
    // A kind without a colour falls back to the one-text form, which ignores the rest.
    EXPECT_EQ(eval("pcall(logUI, 'a', 'b')"), "true|a");
    EXPECT_NE(eval("pcall(logUI, {})"), "true");
}

TEST_F(SharedFunctionsTest, ConfigurationLookupsFollowTheTables) {
    const TechnologyCfgs& technologies = *config().technologyCfgs;
    ASSERT_FALSE(technologies.empty());
    const std::string first = technologies.begin()->first;
    const std::string last = technologies.rbegin()->first;
    EXPECT_EQ(eval("getTechnologiesCount()"), std::to_string(technologies.size()));
    EXPECT_EQ(eval("getTechnologyName(0)"), first);
    EXPECT_EQ(eval("getTechnologyName(getTechnologiesCount() - 1)"), last);
    EXPECT_EQ(eval("isTechnologyValid('" + first + "')"), "true|" + first);
    EXPECT_EQ(eval("isTechnologyValid('no such')"), "false|no such");
    EXPECT_EQ(eval("getTechnologyCfg('no such')"), "nil|no such");
    EXPECT_EQ(eval("tolua.type((getTechnologyCfg('" + first + "'))), getTechnologyCfg('" + first + "').time"),
              "const TechnologyConfig|" + std::to_string(technologies.begin()->second.time));

    EXPECT_EQ(eval("getDressesCount(), getToolsCount()"),
              std::to_string(config().dresses.size()) + "|" + std::to_string(config().tools.size()));
    ASSERT_FALSE(config().dresses.empty());
    ASSERT_FALSE(config().tools.empty());
    EXPECT_EQ(eval("getDressName(0)"), config().dresses[0].name);
    EXPECT_EQ(eval("getToolName(getToolsCount() - 1)"), config().tools.back().name);

    const std::string plant = config().plantCfgs->begin()->first;
    EXPECT_EQ(eval("tolua.type((getPlantCfg('" + plant + "'))), getPlantCfg('" + plant + "').name"),
              "const PlantConfig|" + plant);
    EXPECT_EQ(eval("select(2, getPlantCfg('" + plant + "'))"), plant);
    std::string names;
    for (const auto& entry : *config().plantCfgs)
        names += (names.empty() ? "" : ",") + entry.first;
    EXPECT_EQ(eval("table.concat(getPlantNames(), ',')"), names);
    std::string foods;
    for (const std::string& food : config().foods)
        foods += (foods.empty() ? "" : ",") + food;
    EXPECT_EQ(eval("table.concat(getFoodTypes(), ',')"), foods);

    const std::string animal = config().animalCfgs->begin()->first;
    const std::string source = config().resourceSourceCfgs->begin()->first;
    const std::string disease = config().diseaseCfgs->begin()->first;
    const std::string resource = config().resourceCfgs->begin()->first;
    EXPECT_EQ(eval("getAnimalCfg('" + animal + "').name, getResourceSourceCfg('" + source +
                   "').name, getDiseaseCfg('" + disease + "').name, getResourceCfg('" + resource + "').name"),
              animal + "|" + source + "|" + disease + "|" + resource);

    const auto& [craftName, craft] = *config().craftCfgs->begin();
    std::string recipe;
    for (const auto& [name, amount] : craft.needResources)
        recipe += name + "=" + std::to_string(amount) + ";";
    EXPECT_EQ(eval("tolua.type((getCraftConfig('" + craftName + "')))"), "const CraftConfig");
    EXPECT_EQ(eval("(function() local r = recipeResources((getCraftConfig('" + craftName +
                   "'))) local t = {} for k in pairs(r) do t[#t + 1] = k end table.sort(t) local s = '' "
                   "for _, k in ipairs(t) do s = s .. k .. '=' .. r[k] .. ';' end return s end)()"),
              recipe);

    EXPECT_EQ(eval("getFoodSatietyMin()"), std::to_string(config().minFoodValue));
    config().minFoodValue = 4294967295u;
    EXPECT_EQ(eval("string.format('%d', getFoodSatietyMin())"), "4294967295");
}

TEST_F(SharedFunctionsTest, ResourceKeysShowTheRoundedUpCalories) {
    const float unit = config().params.getFloat("unitCalorySatiety");
    ASSERT_GT(unit, 0.0f);
    ResourceConfig& food = (*config().resourceCfgs)["testFood"];
    food.name = "testFood";
    food.visibleName = "@res_testFood@";
    food.food = static_cast<uint32_t>(unit * 2.5f);
    ResourceConfig& stone = (*config().resourceCfgs)["testStone"];
    stone.visibleName = "@res_testStone@";
    const std::string calories = Building::floatToString(std::ceil(static_cast<float>(food.food) / unit));
    EXPECT_EQ(eval("getResourceLocalizeKey('testFood')"), "@res_testFood@ (" + calories + "@cal@)|testFood");
    EXPECT_EQ(eval("getResourceLocalizeKey('testStone')"), "@res_testStone@|testStone");
    EXPECT_EQ(Building::floatToString(3.0f), "3");
    EXPECT_EQ(Building::floatToString(2.5f), "2.5");
}

TEST_F(SharedFunctionsTest, FoodPriorityListsEachFoodOnceOldestTypeFirst) {
    const uint32_t meat = hashStorageClassName("meat"), bread = hashStorageClassName("bread"),
                   absent = hashStorageClassName("absent");
    config().foodsByVitamin = {{static_cast<int32_t>(meat), {"venison", "fish"}},
                               {static_cast<int32_t>(bread), {"fish", "bread", "pie"}}};
    Human human;
    setGlobal("h", &human, "Human");
    EXPECT_EQ(eval("#getFoodPriority(h)"), "0");
    human.foodTimes = {{bread, 10}, {absent, 20}, {meat, 30}};
    EXPECT_EQ(eval("table.concat(getFoodPriority(h), ',')"), "fish,bread,pie,venison");
    human.foodTimes = {{meat, 1}, {bread, 2}};
    EXPECT_EQ(eval("table.concat(getFoodPriority(h), ',')"), "venison,fish,bread,pie");
    lua_pushnil(state());
    lua_setglobal(state(), "h");
}

TEST_F(SharedFunctionsTest, TransportWaysBetweenBoundBuildings) {
    const std::string resourceName = config().resourceCfgs->begin()->first;
    const uint32_t resourceClass = config().resourceCfgs->begin()->second.storageClass;
    auto makeConfig = [](uint32_t storageClass) {
        BuildingConfig c;
        c.storageClass = storageClass;
        return c;
    };
    const BuildingConfig resourceCfg = makeConfig(storageClassResource), marketCfg = makeConfig(storageClassMarket),
                         waterCfg = makeConfig(storageClassWater), otherCfg = makeConfig(hashStorageClassName("FOOD")),
                         carriedCfg = makeConfig(resourceClass == storageClassMarket ? 1u : resourceClass);
    Building plain, resource(&resourceCfg), resource2(&resourceCfg), market(&marketCfg), market2(&marketCfg),
        water(&waterCfg), water2(&waterCfg), other(&otherCfg), carried(&carriedCfg);
    struct Case {
        const char* from;
        const char* to;
        int type;
        bool valid;
    };
    const Case cases[] = {
        {"plain", "resource", 1, false},   {"water", "water2", 1, false},     {"resource", "nil", 1, false},
        {"resource", "resource2", 0, true}, {"resource", "other", 1, false},  {"market", "market2", 9, true},
        {"resource", "market", 2, true},   {"other", "market", 3, false},     {"other", "market", 7, true},
        {"market", "carried", 0, true},    {"market", "other", 0, resourceClass == storageClassHash("FOOD")},
        {"market", "other", 1, true},      {"market", "resource", 3, true},   {"market", "other", 2, false},
        {"market", "resource", 4, false},
    };
    for (auto [name, building] : {std::pair<const char*, Building*>{"plain", &plain},
                                  {"resource", &resource}, {"resource2", &resource2}, {"market", &market},
                                  {"market2", &market2}, {"water", &water}, {"water2", &water2},
                                  {"other", &other}, {"carried", &carried}})
        setGlobal(name, building, "Building");
    for (const Case& c : cases)
        EXPECT_EQ(eval(std::string("isTransportWayValid(") + std::to_string(c.type) + ", " + c.from + ", " + c.to +
                       ", '" + resourceName + "')"),
                  c.valid ? "true" : "false")
            << c.from << " -> " << c.to << " type " << c.type;
    for (int type = 0; type < 6; ++type)
        for (const char* self : {"resource", "market", "other"})
            EXPECT_EQ(eval("isTransportWayValid(" + std::to_string(type) + ", " + self + ", " + self + ", 'x')"),
                      "false");
    EXPECT_EQ(eval("TRANSPORT_WAY_DEFAULT, TRANSPORT_WAY_ALL, TRANSPORT_WAY_FOOD, TRANSPORT_WAY_MATERIAL"),
              "0|1|2|3");
    EXPECT_EQ(eval("convertToStorageClass('') == convertToStorageClass('DEFAULT')"), "true");
    EXPECT_EQ(eval("market:getStorageClass() == convertToStorageClass('MARKET')"), "true");
}

TEST_F(SharedFunctionsTest, SoundsAnswerFalseWhetherOrNotTheyPlay) {
    EXPECT_EQ(eval("playSound2D('')"), "false|");
    EXPECT_EQ(eval("playSound2D('sounds/missing.ogg')"), "false|sounds/missing.ogg");
    EXPECT_EQ(eval("playSound3D('sounds/missing.ogg', D3DXVECTOR3(1, 2, 3))"), "false|sounds/missing.ogg");
    EXPECT_EQ(eval("playSound3D('', D3DXVECTOR3(1, 2, 3))"), "false|");
    EXPECT_NE(eval("pcall(playSound3D, 'a')"), "true");
}

TEST_F(SharedFunctionsTest, ProjectionDividesByTheCameraDepth) {
    EXPECT_EQ(eval("projectPos(D3DXVECTOR3(0.5, -2, 3)).y"), "-2");
    renderView = makeRef<RenderView>(nullptr, 1280, 720);
    Camera& camera = *renderView->getCamera();
    camera.setView(D3DXMATRIX(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    camera.setProjection(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0));
    EXPECT_EQ(eval("projectPos(D3DXVECTOR3(2, 4, 2)).x, projectPos(D3DXVECTOR3(2, 4, 2)).y, "
                   "projectPos(D3DXVECTOR3(2, 4, 2)).z"),
              "2|2|1");
    renderView = nullptr;
    Graphics::destroyInstance();
}

TEST_F(SharedFunctionsTest, LandingNeedsAQuadOfTheMapTree) {
    // 63 x 63 cells (a tree 64 wide) of dry land but for a sea in the quarter x, y >= 32.
    std::vector<float> heights(64 * 64, 1.0f);
    for (int y = 33; y < 64; ++y)
        for (int x = 33; x < 64; ++x)
            heights[static_cast<size_t>(x + y * 64)] = -1.0f;
    testsupport::setLandHeights(64, heights);
    EXPECT_EQ(eval("isLanding(1, 1)"), "false") << "no tree before the path finder builds it";
    testsupport::buildMapNavigation();
    EXPECT_EQ(eval("isLanding(0, 0), isLanding(31.9, 62.9), isLanding(40, 10), isLanding(40, 40), "
                   "isLanding(63.5, 1), isLanding(-0.1, 1)"),
              "true|true|true|false|false|false");
    const QuadTreeOptimized* leaf = GameMap::getInstance()->getQuadTree()->findQuad(D3DXVECTOR2(40, 10));
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->rect.contains(40, 10));
    // The tree goes with the land.
    testsupport::setLandHeights(0, {});
    EXPECT_EQ(GameMap::getInstance()->getQuadTree(), nullptr);
}

// The placement itself is tested with the map; no name places nothing.
TEST_F(SharedFunctionsTest, PrefabsHandTheirNameBack) {
    Scene& scene = GameMap::getInstance()->getScene();
    const size_t before = testsupport::brushCount(scene);
    EXPECT_EQ(eval("loadPrefab(4, 5, 6, '', 45)"), "");
    EXPECT_EQ(testsupport::brushCount(scene), before);
}

TEST_F(SharedFunctionsTest, GuiResourcesLoadThroughTheirResolvedPaths) {
    test::writeFile("gui/a.imageset", "<Imageset/>");
    test::writeFile("b.imageset", "<Imageset/>");
    EXPECT_EQ(eval("loadImagesetFile('a.imageset', 'gui'), loadImagesetFile('a.imageset', 'gui'), "
                   "loadImagesetFile('b.imageset', 'gui')"),
              "true|true|true");
    EXPECT_EQ(GUI::Manager::getInstance()->queuedImagesets(), (std::vector<std::string>{"gui/a.imageset", "b.imageset"}));
    GUI::Manager::getInstance()->checkImagesetsToLoad();
    EXPECT_TRUE(GUI::Manager::getInstance()->queuedImagesets().empty());

    test::writeFile("gui/t.scheme", "<?xml version=\"1.0\" ?><GUIScheme version=\"5\" name=\"TestScheme\"/>");
    CEGUI::NullRenderer& renderer = CEGUI::NullRenderer::create();
    CEGUI::System::create(renderer);
    EXPECT_EQ(eval("loadSchemeFile('t.scheme', 'gui')"), "true");
    EXPECT_TRUE(CEGUI::SchemeManager::getSingleton().isDefined("TestScheme"));
    CEGUI::System::destroy();
    CEGUI::NullRenderer::destroy(renderer);
}

TEST_F(SharedFunctionsTest, SingletonsAndTheMenu) {
    EXPECT_EQ(eval("tolua.type(getWindowManager()), getWindowManager() == getWindowManager()"), "WindowManager|true");
    EXPECT_EQ(eval("showInGameMenu()"), "");
    EXPECT_EQ(eval("LOG_INFO, LOG_TRAVEL, LOG_RESOURCES, LOG_DISASTER, LOG_POPULATION, LOG_DEBUG"),
              "1|2|4|8|16|32");
    EXPECT_EQ(eval("LOG_COLOR_NORMAL, LOG_COLOR_DEBUG, LOG_COLOR_WARNING, LOG_COLOR_NOTIFY"), "0|1|2|3");
}

TEST_F(SharedFunctionsTest, PivotsReachScriptsAsSeparateCopies) {
    Pivot pivot(true);
    pivot.name = "door";
    pivot.position = D3DXVECTOR3(1, 2, 3);
    luaPush(state(), pivot);
    lua_setglobal(state(), "p1");
    luaPush(state(), pivot);
    lua_setglobal(state(), "p2");
    EXPECT_EQ(eval("tolua.type(p1), p1.name, p1.pos.y, p1:isValid(), rawequal(p1, p2)"),
              "Pivot|door|2|true|false");
    run("p1.name = 'changed' p1.pos.y = 7");
    EXPECT_EQ(pivot.name, "door");
    EXPECT_EQ(pivot.position.y, 2.0f);
    EXPECT_EQ(eval("p1.name, p1.pos.y, p2.name"), "changed|7|door");
    run("p1 = nil p2 = nil collectgarbage()");
}

TEST_F(SharedFunctionsTest, LookupsOfUnknownNamesAndATechnologyPastTheListAreLuaErrors) {
    // An unknown name, a technology past the list and a missing GUI file are the script's
    // mistakes: Lua errors.
    EXPECT_EQ(eval("pcall(getTechnologyName, getTechnologiesCount())"), "false|technology num is too big");
    EXPECT_EQ(eval("pcall(getCraftConfig, 'nope')"), "false|craft not found [nope]");
    EXPECT_EQ(eval("pcall(getResourceLocalizeKey, 'nope')"), "false|resource not found [nope]");
    EXPECT_EQ(eval("pcall(getPlantCfg, 'nope')"), "false|plant not found [nope]");
    EXPECT_EQ(eval("pcall(loadImagesetFile, 'none.imageset', 'gui')"), "false|file not found: none.imageset");
}

TEST(SharedFunctionsDeath, LandingQueriesStopWhileThePathFinderRebuilds) {
    EXPECT_EXIT(
        {
            openLogFile();
            g_pathfinderBuildingState = true;
            isLanding(1, 1);
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(test::readFile("log.log").find("\tERROR! Pathfinder have building state\t["), std::string::npos);
    SceneBlocks scene;
    EXPECT_EXIT(
        {
            openLogFile();
            scene.indexOfBrush(256);
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(test::readFile("log.log").find("\tBad brushID\t["), std::string::npos);
}
