// The first-person bow tool with the built bow character and a steered citizen whose script
// predicts the flight and takes the shot: drawing, the ribbon, shooting through the ability,
// its cooldown, the refusals, cancelling, and the stop without a bow description.
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/BuiltCharacters.h"
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <engine/lua/LuaMachine.h>
#include <engine/lua/LuaStackValue.h>
#include <engine/scene/SkeletalCharacter.h>
#include <game/actions/ActionCitizenBow.h>
#include <game/actions/ActionManager.h>
#include <game/app/Brackenmoor.h>
#include <game/buildings/Building.h>
#include <game/config/DiscoveryConfig.h>
#include <game/input/CameraBase.h>
#include <game/input/CameraManager.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Ability.h>

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace QNL;

namespace bowtooltests {

namespace fs = std::filesystem;

class BowToolTest : public livetest::LiveWorldTest, protected tooltest::ToolTestAccess {
protected:
    BowToolTest()
        : savedParams(GameConfig::getInstance()->params), bowFiles(testsupport::copyBuiltCharacter("bow")) {
        GameConfig* config = GameConfig::getInstance();
        for (const auto& p : {std::make_pair("arrowSpeed", 30.0f), std::make_pair("bowTargetLen", 10.0f),
                              std::make_pair("bowTargetTopOffset", 0.5f)})
            EXPECT_TRUE(testsupport::setGameParamByName(config->params, p.first, p.second)) << p.first;
        runScript(
            "shots = {} trajectory = {} "
            "function Walker:getArrowTrajectory(start, direction, speed) asked = speed return trajectory end "
            "function Walker:arrowShot(start, direction, speed, value) "
            "  shots[#shots + 1] = {speed = speed, value = value, dx = direction.x, dy = direction.y, "
            "                       dz = direction.z} end "
            "function GameMap:initFirstPersonWindow(...) end");
        citizen = makeCitizen(nullptr, 20.0f, 20.0f);
        GameMap::getInstance()->insertHuman(citizen);
        Game::instance().setWorkerControlled(citizen.get());
        savedMode = Game::instance().gameMode;
        Game::instance().gameMode = GAME_MODE_CITIZEN;
        EventSystem::getInstance()->takeAll();
    }
    ~BowToolTest() override {
        manager().resetAction();
        Game::instance().gameMode = savedMode;
        releaseWorld();
        GameConfig::getInstance()->params = savedParams;
        EventSystem::getInstance()->takeAll();
        testsupport::removeFiles(bowFiles);
    }


    ActionCitizenBow& current(Ability* with, float value = 7.0f) {
        return ToolTestAccess::current<ActionCitizenBow>(with, value);
    }
    static void press(ActionCitizenBow& tool) { tool.getController()->onGuiMouseDown(nullptr, 0, 0, 0); }
    static void release(ActionCitizenBow& tool) {
        tool.getController()->onMouseUp(nullptr, 0, 0, 1 - ActionController::secondaryDeviceButton());
    }
    static void cancel(ActionCitizenBow& tool) {
        tool.getController()->onMouseUp(nullptr, 0, 0, ActionController::secondaryDeviceButton());
    }
    static bool posed(const ActionCitizenBow& tool, const char* clip) {
        return tool.bowCharacter->getCurrentLineIndex() == tool.bowCharacter->getAnimationIndex(clip);
    }
    int shots() {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        luaL_dostring(L, "return #shots");
        const int n = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    }
    float shotField(const char* field) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        luaL_dostring(L, (std::string("return shots[#shots].") + field).c_str());
        const float v = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return v;
    }
    static bool arrowEvent() {
        bool seen = false;
        for (const GameEvent& event : EventSystem::getInstance()->takeAll())
            seen = seen || (event.id == 18 && event.text == "bow");
        return seen;
    }

    GameParams savedParams;
    std::vector<fs::path> bowFiles;
    int32_t savedMode = 0;
    std::shared_ptr<Human> citizen;
    Ability ability{"bow", "", 60000, 0.0f};
};

TEST_F(BowToolTest, PressDrawsWithTheRibbonAndReleaseShootsThroughTheAbility) {
    ActionCitizenBow& tool = current(&ability);
    EXPECT_EQ(tool.type, 17u);
    EXPECT_TRUE(tool.isDefaultTool());
    ASSERT_TRUE(tool.bowCharacter) << "the shipped bow loads";
    EXPECT_GE(tool.bowCharacter->findBone("Arrow"), 0);
    EXPECT_TRUE(posed(tool, "stay"));
    ASSERT_EQ(tool.help.size(), 2u);
    EXPECT_EQ(tool.help[0].text, "@help_action_bow_start@");
    EXPECT_EQ(tool.help[1].image, "GameSkin1/ButtonHelp_right");
    tool.onUpdateSkeleton();
    EXPECT_TRUE(tool.ribbon.empty()) << "no ribbon at rest";

    press(tool);
    EXPECT_TRUE(tool.aiming);
    EXPECT_TRUE(posed(tool, "ready"));
    EXPECT_EQ(tool.help[0].text, "@help_action_bow_end@");
    runScript("trajectory = {D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(2, 5, 0), D3DXVECTOR3(4, 4, 0)}");
    tool.onUpdateSkeleton();
    EXPECT_EQ(tool.ribbon.size(), 12u) << "two segments of three points";
    EXPECT_FLOAT_EQ(tool.trajectoryEnd.x, 4.0f);
    EXPECT_FLOAT_EQ(tool.trajectoryEnd.y, 4.0f);
    EXPECT_FLOAT_EQ(tool.ribbon[0].x, 1.1f) << "the ribbon starts 1.1 ahead of the bow";

    release(tool);
    EXPECT_FALSE(tool.aiming);
    ASSERT_EQ(shots(), 1);
    EXPECT_FLOAT_EQ(shotField("speed"), 30.0f);
    EXPECT_FLOAT_EQ(shotField("value"), 7.0f);
    const D3DXVECTOR3 dir(shotField("dx"), shotField("dy"), shotField("dz"));
    EXPECT_NEAR(std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z), 1.0f, 1e-4f)
        << "the direction is a unit vector";
    D3DXVECTOR3 start, direction;
    tool.getArrowStart(start, direction);
    EXPECT_NEAR(dir.x, direction.x, 1e-4f);
    EXPECT_NEAR(dir.y, direction.y, 1e-4f);
    EXPECT_TRUE(arrowEvent()) << "the ability was used";
    tool.onUpdateSkeleton();
    EXPECT_TRUE(tool.ribbon.empty()) << "released: the ribbon goes";

    manager().processAction();
    EXPECT_EQ(manager().getAction(), &tool) << "the tool stays for the next shot";
    EXPECT_EQ(tool.getController()->points.size(), 0u);
    EXPECT_TRUE(posed(tool, "stay"));

    // The ability cools down: the next draw and release shoot nothing.
    press(tool);
    release(tool);
    EXPECT_EQ(shots(), 1);
    EXPECT_FALSE(arrowEvent());
}

// A point of the script's flight whose object is gone (its box emptied) ends the points as a
// value that is no vector does.
TEST_F(BowToolTest, APointWhoseObjectIsGoneEndsTheFlight) {
    ActionCitizenBow& tool = current(&ability);
    press(tool);
    D3DXVECTOR3 kept(9, 9, 9);
    {
        Building owner;
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        const int top = lua_gettop(L);
        tolua_pushusertype(L, &owner, "Building");
        pushMemberUserType(L, &kept, "D3DXVECTOR3");
        lua_setglobal(L, "gone");
        lua_settop(L, top);
    }
    runScript(
        "trajectory = {D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(2, 5, 0), gone, D3DXVECTOR3(4, 4, 0)} gone = nil");
    tool.onUpdateSkeleton();
    EXPECT_EQ(tool.ribbon.size(), 6u) << "one segment of two points";
    EXPECT_FLOAT_EQ(tool.trajectoryEnd.x, 2.0f);
    EXPECT_FLOAT_EQ(tool.trajectoryEnd.y, 5.0f);
    cancel(tool);
}

TEST_F(BowToolTest, NoShotWithoutAbilityCitizenOrWhileAnAbilityIsActive) {
    AbilityConfig config;
    config.name = "storm";
    config.timeout = 60000;
    GameMap::getInstance()->addAbility(std::make_unique<AbilityScript>(config));
    AbilityScript* storm = GameMap::getInstance()->findAbility("storm");
    ASSERT_NE(storm, nullptr);
    const struct Case {
        const char* what;
        bool withAbility, withCitizen, stormActive, draws;
    } cases[] = {{"no ability", false, true, false, true},
                 {"no steered citizen", true, false, false, true},
                 {"another ability active", true, true, true, false}};
    for (const Case& c : cases) {
        storm->restoreState(!c.stormActive, 0);
        // Steering the steered citizen again would let it go.
        if ((Game::instance().getWorkerControlled() != nullptr) != c.withCitizen)
            Game::instance().setWorkerControlled(c.withCitizen ? citizen.get() : nullptr);
        ActionCitizenBow& tool = current(c.withAbility ? &ability : nullptr);
        press(tool);
        EXPECT_EQ(tool.aiming, c.draws) << c.what;
        EXPECT_EQ(posed(tool, "ready"), c.draws) << c.what;
        runScript("trajectory = {D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(2, 5, 0)}");
        tool.onUpdateSkeleton();
        EXPECT_EQ(tool.ribbon.empty(), !c.draws || !c.withCitizen) << c.what;
        release(tool);
        EXPECT_FALSE(tool.aiming) << c.what;
        EXPECT_EQ(shots(), 0) << c.what;
        EXPECT_FALSE(arrowEvent()) << c.what;
    }
    storm->restoreState(true, 0);
}

TEST_F(BowToolTest, CancelWhileDrawnLowersTheBowAndAtRestEndsTheTool) {
    ActionCitizenBow& tool = current(&ability);
    press(tool);
    ASSERT_TRUE(tool.aiming);
    cancel(tool);
    EXPECT_FALSE(tool.aiming);
    EXPECT_TRUE(posed(tool, "stay"));
    EXPECT_EQ(tool.help[0].text, "@help_action_bow_start@");
    manager().processAction();
    EXPECT_EQ(manager().getAction(), &tool) << "a drawn bow lowered keeps the tool";
    EXPECT_EQ(shots(), 0);

    cancel(tool);
    manager().processAction();
    EXPECT_NE(manager().getAction(), &tool) << "cancelling at rest ends it";
}

TEST_F(BowToolTest, TheArrowSitsOnTheBowsArrowBoneOnlyWhileNoAbilityIsActive) {
    testsupport::writeFile("models/objects/arrow.prefab", "<model res=\"models/objects/arrow.msh\"/>");
    ActionCitizenBow& tool = current(&ability);
    ASSERT_TRUE(tool.arrowBrush.isValid());
    tool.update(16);
    tool.onUpdateSkeleton();
    const D3DXMATRIX bone = tool.bowCharacter->getBoneTransform("Arrow");
    EXPECT_FLOAT_EQ(tool.arrowBrush.getWorldMatrix()._41, bone._41);
    EXPECT_FLOAT_EQ(tool.arrowBrush.getWorldMatrix()._42, bone._42);

    AbilityConfig config;
    config.name = "storm";
    config.timeout = 60000;
    GameMap::getInstance()->addAbility(std::make_unique<AbilityScript>(config));
    GameMap::getInstance()->findAbility("storm")->restoreState(false, 0);
    tool.onUpdateSkeleton();
    EXPECT_FLOAT_EQ(tool.arrowBrush.getWorldMatrix()._42, -1000.0f) << "hidden while an ability is active";
    manager().resetAction();
    std::filesystem::remove("models/objects/arrow.prefab");
}

TEST(BowRibbonTest, SegmentsFadeInFromTheBowAndWidenWithDepth) {
    D3DXMATRIX depthIsZ;
    std::memset(&depthIsZ, 0, sizeof(depthIsZ));
    depthIsZ._34 = 1.0f; // w = z
    const struct Case {
        size_t points;
        size_t vertices;
    } cases[] = {{0, 0}, {1, 0}, {2, 6}, {6, 30}};
    for (const Case& c : cases) {
        std::vector<D3DXVECTOR3> points;
        for (size_t i = 0; i < c.points; ++i)
            points.emplace_back(static_cast<float>(i), 1.0f, 6.0f * static_cast<float>(i));
        const std::vector<OverlayVertex> v = ActionCitizenBow::ribbonVertices(points, depthIsZ);
        ASSERT_EQ(v.size(), c.vertices) << c.points;
        for (size_t s = 0; s * 6 < v.size(); ++s) {
            const uint32_t a0 = std::min<uint32_t>(32 + 64 * static_cast<uint32_t>(s), 255);
            const uint32_t a1 = std::min<uint32_t>(96 + 64 * static_cast<uint32_t>(s), 255);
            EXPECT_EQ(v[s * 6].colour, (a0 << 24) | 0xFFu) << s;
            EXPECT_EQ(v[s * 6 + 2].colour, (a1 << 24) | 0xFFu) << s;
            // Half-width at depth 6 s: 6 s * 0.01 / 6 + 0.01.
            const float h0 = 0.01f * static_cast<float>(s) + 0.01f;
            EXPECT_NEAR(v[s * 6 + 1].height - v[s * 6].height, 2.0f * h0, 1e-5f) << s;
            EXPECT_FLOAT_EQ(v[s * 6 + 5].v, 0.2053125f);
        }
    }
    // From the fourth segment on the ribbon is opaque.
    std::vector<D3DXVECTOR3> five(6, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(ActionCitizenBow::ribbonVertices(five, depthIsZ)[18].colour >> 24, 224u);
    EXPECT_EQ(ActionCitizenBow::ribbonVertices(five, depthIsZ)[24].colour >> 24, 255u);
}

using BowToolDeathTest = BowToolTest;

TEST_F(BowToolDeathTest, AMissingBowDescriptionStopsTheProgram) {
    fs::remove("anim/bow.xml");
    EXPECT_EXIT(
        {
            current(&ability);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logHas("Can't create new skeletal anim/bow.xml"));
}

} // namespace bowtooltests
