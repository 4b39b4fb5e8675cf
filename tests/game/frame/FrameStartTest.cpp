// The in-game frame's start: the game time a frame adds at each speed stage and while the menu
// deactivates the game, the view's projection and the city camera's terrain clamp, the map
// script's sun parameters, the ambient loops' volumes and the minimap's own copy of the view.
#include "tests/game/input/CameraTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/frame/EventSystem.h>
#include <game/frame/FrameJobs.h>
#include <game/frame/FrameStart.h>
#include <game/input/CameraCity.h>
#include <game/map/GameMap.h>
#include <game/render/RenderTargets.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>

#include <engine/core/Log.h>
#include <engine/scene/Camera.h>

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

int tolua_ENGINE_open(lua_State* L);
int tolua_BKM_open(lua_State* L);

namespace framestarttest {

using QNL::GameTime;

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::EventSystem::getInstance()->discardPending();
        QNL::Game::instance().deactivateMask = 0;
    }
    void TearDown() override {
        QNL::Game::instance().deactivateMask = savedMask;
        QNL::EventSystem::destroyInstance();
        GameTime::destroyInstance();
    }
    const uint32_t savedMask = QNL::Game::instance().deactivateMask;
};

TEST_F(FrameClock, aFrameAddsItsTimeTimesTheStageOnlyWhileTheGameIsActive) {
    // The menu sets bit 4, a pausing question bit 8, a script pause bit 16.
    const struct {
        int32_t stage;
        bool paused;
        uint32_t mask;
        uint32_t step;
    } cases[] = {
        {1, false, 0, 16},  {2, false, 0, 32}, {3, false, 0, 80}, {4, false, 0, 160}, {0, false, 0, 0},
        {4, true, 0, 0},    {1, false, 4, 0},  {4, false, 4, 0},  {1, false, 8, 0},   {1, false, 16, 0},
    };
    for (const auto& c : cases) {
        GameTime* clock = GameTime::getInstance();
        clock->speedStage = c.stage;
        clock->pause = c.paused;
        // 10 ms before a new day: any step of 16 ms or more crosses it.
        clock->time = 2 * GameTime::dayMs - 10;
        const uint64_t before = clock->time;
        QNL::Game::instance().deactivateMask = c.mask;
        EXPECT_EQ(QNL::advanceFrameClock(16), c.step) << c.stage << " " << c.paused << " " << c.mask;
        EXPECT_EQ(clock->time - before, c.step);
        const auto events = QNL::EventSystem::getInstance()->takeAll();
        const bool newDay = !events.empty() && events.back().id == 37 && events.back().text == "2";
        EXPECT_EQ(newDay, c.step != 0) << "the new-day event, mask " << c.mask;
    }
}

TEST(FrameView, theProjectionHasTheFrameFieldOfViewPlanesAndTheClientAspect) {
    QNL::Camera view;
    const D3DXVECTOR3 eye(10.0f, 20.0f, 30.0f), target(15.0f, 0.0f, 40.0f);
    QNL::setFrameView(view, eye, target, 1280, 720);
    EXPECT_FLOAT_EQ(view.aspect, 1.7777778f);
    EXPECT_FLOAT_EQ(view.zNear, 0.5f);
    EXPECT_FLOAT_EQ(view.zFar, 1000.0f);
    D3DXMATRIX expected;
    D3DXMatrixPerspectiveFovLH(&expected, 43.0f * 3.14159265f / 180.0f, 1280.0f / 720.0f, 0.5f, 1000.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(view.projection(r, c), expected(r, c), 1e-5f) << r << "," << c;
    EXPECT_EQ(view.getPosition(), eye);
    const D3DXVECTOR3 forward = view.getViewDirection();
    const D3DXVECTOR3 towards = (target - eye) / std::sqrt(25.0f + 400.0f + 100.0f);
    EXPECT_NEAR(forward.x, towards.x, 1e-5f);
    EXPECT_NEAR(forward.y, towards.y, 1e-5f);
    EXPECT_NEAR(forward.z, towards.z, 1e-5f);
    // A window resized to 1024 x 768 changes only the aspect.
    QNL::setFrameView(view, eye, target, 1024, 768);
    EXPECT_FLOAT_EQ(view.aspect, 1024.0f / 768.0f);
    // A script camera may look from or at any point: one that is no number or lies far beyond
    // any land leaves the view where it was (the patches around it are found by integers).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        D3DXVECTOR3 from, to;
    } kept[] = {
        {"one point", eye, eye},
        {"an eye not a number", D3DXVECTOR3(nan, 20.0f, 30.0f), target},
        {"a target not a number", eye, D3DXVECTOR3(15.0f, nan, 40.0f)},
        {"a far eye", D3DXVECTOR3(1.0e20f, 20.0f, 30.0f), D3DXVECTOR3(1.0e20f, 0.0f, 40.0f)},
        {"a far target", eye, D3DXVECTOR3(15.0f, 0.0f, -3.0e9f)},
        {"at the limit", D3DXVECTOR3(10.0f, 16777216.0f, 30.0f), target},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.what);
        QNL::setFrameView(view, c.from, c.to, 1280, 720);
        EXPECT_EQ(view.getPosition(), eye);
        const D3DXVECTOR3 still = view.getViewDirection();
        EXPECT_NEAR(still.x, towards.x, 1e-5f);
        EXPECT_NEAR(still.z, towards.z, 1e-5f);
    }
    const D3DXVECTOR3 farButNear(16777000.0f, 20.0f, -16777000.0f);
    QNL::setFrameView(view, farButNear, farButNear + D3DXVECTOR3(0.0f, -1.0f, 100.0f), 1280, 720);
    EXPECT_EQ(view.getPosition(), farButNear) << "within the limit the view moves";
}

class TerrainClamp : public cameratest::CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        // Flat ground at 2 with a peak of 30 at (20, 20), one of 50 at (41, 40) and a hill of 30
        // over x 30..38, z 10..18.
        std::vector<float> heights(64 * 64, 2.0f);
        heights[20 * 64 + 20] = 30.0f;
        heights[40 * 64 + 41] = 50.0f;
        for (int z = 10; z <= 18; ++z)
            for (int x = 30; x <= 38; ++x)
                heights[static_cast<size_t>(z * 64 + x)] = 30.0f;
        testsupport::setLandHeights(64, heights);
    }
    void TearDown() override {
        CameraFixture::TearDown();
        QNL::GameMap::destroyInstance();
    }
};

TEST_F(TerrainClamp, theEyeStaysOneAboveTheFiveSamplesAroundIt) {
    const QNL::Landscape* land = QNL::GameMap::getInstance()->getLandscape();
    const struct {
        D3DXVECTOR3 eye;
        float y;
    } cases[] = {
        {{10.0f, 1.0f, 10.0f}, 3.0f},     // below the ground: one above it
        {{10.0f, 8.0f, 10.0f}, 8.0f},     // high enough: untouched
        {{20.0f, 5.0f, 20.0f}, 31.0f},    // on the peak
        {{21.0f, 5.0f, 21.0f}, 31.0f},    // the peak is a diagonal sample
        {{40.0f, 5.0f, 40.0f}, 5.0f},     // the peak at (x + 1, z) is no sample
        {{-50.0f, 0.5f, -50.0f}, 1.0f},   // off the map: ground 0, not -10
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(QNL::clampEyeToTerrain(c.eye, land).y, c.y) << c.eye.x << "," << c.eye.z;
    EXPECT_FLOAT_EQ(QNL::clampEyeToTerrain(D3DXVECTOR3(5.0f, -3.0f, 5.0f), nullptr).y, 1.0f);
}

TEST_F(TerrainClamp, onlyTheCityCamerasViewIsRaisedAndTheCameraKeepsItsOwnEye) {
    QNL::CameraBase* city = camera();
    city->posX = 34.0f;
    city->posZ = 14.0f;
    city->height = city->targetHeight = 2.0f;
    city->angleX = city->currentAngleX = 0.2f;
    city->dist = city->currCamDist = 10.0f;
    QNL::Camera view;
    QNL::CameraBase* updated = QNL::updateGameCamera(0, view);
    ASSERT_EQ(updated, city);
    const D3DXVECTOR3 own = city->getLookFrom();
    ASSERT_LT(own.y, 31.0f) << "the orbit's eye lies inside the peak";
    EXPECT_FLOAT_EQ(view.getPosition().y, 31.0f);
    EXPECT_FLOAT_EQ(view.getPosition().x, own.x);
    EXPECT_EQ(city->getLookFrom(), own) << "nothing written back";
    EXPECT_EQ(view.target, city->getLookTo());

    manager().cameraMode = QNL::CAMERA_SCRIPT_MODE;
    QNL::updateGameCamera(0, view);
    EXPECT_FLOAT_EQ(view.getPosition().y, own.y) << "the script camera is not clamped";
}

TEST(AmbientLoops, followTheSunHeightAndTheEyeHeightAboveTheGround) {
    const struct {
        float sunY, above;
        float birds, night;
    } cases[] = {
        {-0.5f, 0.0f, 0.0f, 0.8f}, {0.0f, 0.0f, 0.0f, 0.8f},  {0.1f, 0.0f, 0.4f, 0.4f},
        {0.2f, 0.0f, 0.8f, 0.0f},  {0.9f, -5.0f, 0.8f, 0.0f}, {0.1f, 25.0f, 0.2f, 0.2f},
        {0.9f, 50.0f, 0.0f, 0.0f}, {-1.0f, 80.0f, 0.0f, 0.0f},
        {0.9f, 40.0f - -10.0f, 0.0f, 0.0f}, // off the map the ground is -10: silent at 40
    };
    for (const auto& c : cases) {
        const QNL::AmbientVolumes v = QNL::ambientVolumes(c.sunY, c.above, 0.8f);
        EXPECT_NEAR(v.birds, c.birds, 1e-6f) << c.sunY << " " << c.above;
        EXPECT_NEAR(v.night, c.night, 1e-6f) << c.sunY << " " << c.above;
    }
}

TEST(FrameSun, theMapsDirectionAtUnitLengthOrNoneWhenItHasNone) {
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const struct {
        D3DXVECTOR3 map, sun;
    } cases[] = {
        {{0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{3.0f, -4.0f, 0.0f}, {0.6f, -0.8f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        // A script's direction too long for a float to square keeps its way.
        {{big, big, 0.0f}, {0.70710677f, 0.70710677f, 0.0f}},
        {{inf, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.0f, -inf, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {{std::nanf(""), 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        const D3DXVECTOR3 sun = QNL::frameSunDirection(c.map);
        EXPECT_NEAR(sun.x, c.sun.x, 1e-6f) << c.map.x << " " << c.map.y << " " << c.map.z;
        EXPECT_NEAR(sun.y, c.sun.y, 1e-6f) << c.map.x << " " << c.map.y << " " << c.map.z;
        EXPECT_NEAR(sun.z, c.sun.z, 1e-6f) << c.map.x << " " << c.map.y << " " << c.map.z;
    }
}

// The game's script state with the bindings and the shipped sky script, counting the calls.
class SunParamsScript : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::openLogFile();
        // The sun's colour reads the rainfall: no climate script here.
        GameTime::getInstance()->scriptWeather = true;
        machine = QNL::GameLuaMachine::getInstance();
        lua_State* L = machine->getMainState();
        tolua_ENGINE_open(L);
        tolua_BKM_open(L);
        std::ifstream in(std::string(BRK_SOURCE_DIR) + "/data/scripts/level/sky.lua");
        machine->doString(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        machine->doString("sunCalls = 0\n"
                          "local shipped = GameMap.updateSunParams\n"
                          "function GameMap:updateSunParams() sunCalls = sunCalls + 1; return shipped(self) end");
    }
    void TearDown() override {
        QNL::sunParams = QNL::SunParams{};
        QNL::GameMap::destroyInstance();
        QNL::GameLuaMachine::destroyInstance();
        GameTime::destroyInstance();
    }
    int calls() {
        lua_State* L = machine->getMainState();
        lua_getglobal(L, "sunCalls");
        const int n = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    }
    QNL::GameLuaMachine* machine = nullptr;
};

TEST_F(SunParamsScript, eachCallRunsTheMapScriptOnceAndSetsTheSunOfTheTimeOfDay) {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    GameTime* clock = GameTime::getInstance();
    clock->time = 2 * GameTime::dayMs + GameTime::dayMs / 5; // the sun's noon
    QNL::callUpdateSunParams();
    EXPECT_EQ(calls(), 1);
    const D3DXVECTOR3 noon = map->getSunDir();
    EXPECT_NEAR(std::sqrt(noon.x * noon.x + noon.y * noon.y + noon.z * noon.z), 1.0f, 1e-5f);
    EXPECT_GT(noon.y, 0.9f);
    // The shaders' sun direction is the way its light travels; the moon's points at the moon.
    EXPECT_FLOAT_EQ(QNL::sunParams.sunDir.y, -noon.y);
    EXPECT_FLOAT_EQ(QNL::sunParams.moonDir.y, -noon.y);

    clock->time = 2 * GameTime::dayMs + GameTime::dayMs * 7 / 10; // the middle of the night
    QNL::callUpdateSunParams();
    EXPECT_EQ(calls(), 2);
    EXPECT_LT(map->getSunDir().y, -0.9f);
    EXPECT_GT(QNL::sunParams.moonColor.z, 0.0f);
}

TEST(MinimapCopy, theJobsCopyKeepsTheViewOfItsFrame) {
    QNL::Camera view;
    QNL::setFrameView(view, D3DXVECTOR3(100.0f, 50.0f, 100.0f), D3DXVECTOR3(100.0f, 0.0f, 150.0f), 800, 600);
    auto city = std::make_unique<QNL::CameraCity>(nullptr);
    city->currCamDist = 30.0f;
    const QNL::MinimapCamera cityCopy = QNL::copyMinimapCamera(view, city.get(), false);
    const QNL::MinimapCamera firstPerson = QNL::copyMinimapCamera(view, city.get(), true);
    const QNL::MinimapView expected = QNL::minimapViewOf(cityCopy);
    // The frame moves the view and replaces the game camera; the copy keeps its frame's view.
    QNL::setFrameView(view, D3DXVECTOR3(0.0f, 10.0f, 0.0f), D3DXVECTOR3(5.0f, 0.0f, 5.0f), 800, 600);
    city.reset();
    const QNL::MinimapView kept = QNL::minimapViewOf(cityCopy);
    EXPECT_EQ(kept.eye, D3DXVECTOR3(100.0f, 50.0f, 100.0f));
    EXPECT_EQ(kept.left, expected.left);
    EXPECT_EQ(kept.right, expected.right);
    // The side points lie at the view length along the far plane's side edges.
    const auto depth = [&](const QNL::MinimapView& v, const QNL::MinimapCamera& c) {
        const D3DXVECTOR3 middle = (c.farCorners[0] + c.farCorners[2]) * 0.5f - c.eye;
        const D3DXVECTOR3 reached = v.left - v.eye;
        return std::sqrt(reached.x * reached.x + reached.y * reached.y + reached.z * reached.z) /
               std::sqrt(middle.x * middle.x + middle.y * middle.y + middle.z * middle.z) * c.farDistance;
    };
    EXPECT_NEAR(depth(kept, cityCopy), 30.0f, 1e-3f);
    EXPECT_NEAR(depth(QNL::minimapViewOf(firstPerson), firstPerson), 40.0f, 1e-3f) << "first person";
    EXPECT_LT(kept.left.x, kept.right.x) << "looking along +z, left is west";
}

} // namespace framestarttest
