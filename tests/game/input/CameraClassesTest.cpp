// The game cameras: turning, zooming, panning with the map clamp, easing toward the targets,
// the first-person view, the copy from a predecessor and the level-document attributes.
#include "CameraTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/citizens/Human.h>
#include <game/input/CameraAnimation.h>
#include <game/input/CameraCitizen.h>
#include <game/input/CameraCity.h>
#include <game/input/CameraScript.h>
#include <game/ui/WindowManager.h>

#include <engine/core/MathUtils.h>

#include <pugixml.hpp>

#include <cmath>
#include <limits>

using cameratest::CameraFixture;
using cameratest::setParam;

namespace {

constexpr float cameraClassesPi = 3.1415927f;
constexpr float cameraClassesDeg = cameraClassesPi / 180.0f;

} // namespace

class CameraClasses : public CameraFixture {};

TEST_F(CameraClasses, ResetGivesACityCameraWithTheDefaultState) {
    QNL::CameraBase* c = camera();
    ASSERT_NE(dynamic_cast<QNL::CameraCity*>(c), nullptr);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_CITY_MODE);
    EXPECT_EQ(c->getPos(), D3DXVECTOR3(0, 0, 0));
    EXPECT_FLOAT_EQ(c->angleX, 0.7853982f);
    EXPECT_FLOAT_EQ(c->currentAngleX, 0.7853982f);
    EXPECT_EQ(c->angleY, 0.0f);
    EXPECT_EQ(c->dist, 35.0f);
    EXPECT_EQ(c->currCamDist, 35.0f);
    EXPECT_EQ(c->targetHeight, 0.0f);
}

TEST_F(CameraClasses, CityRotationTurnsByDegreesAndKeepsAwayFromThePoles) {
    const struct {
        float sensitivity, dYaw, dPitch, angleY, angleX;
    } cases[] = {
        {1.0f, 90.0f, 0.0f, -90.0f * cameraClassesDeg, 0.7853982f},
        {1.0f, -30.0f, 10.0f, 30.0f * cameraClassesDeg, 0.7853982f - 10.0f * cameraClassesDeg},
        {0.5f, 20.0f, -20.0f, -10.0f * cameraClassesDeg, 0.7853982f + 10.0f * cameraClassesDeg},
        {1.0f, 0.0f, 45.0f, 0.0f, 0.1f},         // straight down is clamped
        {1.0f, 0.0f, -180.0f, 0.0f, 3.0415926f}, // straight up is clamped
    };
    for (const auto& c : cases) {
        manager().reset();
        QNL::mouseSensitivity = c.sensitivity;
        camera()->rotate(c.dYaw, c.dPitch);
        EXPECT_NEAR(camera()->angleY, c.angleY, 1e-5f) << c.dYaw << "," << c.dPitch;
        EXPECT_NEAR(camera()->angleX, c.angleX, 1e-5f) << c.dYaw << "," << c.dPitch;
        // Only the targets turn.
        EXPECT_FLOAT_EQ(camera()->currentAngleX, 0.7853982f);
    }
}

TEST_F(CameraClasses, CityZoomScalesTheDistanceWithinTheLimits) {
    const struct {
        float dist;
        bool in;
        float expected;
    } cases[] = {{35.0f, true, 31.5f}, {35.0f, false, 38.5f}, {10.5f, true, 10.0f}, {95.0f, false, 100.0f},
                 {5.0f, false, 10.0f}, {200.0f, true, 100.0f}};
    for (const auto& c : cases) {
        camera()->dist = c.dist;
        camera()->scaleDist(c.in);
        EXPECT_NEAR(camera()->dist, c.expected, 1e-4f) << c.dist << (c.in ? " in" : " out");
    }
}

TEST_F(CameraClasses, CityPanIsFasterFartherOut) {
    const auto followed = std::make_shared<QNL::Human>();
    QNL::Game::instance().workerFollow = followed;
    // A zero vector neither moves nor forgets the followed citizen.
    camera()->move(D3DXVECTOR3(0, 0, 0), 1000);
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(QNL::Game::instance().getWorkerFollow(), followed.get());

    const struct {
        float dist;
        D3DXVECTOR3 dir;
        uint64_t ms;
        float dx, dz;
    } cases[] = {
        {35.0f, {1, 0, 0}, 1000, 48.95f, 0.0f},      // 35^2 * 0.01 + 35 + 1.7
        {35.0f, {0, 5, -1}, 500, 0.0f, -24.475f},     // y is ignored
        {10.0f, {0.6f, 0, 0.8f}, 100, 0.762f, 1.016f}, // 1 + 10 + 1.7
    };
    for (const auto& c : cases) {
        manager().reset();
        QNL::Game::instance().workerFollow = followed;
        camera()->dist = c.dist;
        camera()->move(c.dir, c.ms);
        EXPECT_NEAR(camera()->posX, c.dx, 1e-3f);
        EXPECT_NEAR(camera()->posZ, c.dz, 1e-3f);
        EXPECT_EQ(QNL::Game::instance().getWorkerFollow(), nullptr);
    }
    // The speed parameter scales it.
    manager().reset();
    setParam("cameraSpeed", 2.0f);
    camera()->move(D3DXVECTOR3(1, 0, 0), 1000);
    EXPECT_NEAR(camera()->posX, 97.9f, 1e-3f);
}

TEST_F(CameraClasses, PanStaysOnTheMapAndAboveZero) {
    testsupport::setLandHeights(512, std::vector<float>(512 * 512, -5.0f));
    camera()->move(D3DXVECTOR3(1, 0, -1), 100000);
    EXPECT_FLOAT_EQ(camera()->posX, 510.9f);
    EXPECT_FLOAT_EQ(camera()->posZ, 1.0f);
    // -5 + 2 is below the ground floor of 0; the current height is kept while panning.
    EXPECT_EQ(camera()->targetHeight, 0.0f);

    testsupport::setLandHeights(512, std::vector<float>(512 * 512, 3.0f));
    camera()->height = 1.0f;
    camera()->move(D3DXVECTOR3(-1, 0, 0), 1000);
    EXPECT_FLOAT_EQ(camera()->targetHeight, 5.0f);
    EXPECT_FLOAT_EQ(camera()->height, 1.0f);
    // Placing by map point takes the height at once.
    camera()->setPos(-20.0f, 700.0f);
    EXPECT_FLOAT_EQ(camera()->posX, 1.0f);
    EXPECT_FLOAT_EQ(camera()->posZ, 510.9f);
    EXPECT_FLOAT_EQ(camera()->height, 5.0f);
}

// A mod's pan speed or height offset of no finite number keeps the point on the map at a height.
TEST_F(CameraClasses, PanSpeedAndHeightOffsetOfNoNumberKeepThePointOnTheMap) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* param;
        float value;
        float posX, targetHeight;
    } cases[] = {
        {"cameraSpeed", nan, 20.0f, 5.0f},
        {"cameraSpeed", inf, 20.0f, 5.0f},
        {"cameraSpeed", -inf, 20.0f, 5.0f},
        {"cameraHeightOffset", nan, 68.95f, 3.0f},
        {"cameraHeightOffset", inf, 68.95f, 3.0f},
    };
    testsupport::setLandHeights(512, std::vector<float>(512 * 512, 3.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.param << " " << c.value);
        setParam("cameraSpeed", 1.0f);
        setParam("cameraHeightOffset", 2.0f);
        manager().reset();
        camera()->setPos(20.0f, 30.0f);
        setParam(c.param, c.value);
        camera()->move(D3DXVECTOR3(1, 0, 0), 1000);
        EXPECT_NEAR(camera()->posX, c.posX, 1e-3f);
        EXPECT_FLOAT_EQ(camera()->posZ, 30.0f);
        EXPECT_FLOAT_EQ(camera()->targetHeight, c.targetHeight);
    }
}

TEST_F(CameraClasses, TerrainHeightIsBilinear) {
    // A map of 3 x 3 samples whose heights rise by 1 per cell in x and 10 in z.
    std::vector<float> heights;
    for (int z = 0; z <= 2; ++z)
        for (int x = 0; x <= 2; ++x)
            heights.push_back(static_cast<float>(x + 10 * z));
    testsupport::setLandHeights(3, heights);
    camera()->setPos(D3DXVECTOR2(0.5f, 0.25f));
    // Kept inside the map: the lower bound 1 wins.
    EXPECT_FLOAT_EQ(camera()->posX, 1.0f);
    EXPECT_FLOAT_EQ(QNL::GameMap::getInstance()->getTerrainHeight(1.5f, 0.5f), 6.5f);
    EXPECT_FLOAT_EQ(QNL::GameMap::getInstance()->getTerrainHeight(1.5f, 1.5f), 16.5f);
    // The last sample row and column are only far corners.
    EXPECT_EQ(QNL::GameMap::getInstance()->getTerrainHeight(2.0f, 2.0f), -10.0f);
    EXPECT_EQ(QNL::GameMap::getInstance()->getTerrainHeight(-0.5f, 1.0f), -10.0f);
}

TEST_F(CameraClasses, ExactPlacementAgainstFollowing) {
    testsupport::setLandHeights(512, std::vector<float>(512 * 512, 3.0f));
    camera()->setPos(D3DXVECTOR3(600.0f, 7.0f, -5.0f));
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(600.0f, 7.0f, -5.0f));
    EXPECT_EQ(camera()->targetHeight, 7.0f);

    camera()->follow(D3DXVECTOR3(50.0f, 17.0f, 60.0f));
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(50.0f, 7.0f, 60.0f));
    EXPECT_EQ(camera()->targetHeight, 17.0f);
    camera()->update(100);
    const float r = 1.0f - std::exp(-1.0f);
    EXPECT_NEAR(camera()->height, 7.0f + 10.0f * r, 1e-4f);
}

TEST_F(CameraClasses, CityUpdateEasesAndPlacesTheEyeOnTheOrbit) {
    QNL::CameraBase* c = camera();
    c->setPos(D3DXVECTOR3(10.0f, 2.0f, 20.0f));
    c->angleX = 1.5f;
    c->angleY = 1.0f;
    c->dist = 50.0f;
    c->update(100);
    const float r = 1.0f - std::exp(-1.0f);
    EXPECT_NEAR(c->currentAngleX, 0.7853982f + (1.5f - 0.7853982f) * r, 1e-5f);
    EXPECT_NEAR(c->currentAngleY, r, 1e-5f);
    EXPECT_NEAR(c->currCamDist, 35.0f + 15.0f * r, 1e-4f);
    const float ax = c->currentAngleX, ay = c->currentAngleY, d = c->currCamDist;
    const D3DXVECTOR3 eye = c->getLookFrom();
    EXPECT_NEAR(eye.x, 10.0f + std::cos(ay) * d * std::sin(ax), 1e-4f);
    EXPECT_NEAR(eye.y, 2.0f + std::cos(ax) * d, 1e-4f);
    EXPECT_NEAR(eye.z, 20.0f + std::sin(ay) * d * std::sin(ax), 1e-4f);
    EXPECT_EQ(c->getLookTo(), D3DXVECTOR3(10.0f, 2.0f, 20.0f));

    // A long frame settles exactly on the targets; the camera stays the same city camera.
    c->update(5000);
    EXPECT_EQ(c->currentAngleX, 1.5f);
    EXPECT_EQ(c->currentAngleY, 1.0f);
    EXPECT_EQ(c->currCamDist, 50.0f);
    EXPECT_EQ(camera(), c);
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_CITY_MODE);

    // Within 0.005 of the target the angle snaps.
    c->angleY = 1.004f;
    c->update(1);
    EXPECT_EQ(c->currentAngleY, 1.004f);
}

// A mod's easing coefficient below 0 or of no number moves nothing, also over a long frame,
// where the eye would run off to no point; a frame of no time moves nothing either.
TEST_F(CameraClasses, UpdatesWithBadCoefficientsOrNoTimeKeepTheCameraWhereItWas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float coefficient;
        uint32_t ms;
    } cases[] = {{-0.01f, 100}, {-0.01f, 4000000000u}, {nan, 100}, {0.01f, 0}, {-1e30f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coefficient << " " << c.ms);
        setParam("cameraHeightSpeedCoeficient", c.coefficient);
        setParam("cameraDistanceSpeedCoeficient", c.coefficient);
        setParam("cameraAngleSpeedCoeficient", c.coefficient);
        manager().reset();
        QNL::CameraCitizen citizen;
        for (QNL::CameraBase* cam : {camera(), static_cast<QNL::CameraBase*>(&citizen)}) {
            cam->setPos(D3DXVECTOR3(10.0f, 2.0f, 20.0f));
            cam->follow(D3DXVECTOR3(10.0f, 8.0f, 20.0f));
            cam->angleX = 1.5f;
            cam->angleY = 1.0f;
            cam->dist = 50.0f;
            cam->update(c.ms);
            EXPECT_FLOAT_EQ(cam->currentAngleX, 0.7853982f);
            EXPECT_FLOAT_EQ(cam->currentAngleY, 0.0f);
            EXPECT_FLOAT_EQ(cam->currCamDist, 35.0f);
            EXPECT_FLOAT_EQ(cam->height, 2.0f);
            const D3DXVECTOR3 from = cam->getLookFrom(), to = cam->getLookTo();
            EXPECT_TRUE(std::isfinite(from.x + from.y + from.z + to.x + to.y + to.z));
        }
    }
}

TEST_F(CameraClasses, FirstPersonRotationFollowsTheSettings) {
    const struct {
        bool charEnabled, inversion;
        float dYaw, dPitch, angleY, angleX;
    } cases[] = {
        {false, false, 10.0f, 10.0f, -10.0f, -10.0f}, // general sensitivity 1
        {true, false, 10.0f, 10.0f, -5.0f, -5.0f},    // first-person sensitivity 0.5
        {false, true, 10.0f, 10.0f, -10.0f, 10.0f},   // inverted pitch
        {false, false, 0.0f, 200.0f, 0.0f, -200.0f},  // no clamp here
    };
    for (const auto& c : cases) {
        QNL::mouseSensitivityCharEnabled = c.charEnabled;
        QNL::mouseInversion = c.inversion;
        QNL::CameraCitizen citizen;
        citizen.angleX = 0.0f;
        citizen.rotate(c.dYaw, c.dPitch);
        EXPECT_NEAR(citizen.angleY, c.angleY * cameraClassesDeg, 1e-5f);
        EXPECT_NEAR(citizen.angleX, c.angleX * cameraClassesDeg, 1e-5f);
    }
}

// One huge mouse motion (or a script's turn) leaves out whole circles of the azimuth, so that a
// turn of a degree still moves the camera afterwards; a sensitivity of no number, or a turn
// beyond any float, leaves the camera as it was.
TEST_F(CameraClasses, HugeTurnsKeepTheAngleFineAndTurnsOfNoNumberLeaveTheCamera) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        bool citizen;
        float sensitivity, dYaw, dPitch;
        bool turns;
    } cases[] = {
        {false, 1.0f, 1e9f, 0.0f, true},  {true, 1.0f, 1e9f, 0.0f, true},
        {false, 1.0f, -2e9f, 0.0f, true}, {true, 1.0f, 5.0f, 0.0f, true},
        {false, 2.0f, 3e38f, 0.0f, false}, {true, 2.0f, 0.0f, 3e38f, false},
        {false, nan, 10.0f, 10.0f, false}, {true, nan, 10.0f, 10.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.citizen ? "first person " : "city ") << c.sensitivity << " "
                                        << c.dYaw << "," << c.dPitch);
        manager().reset();
        QNL::mouseSensitivity = c.sensitivity;
        QNL::CameraCitizen citizen;
        QNL::CameraBase& cam = c.citizen ? static_cast<QNL::CameraBase&>(citizen) : *camera();
        const float angleX = cam.angleX, angleY = cam.angleY;
        cam.rotate(c.dYaw, c.dPitch);
        ASSERT_TRUE(std::isfinite(cam.angleY));
        ASSERT_TRUE(std::isfinite(cam.angleX));
        if (!c.turns) {
            EXPECT_EQ(cam.angleY, angleY);
            EXPECT_EQ(cam.angleX, angleX);
            continue;
        }
        EXPECT_LE(std::fabs(cam.angleY), 2.0f * cameraClassesPi);
        if (!std::isfinite(c.sensitivity))
            continue;
        const float before = cam.angleY;
        QNL::mouseSensitivity = 1.0f;
        cam.rotate(1.0f, 0.0f);
        EXPECT_NEAR(cam.angleY, before - cameraClassesDeg, 1e-5f) << "a degree still turns";
    }
}

TEST_F(CameraClasses, FirstPersonLooksOneUnitAway) {
    QNL::CameraCitizen citizen;
    citizen.setPos(D3DXVECTOR3(1.0f, 5.0f, 2.0f));
    citizen.angleX = citizen.currentAngleX = 1.5707964f;
    citizen.angleY = citizen.currentAngleY = 1.5707964f;
    citizen.update(16);
    EXPECT_EQ(citizen.getLookFrom(), D3DXVECTOR3(1.0f, 5.0f, 2.0f));
    const D3DXVECTOR3 to = citizen.getLookTo();
    EXPECT_NEAR(to.x, 1.0f, 1e-5f);
    EXPECT_NEAR(to.y, 5.0f, 1e-5f);
    EXPECT_NEAR(to.z, 3.0f, 1e-5f);
    // It eases without snapping.
    citizen.angleY = 1.5747964f;
    citizen.update(100);
    EXPECT_LT(citizen.currentAngleY, 1.5747964f);
    EXPECT_GT(citizen.currentAngleY, 1.5707964f);
}

TEST_F(CameraClasses, NewCameraStartsFromItsPredecessor) {
    QNL::CameraBase* c = camera();
    c->setPos(D3DXVECTOR3(4.0f, 6.0f, 8.0f));
    c->targetHeight = 9.0f;
    c->angleX = 1.0f;
    c->angleY = 2.0f;
    c->setCurrentAngleX(0.5f);
    c->setCurrentAngleY(0.25f);
    c->dist = 60.0f;
    c->currCamDist = 50.0f;
    for (int32_t mode : {QNL::CAMERA_CITIZEN_MODE, QNL::CAMERA_TO_CITY_MODE, QNL::CAMERA_SCRIPT_MODE,
                         QNL::CAMERA_CITY_MODE}) {
        manager().createCamera(mode);
        QNL::CameraBase* next = camera();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->getPos(), D3DXVECTOR3(4.0f, 6.0f, 8.0f)) << mode;
        EXPECT_EQ(next->targetHeight, 6.0f) << mode;
        EXPECT_EQ(next->angleX, 1.0f);
        EXPECT_EQ(next->angleY, 2.0f);
        EXPECT_EQ(next->currentAngleX, 0.5f);
        EXPECT_EQ(next->currentAngleY, 0.25f);
        EXPECT_EQ(next->dist, 50.0f) << mode;
        EXPECT_EQ(next->currCamDist, 50.0f) << mode;
    }
    // The live count follows the replacements; an unknown mode leaves no camera.
    const uint64_t live = QNL::CameraBase::liveCount.load();
    manager().createCamera(QNL::CAMERA_SCRIPT_MODE);
    EXPECT_EQ(QNL::CameraBase::liveCount.load(), live);
    manager().createCamera(5);
    EXPECT_EQ(camera(), nullptr);
    EXPECT_EQ(QNL::CameraBase::liveCount.load(), live - 1);
}

TEST_F(CameraClasses, ScriptAndTransitionCamerasIgnoreInput) {
    for (int32_t mode : {QNL::CAMERA_SCRIPT_MODE, QNL::CAMERA_TO_CITIZEN_MODE}) {
        manager().reset();
        manager().createCamera(mode);
        QNL::CameraBase* c = camera();
        c->scaleDist(true);
        c->rotate(30.0f, 30.0f);
        c->move(D3DXVECTOR3(1, 0, 1), 1000);
        EXPECT_EQ(c->dist, 35.0f) << mode;
        EXPECT_EQ(c->angleY, 0.0f) << mode;
        EXPECT_FLOAT_EQ(c->angleX, 0.7853982f) << mode;
        EXPECT_EQ(c->getPos(), D3DXVECTOR3(0, 0, 0)) << mode;
    }
    // The transition camera's start angles follow the current-angle setters.
    QNL::CameraAnimation animation;
    animation.setCurrentAngleX(0.3f);
    animation.setCurrentAngleY(0.6f);
    EXPECT_EQ(animation.startAngleX, 0.3f);
    EXPECT_EQ(animation.startAngleY, 0.6f);
    QNL::CameraScript script;
    script.lookAtPoint = D3DXVECTOR3(1, 2, 3);
    EXPECT_EQ(script.getLookTo(), D3DXVECTOR3(1, 2, 3));
}

TEST_F(CameraClasses, SavedAttributesRoundTrip) {
    QNL::CameraBase* c = camera();
    c->dist = 42.5f;
    c->currentAngleX = 0.9f;
    c->currentAngleY = 1.25f;
    c->angleX = 1.1f;
    c->angleY = -2.0f;
    c->posX = 120.5f;
    c->posZ = 64.25f;
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("camera");
    c->save(node);
    const char* names[] = {"cam_dist",       "camera_angle_x", "camera_angle_y", "camera_angle_x2",
                           "camera_angle_y2", "camera_pos_x",   "camera_pos_z"};
    pugi::xml_attribute attribute = node.first_attribute();
    for (const char* name : names) {
        ASSERT_TRUE(attribute);
        EXPECT_STREQ(attribute.name(), name);
        attribute = attribute.next_attribute();
    }

    manager().reset();
    camera()->load(node);
    EXPECT_EQ(camera()->dist, 42.5f);
    EXPECT_EQ(camera()->currCamDist, 42.5f);
    EXPECT_EQ(camera()->currentAngleX, 0.9f);
    EXPECT_EQ(camera()->currentAngleY, 1.25f);
    EXPECT_EQ(camera()->angleX, 1.1f);
    EXPECT_EQ(camera()->angleY, -2.0f);
    EXPECT_EQ(camera()->posX, 120.5f);
    EXPECT_EQ(camera()->posZ, 64.25f);
}

TEST_F(CameraClasses, LoadingOlderAndDamagedDocuments) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<a camera_angle_x='0.5' camera_pos_x='700' camera_pos_z='-3'/>"
                                "<b \xD1\x81" "am_dist='64' camera_angle_x2='0' cam_dist_other='1'/>"
                                "<c cam_dist='500' \xD1\x81" "am_dist='64'/>"));
    testsupport::setLandHeights(512, std::vector<float>(512 * 512, 3.0f));

    // No distance at all: raised to the minimum; angle X 0 clamped to 0.1, the current one kept.
    camera()->load(doc.child("a"));
    EXPECT_EQ(camera()->dist, 10.0f);
    EXPECT_EQ(camera()->currCamDist, 10.0f);
    EXPECT_FLOAT_EQ(camera()->angleX, 0.1f);
    EXPECT_EQ(camera()->currentAngleX, 0.5f);
    EXPECT_FLOAT_EQ(camera()->posX, 510.9f);
    EXPECT_FLOAT_EQ(camera()->posZ, 1.0f);
    EXPECT_FLOAT_EQ(camera()->height, 5.0f);

    // The key with a Cyrillic first letter.
    camera()->load(doc.child("b"));
    EXPECT_EQ(camera()->dist, 64.0f);
    // The proper key wins; no maximum applies.
    camera()->load(doc.child("c"));
    EXPECT_EQ(camera()->dist, 500.0f);
}

TEST_F(CameraClasses, MovesTellTheWindowsAndSettledCamerasDoNot) {
    setParam("popupCameraTimeout", 1500.0f);
    QNL::WindowManager* windows = QNL::WindowManager::getInstance();
    const auto told = [windows] {
        const bool moved = windows->cameraMoved && windows->popupCameraTimer == 1500u;
        windows->cameraMoved = false;
        windows->popupCameraTimer = 0;
        return moved;
    };
    camera()->move(D3DXVECTOR3(0, 0, 0), 100);
    EXPECT_FALSE(told()) << "zero pan";
    camera()->move(D3DXVECTOR3(1, 0, 0), 100);
    EXPECT_TRUE(told()) << "pan";
    camera()->follow(D3DXVECTOR3(1, 2, 3));
    EXPECT_TRUE(told()) << "follow";
    // Still rising toward the followed height by more than 0.05.
    camera()->update(1);
    EXPECT_TRUE(told()) << "converging";
    camera()->update(5000);
    told();
    camera()->update(16);
    EXPECT_FALSE(told()) << "settled";
    camera()->angleY = 1.0f;
    camera()->update(16);
    EXPECT_TRUE(told()) << "turning by more than 0.05";
    QNL::WindowManager::destroyInstance();
}
