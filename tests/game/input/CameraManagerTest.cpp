// The camera manager: modes following the game mode, the timed transitions, the script
// camera's paths, the ignore flags and moving the camera to a map point.
#include "CameraTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/actions/Action.h>
#include <game/actions/ActionController.h>
#include <game/actions/ActionManager.h>
#include <game/citizens/Human.h>
#include <game/input/CameraAnimation.h>
#include <game/input/CameraCitizen.h>
#include <game/input/CameraCity.h>
#include <game/input/CameraScript.h>

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using cameratest::CameraFixture;
using cameratest::setParam;

class CameraModes : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        QNL::GameConfig::getInstance()->firstPersonCameraSettings["default"] = {};
        QNL::FirstPersonCameraSettings stay;
        stay.heightOffset = 1.5f;
        QNL::GameConfig::getInstance()->firstPersonCameraSettings["stay"] = stay;
    }

    static QNL::Game& game() { return QNL::Game::instance(); }
};

TEST_F(CameraModes, IgnoreFlagsAreReplacedWhole) {
    manager().setCameraTransformIgnore(QNL::CAMERA_IGNORE_SCROLL);
    manager().setCameraTransformIgnore(QNL::CAMERA_IGNORE_MOVE);
    EXPECT_FALSE(manager().isCameraTransformIgnore(QNL::CAMERA_IGNORE_SCROLL));
    EXPECT_TRUE(manager().isCameraTransformIgnore(QNL::CAMERA_IGNORE_MOVE));
    EXPECT_TRUE(manager().isCameraTransformIgnore(QNL::CAMERA_IGNORE_MOVE | QNL::CAMERA_IGNORE_ACTION));
    manager().resetCameraTransformIgnore();
    EXPECT_EQ(manager().ignoreFlags, 0u);
    manager().setCameraTransformIgnore(6);
    manager().reset();
    EXPECT_EQ(manager().ignoreFlags, 0u);
}

TEST_F(CameraModes, AMovedCameraTellsTheCurrentToolsController) {
    QNL::ActionManager& actions = game().getActionManager();
    actions.action = std::make_unique<QNL::Action>(1);
    actions.action->controller = std::make_unique<QNL::ActionController>();
    int told = 0;
    actions.action->controller->onCameraMoved = [&told] { ++told; };
    actions.action->controller->changed = false;
    manager().moveCameraTo(D3DXVECTOR2(40.0f, 50.0f));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(actions.action->controller->changed); // the preview is made again
    camera()->setPos(D3DXVECTOR3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(told, 2);
    // A zero move is no move.
    camera()->move(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 100);
    EXPECT_EQ(told, 2);
    // A tool without a controller, or no tool, is passed over.
    actions.action->controller.reset();
    camera()->setPos(D3DXVECTOR3(11.0f, 0.0f, 20.0f));
    actions.action.reset();
    camera()->setPos(D3DXVECTOR3(12.0f, 0.0f, 20.0f));
    EXPECT_EQ(told, 2);
}

TEST_F(CameraModes, ToFirstPersonAndBackWithACitizen) {
    const auto held = cameratest::makeCameraCitizen(100.0f, 200.0f, 4.0f, D3DXVECTOR2(0.0f, 1.0f));
    QNL::Human& citizen = *held;
    citizen.playAnim("forward", true);
    game().setControlledCitizen(held);
    camera()->setPos(D3DXVECTOR3(10.0f, 0.0f, 20.0f));

    game().setGameMode(QNL::GAME_MODE_CITIZEN);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_TO_CITIZEN_MODE);
    auto* flying = dynamic_cast<QNL::CameraAnimation*>(camera());
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(flying->dist, 0.0f);
    EXPECT_FLOAT_EQ(flying->angleX, 1.57f);
    EXPECT_FLOAT_EQ(flying->angleY, QNL::vectorAngle(0.0f, -1.0f)); // behind the citizen

    // Half-way: the distance is linear, the angle quadratic, the point arrives at 90%.
    flying->update(500);
    EXPECT_EQ(citizen.getCurrentAnimationName(), "stay"); // stands still: the head row of "stay"
    EXPECT_EQ(citizen.getPos(), D3DXVECTOR2(100.0f, 200.0f));
    EXPECT_NEAR(flying->currCamDist, 17.5f, 1e-4f);
    EXPECT_NEAR(flying->currentAngleX, 0.7853982f + (1.57f - 0.7853982f) * 0.25f, 1e-5f);
    const float tp = 500.0f * 1.1111112f / 1000.0f;
    EXPECT_NEAR(flying->posX, 10.0f + 90.0f * tp, 1e-3f);
    EXPECT_NEAR(flying->posZ, 20.0f + 180.0f * tp, 1e-3f);
    // The skeleton has no head bone: the head point is the citizen's ground position and height.
    EXPECT_NEAR(flying->height, 4.0f * tp, 1e-4f);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_TO_CITIZEN_MODE);

    // The end hands over to a first-person camera looking the way the citizen faces.
    flying->update(500);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_CITIZEN_MODE);
    auto* firstPerson = dynamic_cast<QNL::CameraCitizen*>(camera());
    ASSERT_NE(firstPerson, nullptr);
    EXPECT_FLOAT_EQ(firstPerson->angleY, QNL::vectorAngle(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(firstPerson->currentAngleY, QNL::vectorAngle(0.0f, 1.0f));
    EXPECT_EQ(firstPerson->getPos(), D3DXVECTOR3(100.0f, 4.0f, 200.0f));

    // Citizen mode again: only a fresh first-person camera.
    game().setGameMode(QNL::GAME_MODE_CITIZEN);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_CITIZEN_MODE);
    EXPECT_NE(dynamic_cast<QNL::CameraCitizen*>(camera()), nullptr);

    // Back to the city: half-way zoom, 45 degrees, the azimuth already at its end.
    citizen.setDir(D3DXVECTOR2(1.0f, 0.0f));
    game().setGameMode(QNL::GAME_MODE_CITY);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_TO_CITY_MODE);
    auto* back = dynamic_cast<QNL::CameraAnimation*>(camera());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->dist, 55.0f);
    EXPECT_FLOAT_EQ(back->angleX, 0.7853982f);
    const float behind = QNL::vectorAngle(-1.0f, -0.0f);
    EXPECT_EQ(back->angleY, behind);
    EXPECT_EQ(back->currentAngleY, behind);
    EXPECT_EQ(back->startAngleY, behind);
    back->update(1000); // the way back takes 2000 ms
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_TO_CITY_MODE);
    back->update(1000);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_CITY_MODE);
    auto* city = dynamic_cast<QNL::CameraCity*>(camera());
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->currCamDist, 55.0f);
}

// A mod's distance limits that give no distance: the flight back to the city keeps the
// distance it has, and the city camera it hands over to stands at a point.
TEST_F(CameraModes, DistanceLimitsOfNoDistanceKeepTheDistanceOfTheFlightBack) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float low, high;
    } cases[] = {{nan, 100.0f}, {10.0f, inf}, {-inf, inf}, {-30.0f, -10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
        ASSERT_TRUE(QNL::openLogFile());
        manager().reset();
        game().setGameMode(QNL::GAME_MODE_CITIZEN);
        camera()->dist = camera()->currCamDist = 40.0f;
        setParam("cameraDistanceMin", c.low);
        setParam("cameraDistanceMax", c.high);
        game().setGameMode(QNL::GAME_MODE_CITY);
        ASSERT_EQ(manager().getCameraMode(), QNL::CAMERA_TO_CITY_MODE);
        EXPECT_EQ(camera()->dist, 40.0f);
        EXPECT_TRUE(testsupport::logContains("Error! CameraManager::switchCamera: the distance limits give no "
                                             "distance, the camera keeps its distance"));
        camera()->update(1000);
        camera()->update(1000);
        ASSERT_EQ(manager().getCameraMode(), QNL::CAMERA_CITY_MODE);
        camera()->update(16);
        const D3DXVECTOR3 eye = camera()->viewPoint;
        EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
        EXPECT_EQ(camera()->currCamDist, 40.0f);
        game().setGameMode(QNL::GAME_MODE_CITY);
    }
    setParam("cameraDistanceMin", 10.0f);
    setParam("cameraDistanceMax", 100.0f);
}

TEST_F(CameraModes, TransitionWithoutCitizenOrDuration) {
    camera()->angleY = 0.7f;
    setParam("cameraTimeToCitizenView", 0.0f);
    game().setGameMode(QNL::GAME_MODE_CITIZEN);
    EXPECT_EQ(camera()->angleY, 0.7f); // no citizen: the copied azimuth
    EXPECT_FLOAT_EQ(camera()->angleX, 0.7853982f);
    // A zero duration ends at the first update, even of 0 ms.
    camera()->update(0);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_CITIZEN_MODE);
    EXPECT_NE(dynamic_cast<QNL::CameraCitizen*>(camera()), nullptr);
    // finishTransition outside the transitions does nothing.
    QNL::CameraBase* current = camera();
    manager().finishTransition();
    EXPECT_EQ(camera(), current);
}

TEST_F(CameraModes, ScriptModeKeepsTheViewAndLeavesAtItsLookAtPoint) {
    QNL::CameraBase* c = camera();
    c->angleX = 1.0f;
    c->angleY = 2.0f;
    c->setCurrentAngleX(0.5f);
    c->setCurrentAngleY(0.3f);
    c->dist = 40.0f;
    c->currCamDist = 30.0f;
    game().setGameMode(QNL::GAME_MODE_SCRIPT);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_SCRIPT_MODE);
    auto* script = dynamic_cast<QNL::CameraScript*>(camera());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->angleX, 1.0f);
    EXPECT_EQ(script->angleY, 2.0f);
    EXPECT_EQ(script->currentAngleX, 0.5f);
    EXPECT_EQ(script->currentAngleY, 2.0f); // the target azimuth
    EXPECT_EQ(script->dist, 40.0f);
    EXPECT_EQ(script->currCamDist, 40.0f);

    script->lookAtPoint = D3DXVECTOR3(3.0f, 4.0f, 5.0f);
    game().setGameMode(QNL::GAME_MODE_CITY);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_CITY_MODE); // at once
    auto* city = dynamic_cast<QNL::CameraCity*>(camera());
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->getPos(), D3DXVECTOR3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(city->targetHeight, 4.0f);
}

// A script that looked off the map or above the land leaves the city camera's point on the map,
// its height easing down to the land from where the script looked.
TEST_F(CameraModes, LeavingTheScriptModeKeepsTheCityCameraOnTheMap) {
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, 3.0f));
    const struct {
        D3DXVECTOR3 lookAt;
        float x, z;
    } cases[] = {
        {D3DXVECTOR3(-20.0f, 40.0f, 500.0f), 1.0f, 62.9f},
        {D3DXVECTOR3(30.0f, -8.0f, 20.0f), 30.0f, 20.0f},
    };
    for (const auto& c : cases) {
        game().setGameMode(QNL::GAME_MODE_SCRIPT);
        dynamic_cast<QNL::CameraScript&>(*camera()).lookAtPoint = c.lookAt;
        game().setGameMode(QNL::GAME_MODE_CITY);
        ASSERT_NE(dynamic_cast<QNL::CameraCity*>(camera()), nullptr);
        EXPECT_FLOAT_EQ(camera()->posX, c.x) << c.lookAt.x;
        EXPECT_FLOAT_EQ(camera()->posZ, c.z) << c.lookAt.x;
        EXPECT_FLOAT_EQ(camera()->height, c.lookAt.y) << c.lookAt.x;
        EXPECT_FLOAT_EQ(camera()->targetHeight, 5.0f) << c.lookAt.x; // land 3, offset 2
        for (int frame = 0; frame < 100; ++frame)
            camera()->update(100);
        EXPECT_NEAR(camera()->getLookTo().y, 5.0f, 0.05f) << c.lookAt.x;
    }
}

TEST_F(CameraModes, AnimationPlaysBothPathsAndReturnsToTheCity) {
    manager().animationClear();
    manager().animationAddPoint(0.0f, 0, 0, 0, 0, 0, 0);
    manager().animationAddPoint(1000.0f, 10, 2, 0, 0, 0, 0);
    manager().animationAddViewPoint(0.0f, 0, 0, 50, 0, 0, 0);
    manager().animationAddViewPoint(2000.9f, 40, 0, 50, 0, 0, 0); // time truncated to 2000
    ASSERT_EQ(manager().positionPath.size(), 2u);
    EXPECT_EQ(manager().viewPointPath[1].time, 2000u);
    manager().animationPrepare();
    EXPECT_EQ(manager().animationEndTime, 2000u);

    manager().animationStart();
    EXPECT_EQ(game().gameMode, QNL::GAME_MODE_SCRIPT);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_SCRIPT_MODE);

    manager().animationUpdate(500);
    EXPECT_EQ(manager().animationTime, 500u);
    EXPECT_TRUE(manager().animationMoved);
    EXPECT_NEAR(camera()->posX, 5.0f, 2e-3f);
    EXPECT_NEAR(camera()->height, 1.0f, 1e-3f);
    EXPECT_NEAR(camera()->getLookTo().x, 10.0f, 2e-3f);

    // Past the position path's end: its last knot.
    manager().animationUpdate(1000);
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(10, 2, 0));
    EXPECT_NEAR(camera()->getLookTo().x, 30.0f, 2e-3f);

    // The end time is not overshot; the game goes back to the city at the last look-at point.
    manager().animationUpdate(5000);
    EXPECT_EQ(manager().animationTime, 2000u);
    EXPECT_EQ(game().gameMode, QNL::GAME_MODE_CITY);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_CITY_MODE);
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(40, 0, 50));

    // Outside the script mode the playback does nothing.
    manager().animationTime = 0;
    manager().animationUpdate(100);
    EXPECT_EQ(manager().animationTime, 0u);
}

// A script's time that is no time in milliseconds: a defined knot and a line in the log, where the
// plain conversion was undefined (a negative time kept the game in the script mode for weeks).
TEST_F(CameraModes, KnotTimesOutsideTheMillisecondRangeAreClampedAndLogged) {
    ASSERT_TRUE(QNL::openLogFile());
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float time;
        uint32_t knot;
        const char* logged;
    } cases[] = {
        {-1.0f, 0u, "camera path time -1 is not a time, taken as 0"},
        {std::numeric_limits<float>::quiet_NaN(), 0u, "camera path time nan is not a time, taken as 0"},
        {-inf, 0u, "camera path time -inf is not a time, taken as 0"},
        {inf, 4294967040u, "camera path time inf is too large, taken as 4.29497e+09"},
        {1e12f, 4294967040u, "camera path time 1e+12 is too large, taken as 4.29497e+09"},
        {4294967040.0f, 4294967040u, nullptr},
        {0.0f, 0u, nullptr},
        {2.9f, 2u, nullptr},
    };
    for (const auto& c : cases) {
        manager().animationClear();
        manager().animationAddPoint(c.time, 0, 0, 0, 0, 0, 0);
        manager().animationAddViewPoint(c.time, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(manager().positionPath[0].time, c.knot) << c.time;
        EXPECT_EQ(manager().viewPointPath[0].time, c.knot) << c.time;
        manager().animationPrepare();
        EXPECT_EQ(manager().animationEndTime, c.knot) << c.time;
        if (c.logged)
            EXPECT_TRUE(testsupport::logHas(c.logged)) << c.logged;
    }
    EXPECT_FALSE(testsupport::logContains("camera path time 2.9"));
}

// A script's knot with a point of no finite number is logged and left out: the playback would put
// the camera at no point, and the city camera after it would stay there for good.
TEST_F(CameraModes, KnotsOfNoFiniteNumberAreLeftOutAndLogged) {
    ASSERT_TRUE(QNL::openLogFile());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        bool viewPoint;
        float x, tx;
    } cases[] = {
        // the point, a tangent, a control point beyond the float range
        {false, nan, 0.0f},   {true, nan, 0.0f},     {false, 1.0f, inf},
        {true, 1.0f, -inf},   {false, 3e38f, 3e38f}, {true, -3e38f, 3e38f},
    };
    std::ptrdiff_t logged[2] = {0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.viewPoint ? "view point " : "point ") << c.x << " " << c.tx);
        manager().animationClear();
        manager().animationAddPoint(0.0f, 0, 0, 0, 0, 0, 0);
        manager().animationAddPoint(1000.0f, 10, 2, 0, 0, 0, 0);
        manager().animationAddViewPoint(0.0f, 0, 0, 50, 0, 0, 0);
        manager().animationAddViewPoint(1000.0f, 40, 0, 50, 0, 0, 0);
        if (c.viewPoint)
            manager().animationAddViewPoint(2000.0f, c.x, 0, 50, c.tx, 0, 0);
        else
            manager().animationAddPoint(2000.0f, c.x, 0, 50, c.tx, 0, 0);
        EXPECT_EQ(manager().positionPath.size(), 2u);
        EXPECT_EQ(manager().viewPointPath.size(), 2u);
        const std::string line = std::string("Error! CameraManager::") +
                                 (c.viewPoint ? "animationAddViewPoint" : "animationAddPoint") +
                                 ": a value that is no finite number, the knot is left out";
        const std::vector<std::string> messages = testsupport::logMessages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), line), logged[c.viewPoint] + 1);
        logged[c.viewPoint] = std::count(messages.begin(), messages.end(), line);
        manager().animationPrepare();
        manager().animationStart();
        manager().animationUpdate(5000);
        ASSERT_EQ(manager().getCameraMode(), QNL::CAMERA_CITY_MODE);
        EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(40, 0, 50));
    }
}

TEST_F(CameraModes, AnimationWithoutPrepareDoesNothing) {
    manager().animationAddPoint(100.0f, 1, 1, 1, 0, 0, 0);
    manager().animationPrepare();
    manager().animationClear();
    EXPECT_EQ(manager().animationEndTime, 0u);
    EXPECT_TRUE(manager().positionPath.empty());
    manager().animationAddPoint(100.0f, 1, 1, 1, 0, 0, 0);
    manager().animationStart();
    manager().animationUpdate(50);
    EXPECT_EQ(manager().animationTime, 0u);
    EXPECT_FALSE(manager().animationMoved);
    EXPECT_EQ(game().gameMode, QNL::GAME_MODE_SCRIPT);

    // One knot keeps the camera there for the whole animation.
    manager().animationPrepare();
    manager().animationUpdate(50);
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(game().gameMode, QNL::GAME_MODE_SCRIPT);
    manager().animationUpdate(50);
    EXPECT_EQ(game().gameMode, QNL::GAME_MODE_CITY);
}

TEST_F(CameraModes, MoveCameraToStopsFollowing) {
    const auto followed = std::make_shared<QNL::Human>();
    game().workerFollow = followed;
    testsupport::setLandHeights(512, std::vector<float>(512 * 512, 1.0f));
    manager().moveCameraTo(D3DXVECTOR2(600.0f, 30.0f));
    EXPECT_FLOAT_EQ(camera()->posX, 510.9f);
    EXPECT_FLOAT_EQ(camera()->posZ, 30.0f);
    EXPECT_FLOAT_EQ(camera()->height, 3.0f);
    EXPECT_EQ(game().getWorkerFollow(), nullptr);
}
