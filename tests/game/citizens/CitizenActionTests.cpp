// The citizen's script actions read their answers from the named script methods, and the
// first-person use picks the action in front of the controlled citizen: an animal, a pile,
// a building under construction or dropping what it carries.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/StopChecks.h"

#include <game/actions/ActionCitizenGame.h>
#include <game/citizens/TaskDie.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/ResourceConfig.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/input/CameraBase.h>
#include <game/input/CameraManager.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/GameResource.h>
#include <game/world/ResourceOut.h>

#include <functional>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Every action method of "Walker" counts its calls, keeps its arguments as text (objects by
// their UID) and answers fpAnswers[name].
const char* actionsWalkerScript = R"(
    fpAnswers = {}
    fpArgs = {}
    local function describe(v)
        if type(v) == 'userdata' then
            local ok, uid = pcall(function() return v:getUID() end)
            return ok and tostring(uid) or 'object'
        end
        return tostring(v)
    end
    for _, name in ipairs({'transferResourceOut', 'mineSource', 'repair', 'fireFight', 'getCertainTool',
                           'playerMineSource', 'playerTakeResource', 'playerPickSource', 'playerDropResource',
                           'playerRepair', 'playerBuild', 'playerKillAnimal', 'playerFireFight'}) do
        Walker[name] = function(self, ...)
            calls['Walker:' .. name] = (calls['Walker:' .. name] or 0) + 1
            local list = {}
            for i = 1, select('#', ...) do list[i] = describe(select(i, ...)) end
            fpArgs[name] = table.concat(list, ',')
            return fpAnswers[name]
        end
    end
)";

// A camera that looks from one point to another.
class ActionsTestCamera : public CameraBase {
public:
    D3DXVECTOR3 getLookFrom() const override { return from; }
    D3DXVECTOR3 getLookTo() const override { return to; }
    void update(uint32_t) override {}
    D3DXVECTOR3 from{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 to{1.0f, 0.0f, 0.0f};
};

class CitizenActionTest : public LiveWorldTest {
protected:
    CitizenActionTest() {
        runScript(actionsWalkerScript);
        // Ground at height 1: piles keep their loads on it.
        testsupport::setLandHeights(65, std::vector<float>(65 * 65, 1.0f));
        testsupport::buildOpenNavigation();
        GameConfig* config = GameConfig::getInstance();
        savedResources = config->resourceCfgs;
        for (const char* name : {"wood", "stone"}) {
            resources[name].name = name;
            resources[name].weight = 1;
        }
        config->resourceCfgs = &resources;
        citizen = makeCitizen(nullptr, 10.5f, 10.5f);
        map().insertHuman(citizen);
        CameraManager& cameras = Game::instance().getCameraManager();
        savedCamera = std::move(cameras.camera);
        auto view = std::make_unique<ActionsTestCamera>();
        view->from = D3DXVECTOR3(10.5f, 1.5f, 10.5f);
        view->to = D3DXVECTOR3(11.5f, 1.5f, 10.5f); // east
        cameras.camera = std::move(view);
        Game::instance().gameMode = GAME_MODE_CITIZEN;
        Game::instance().setControlledCitizen(citizen);
    }

    ~CitizenActionTest() override {
        Game::instance().gameMode = GAME_MODE_CITY;
        Game::instance().getCameraManager().camera = std::move(savedCamera);
        citizen->removeToolBrush();
        citizen.reset();
        releaseWorld();
        GameConfig::getInstance()->resourceCfgs = savedResources;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    std::string scriptText(const std::string& chunk) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        const int top = lua_gettop(L);
        EXPECT_EQ(luaL_dostring(L, ("return " + chunk).c_str()), 0);
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_settop(L, top);
        return text;
    }
    std::string args(const std::string& method) { return scriptText("fpArgs['" + method + "']"); }
    void answer(const std::string& method, const std::string& value) {
        runScript("fpAnswers['" + method + "'] = " + value);
    }

    // The first-person use with a fresh slot.
    int use(bool probe) {
        slot = nullptr;
        return Human::useFirstPerson(probe, slot);
    }

    std::shared_ptr<Human> citizen;
    ResourceCfgs resources;
    ResourceCfgs* savedResources = nullptr;
    std::unique_ptr<CameraBase> savedCamera;
    Building* slot = nullptr;
};

TEST_F(CitizenActionTest, eachActionCallsItsScriptMethodAndReadsOnlyABooleanTrue) {
    auto house = makeHouse(3.0f, 3.0f);
    auto pile = ResourceOut::create(D3DXVECTOR2(4.0f, 4.0f), {{"wood", 1}});
    AnimalConfig deerKind = makeKind("deer", "Grazer", true);
    auto deer = makeAnimal(deerKind, 6.0f, 6.0f);
    const std::string houseUid = std::to_string(house->getUID());
    const struct {
        const char* method;
        std::function<bool()> call;
        std::string expectedArgs;
    } cases[] = {
        {"transferResourceOut", [&] { return citizen->transferResourceOut(pile.get()); },
         std::to_string(pile->getUID())},
        {"repair", [&] { return citizen->repair(house.get()); }, houseUid},
        {"fireFight", [&] { return citizen->fireFight(house.get()); }, houseUid},
        {"playerRepair", [&] { return citizen->playerRepairBuilding(house.get(), true); },
         houseUid + ",true"},
        {"playerBuild", [&] { return citizen->playerBuild(house.get(), false); }, houseUid + ",false"},
        {"playerFireFight", [&] { return citizen->playerExtinguishBuilding(house.get(), true); },
         houseUid + ",true"},
    };
    for (const auto& c : cases) {
        for (const auto& [value, expected] : {std::pair<const char*, bool>{"true", true},
                                              {"false", false},
                                              {"1", false},
                                              {"'yes'", false},
                                              {"nil", false}}) {
            answer(c.method, value);
            EXPECT_EQ(c.call(), expected) << c.method << " answering " << value;
        }
        EXPECT_EQ(args(c.method), c.expectedArgs) << c.method;
    }

    citizen->playerTakeResource(77, "wood", 3, false);
    EXPECT_EQ(args("playerTakeResource"), "77,wood,3,false");
    citizen->playerKillAnimal(deer.get());
    EXPECT_EQ(args("playerKillAnimal"), std::to_string(deer->getUID()));
    citizen->playerDropResource();
    EXPECT_EQ(args("playerDropResource"), "");
    EXPECT_EQ(calls("Walker:playerDropResource"), 1);

    // The player's actions are open to the scripts under their native names.
    const std::string me = "getGameMap():getHuman(" + std::to_string(citizen->getUID()) + ")";
    answer("playerFireFight", "true");
    runScript("fpScripted = " + me + ":playerExtinguishBuilding(getGameMap():getBuilding(" + houseUid +
              "), true); " + me + ":playerTakeResource(5, 'stone', 2, true); " + me +
              ":attachTool('hammer')");
    EXPECT_EQ(scriptText("tostring(fpScripted)"), "true");
    EXPECT_EQ(args("playerTakeResource"), "5,stone,2,true");
    EXPECT_EQ(citizen->toolModel, "hammer");
}

TEST_F(CitizenActionTest, certainToolIsHeldOnlyForANamedAnswer) {
    const struct {
        const char* answer;
        std::string tool;
    } cases[] = {{"'stone_axe'", "stone_axe"}, {"''", ""}, {"5", ""}, {"nil", ""}, {"true", ""}};
    for (const auto& c : cases) {
        citizen->attachTool("");
        answer("getCertainTool", c.answer);
        citizen->getCertainTool("axe");
        EXPECT_EQ(citizen->toolModel, c.tool) << c.answer;
        EXPECT_EQ(args("getCertainTool"), "axe");
    }
}

TEST_F(CitizenActionTest, aMissingScriptMethodStops) {
    HumanConfig plain = walkerKind("Citizen");
    auto other = makeCitizen(&plain, 20.0f, 20.0f);
    EXPECT_STOPS_LOGGING(other->playerBuild(nullptr, true), "no playerBuild function");
}

TEST_F(CitizenActionTest, helpTextsOfTheActionKinds) {
    const char* const texts[] = {"",
                                 "@actHelp_kill_animal@",
                                 "@actHelp_take_res@",
                                 "@actHelp_mine_res@",
                                 "@actHelp_pick_res@",
                                 "@actHelp_build@",
                                 "@actHelp_extinguish_bld@",
                                 "@actHelp_repair_bld@",
                                 "@actHelp_drop_res@",
                                 "@actHelp_bld_task@",
                                 ""};
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(Human::getActionHelpText(code), texts[code]) << code;
    EXPECT_EQ(Human::getActionHelpText(-1), "");
}

TEST_F(CitizenActionTest, firstPersonUseWorksOnlyForAnIdleControlledCitizenOnFoot) {
    citizen->setResourceCount("wood", 1); // something to drop: 8 when usable
    EXPECT_EQ(use(true), 8);
    Game::instance().gameMode = GAME_MODE_CITY;
    EXPECT_EQ(use(true), 0) << "city mode";
    Game::instance().gameMode = GAME_MODE_CITIZEN;
    AnimalConfig horseKind = makeKind("horse", "Grazer", false);
    auto horse = makeAnimal(horseKind, 30.0f, 30.0f);
    citizen->setSaddleAnimal(horse);
    EXPECT_EQ(use(true), 0) << "riding";
    citizen->resetSaddleAnimal();
    citizen->addTaskWait(1000);
    EXPECT_EQ(use(true), 0) << "tasks queued";
    citizen->clearAllTasks();
    Game::instance().setControlledCitizen(nullptr);
    EXPECT_EQ(use(true), 0) << "nobody controlled";
}

TEST_F(CitizenActionTest, firstPersonUseAttacksAnAnimalWithinReachInView) {
    AnimalConfig deerKind = makeKind("deer", "Grazer", true);
    auto far = makeAnimal(deerKind, 13.01f, 10.5f);
    map().insertAnimal(far);
    EXPECT_EQ(use(true), 0) << "2.51 away";
    auto near = makeAnimal(deerKind, 13.0f, 10.5f);
    map().insertAnimal(near);
    EXPECT_EQ(use(true), 1) << "exactly 2.5 away";
    EXPECT_EQ(calls("Walker:playerKillAnimal"), 0) << "the probe only finds it";
    EXPECT_EQ(use(false), 1);
    EXPECT_EQ(args("playerKillAnimal"), std::to_string(near->getUID()));

    near->addTask(new TaskDie(near.get(), std::string(), std::string()));
    EXPECT_EQ(use(true), 0) << "a dying animal is skipped";
    auto behind = makeAnimal(deerKind, 8.5f, 10.5f);
    map().insertAnimal(behind);
    EXPECT_EQ(use(true), 0) << "out of view";
}

TEST_F(CitizenActionTest, firstPersonUseTakesFromAPileItsHandsAllow) {
    auto pile = ResourceOut::create(D3DXVECTOR2(11.3f, 10.5f), {{"stone", 3}, {"wood", 4}});
    map().insertResourceOut(pile);
    const std::string uid = std::to_string(pile->getUID());
    EXPECT_EQ(use(false), 2);
    EXPECT_EQ(args("playerTakeResource"), uid + ",stone,3,false") << "free hands: the first resource";

    citizen->setResourceCount("wood", 2);
    EXPECT_EQ(use(false), 2);
    EXPECT_EQ(args("playerTakeResource"), uid + ",wood,4,false") << "full hands: only what it carries";

    pile->setResourceCount("wood", 0);
    EXPECT_EQ(use(true), 8) << "no wood left: the stone is ignored and the load can be dropped";
    EXPECT_EQ(calls("Walker:playerDropResource"), 0);
}

TEST_F(CitizenActionTest, firstPersonUseMinesWithFreeHandsAndPicksWhatItCarries) {
    ASSERT_TRUE(map().bigResourceGrid && map().smallResourceGrid);
    ResourceSourceConfig treeKind;
    treeKind.name = "tree";
    treeKind.resourceOut = "wood";
    treeKind.resourceClass = 1;
    treeKind.collisionRadius = 0.3f;
    treeKind.prefabs.push_back({1.0f, 1.0f, L"models/res/tree.prefab"});
    ResourceSourceConfig bushKind;
    bushKind.name = "bush";
    bushKind.resourceOut = "wood";
    bushKind.resourceClass = 8;
    bushKind.resourceCount = 3;
    bushKind.prefabs.push_back({1.0f, 1.0f, L"models/res/bush.prefab"});
    GameResourceSource tree(treeKind, 5000);
    tree.setPos(11.3f, 10.5f);
    map().bigResourceGrid->addResource(tree);
    GameResourceSource bush(bushKind, 5000);
    bush.setPos(11.2f, 10.6f);
    map().smallResourceGrid->addResource(bush);

    EXPECT_EQ(use(false), 3);
    EXPECT_EQ(args("playerMineSource"), std::to_string(tree.getUID()));
    citizen->setResourceCount("wood", 1);
    EXPECT_EQ(use(false), 4) << "full hands: the tree is left, the bush of its resource picked";
    EXPECT_EQ(args("playerPickSource"), std::to_string(bush.getUID()));
    citizen->clearStorage();
    citizen->setResourceCount("stone", 1);
    EXPECT_EQ(use(true), 8) << "a bush of another resource is not picked";
}

TEST_F(CitizenActionTest, firstPersonUseBuildsWhereTheScriptAgreesAndDropsOnOpenGround) {
    auto site = makeHouse(10.5f, 10.5f);
    site->setCurrentState(BUILDING_CONSTRUCTION);
    answer("playerBuild", "true");
    EXPECT_EQ(use(true), 5);
    EXPECT_EQ(slot, site.get()) << "empty hands: the site is offered for the inventory";
    EXPECT_EQ(args("playerBuild"), std::to_string(site->getUID()) + ",true");

    answer("playerBuild", "false");
    citizen->setResourceCount("wood", 2);
    EXPECT_EQ(use(false), 0) << "a refused site ends the use, load or not";
    EXPECT_EQ(calls("Walker:playerDropResource"), 0);

    map().removeBuilding(site.get());
    EXPECT_EQ(use(true), 8);
    EXPECT_EQ(calls("Walker:playerDropResource"), 0) << "the probe drops nothing";
    EXPECT_EQ(use(false), 8);
    EXPECT_EQ(calls("Walker:playerDropResource"), 1);
}

TEST_F(CitizenActionTest, theFirstPersonToolRefreshesItsHelpAndPerformsOnThePrimaryButton) {
    citizen->setResourceCount("wood", 1);
    ActionCitizenGame tool;
    tool.update(299);
    EXPECT_EQ(tool.helpAction, 0);
    tool.update(1);
    EXPECT_EQ(tool.helpAction, 8);
    EXPECT_EQ(tool.helpText, "@actHelp_drop_res@");
    EXPECT_EQ(tool.helpTimer, 0u);
    EXPECT_FALSE(tool.process()) << "no click";
    tool.controller->onGuiMouseDown(nullptr, 0, 0, 1);
    EXPECT_TRUE(tool.process());
    EXPECT_EQ(calls("Walker:playerDropResource"), 0) << "the other button only asks";
    tool.controller->onGuiMouseDown(nullptr, 0, 0, 0);
    EXPECT_TRUE(tool.process());
    EXPECT_EQ(calls("Walker:playerDropResource"), 1);
    EXPECT_FALSE(tool.process()) << "a fresh controller after each click";
}

} // namespace
