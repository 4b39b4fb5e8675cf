// The per-frame camera input: held keys and the cursor at the screen border against the city
// camera's point, angle and distance, and first-person walking.
#include "CameraTestSupport.h"

#include <game/app/UserSettings.h>
#include <game/citizens/Human.h>
#include <game/config/LanguageManager.h>
#include <game/input/DoInput.h>

#include <engine/core/MathUtils.h>

#include <cstring>

using cameratest::CameraFixture;
using cameratest::config;
using cameratest::holdKey;
using cameratest::setParam;

namespace {

const D3DXVECTOR3 doInputRight(1.0f, 0.0f, 0.0f);
const D3DXVECTOR3 doInputForward(0.0f, 0.0f, 1.0f);
// Pan distance per millisecond of a city camera at distance 35 with speed 1.
constexpr float doInputSpeed = 0.04895f;

// An 800 x 600 screen with the cursor at (x, y).
QNL::EdgeScrollInput doInputCursor(float x, float y, bool overGui = false) {
    QNL::EdgeScrollInput in;
    in.mouseX = x;
    in.mouseY = y;
    in.right = 800.0f;
    in.bottom = 600.0f;
    in.overGui = overGui;
    return in;
}

} // namespace

TEST(EdgeScroll, BordersPullByTheirNearness) {
    const struct {
        float x, y, width;
        bool overGui;
        D3DXVECTOR3 dir;
        float factor;
    } cases[] = {
        {0.0f, 300.0f, 20.0f, false, {-0.95f, 0, 0}, 0.95f},     // on the left border: t counts as 1
        {10.0f, 300.0f, 20.0f, false, {-0.5f, 0, 0}, 0.5f},
        {20.0f, 300.0f, 20.0f, false, {0, 0, 0}, 0.0f},          // at the band's inner edge
        {400.0f, 300.0f, 20.0f, false, {0, 0, 0}, 0.0f},
        {795.0f, 300.0f, 20.0f, false, {0.75f, 0, 0}, 0.75f},    // right
        {400.0f, 2.0f, 20.0f, false, {0, 0, 0.9f}, 0.9f},        // top pulls forward
        {400.0f, 590.0f, 20.0f, false, {0, 0, -0.5f}, 0.5f},     // bottom pulls back
        {0.0f, 0.0f, 20.0f, false, {-0.95f, 0, 0.95f}, 0.95f},   // a corner adds both
        {5.0f, 0.0f, 20.0f, false, {-0.75f, 0, 0.95f}, 0.95f},   // the stronger pull wins
        {1.0f, 300.0f, 20.0f, true, {-0.95f, 0, 0}, 0.95f},      // over a window: outer tenth only
        {2.0f, 300.0f, 20.0f, true, {0, 0, 0}, 0.0f},
        {0.0f, 300.0f, 10.0f, true, {0, 0, 0}, 0.0f},            // never with a band of 10 or less
        {0.0f, 300.0f, 0.0f, false, {0, 0, 0}, 0.0f},            // no band
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 dir(0, 0, 0);
        float factor = 1.0f;
        QNL::addEdgeScroll(doInputCursor(c.x, c.y, c.overGui), c.width, doInputRight, doInputForward, dir, factor);
        EXPECT_NEAR(dir.x, c.dir.x, 1e-5f) << c.x << "," << c.y << " w " << c.width;
        EXPECT_NEAR(dir.z, c.dir.z, 1e-5f) << c.x << "," << c.y << " w " << c.width;
        EXPECT_NEAR(factor, c.factor, 1e-5f) << c.x << "," << c.y << " w " << c.width;
    }
}

class DoInput : public CameraFixture {};

TEST_F(DoInput, KeysAndBordersMoveTheCityCamera) {
    const float diagonal = 0.70710678f;
    const struct {
        const char* name;
        std::vector<int> keys;
        bool atBorder;
        float x, y;
        unsigned dt;
        float dx, dz;
    } cases[] = {
        {"W", {17}, false, 0, 0, 100, 0.0f, 100 * doInputSpeed},
        {"Down arrow", {208}, false, 0, 0, 100, 0.0f, -100 * doInputSpeed},
        {"A and Left", {30, 203}, false, 0, 0, 100, -100 * doInputSpeed, 0.0f},
        {"W and S cancel, no scrolling", {17, 31}, true, 0, 300, 100, 0.0f, 0.0f},
        {"W and D: one key's speed", {17, 32}, false, 0, 0, 100, 100 * doInputSpeed * diagonal,
         100 * doInputSpeed * diagonal},
        {"key beats border", {30}, true, 800, 300, 100, -100 * doInputSpeed, 0.0f},
        {"left border", {}, true, 0, 300, 100, -0.95f * 100 * doInputSpeed, 0.0f},
        {"slow frame while scrolling", {}, true, 0, 300, 800, -0.95f * 500 * doInputSpeed, 0.0f},
        {"slow frame with keys", {17}, true, 400, 300, 800, 0.0f, 800 * doInputSpeed},
        {"corner", {}, true, 0, 0, 100, -0.95f * 100 * doInputSpeed * diagonal,
         0.95f * 100 * doInputSpeed * diagonal},
        {"nothing", {}, false, 0, 0, 100, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        manager().reset();
        std::memset(QNL::InputManager::getInstance()->keys, 0, 256);
        for (int key : c.keys)
            holdKey(key);
        const QNL::EdgeScrollInput edge = doInputCursor(c.x, c.y);
        QNL::applyCameraInput(c.dt, doInputRight, doInputForward, c.atBorder ? &edge : nullptr);
        EXPECT_NEAR(camera()->posX, c.dx, 1e-3f) << c.name;
        EXPECT_NEAR(camera()->posZ, c.dz, 1e-3f) << c.name;
    }
}

TEST_F(DoInput, TurnKeysRotateByTheirSpeed) {
    const struct {
        std::vector<int> keys;
        uint32_t ignore;
        float angleY;
    } cases[] = {
        {{18}, 0, 90.0f},          // E: negative turn, the azimuth grows
        {{16}, 0, -90.0f},         // Q
        {{18, 16}, 0, 0.0f},       // both cancel
        {{18}, QNL::CAMERA_IGNORE_ROTATE, 0.0f},
        {{18}, QNL::CAMERA_IGNORE_MOVE, 90.0f},
    };
    for (const auto& c : cases) {
        manager().reset();
        manager().setCameraTransformIgnore(c.ignore);
        std::memset(QNL::InputManager::getInstance()->keys, 0, 256);
        for (int key : c.keys)
            holdKey(key);
        QNL::applyCameraInput(1000, doInputRight, doInputForward, nullptr);
        EXPECT_NEAR(camera()->angleY, c.angleY * QNL::kPi / 180.0f, 1e-5f) << c.keys.size() << " " << c.ignore;
    }
}

TEST_F(DoInput, KeypadZoomRepeatsEveryFrame) {
    holdKey(78);
    for (int frame = 0; frame < 10; ++frame)
        QNL::applyCameraInput(16, doInputRight, doInputForward, nullptr);
    EXPECT_NEAR(camera()->dist, 35.0f * std::pow(0.9f, 10.0f), 1e-3f);

    // Both keys: out, then in.
    holdKey(74);
    camera()->dist = 50.0f;
    QNL::applyCameraInput(16, doInputRight, doInputForward, nullptr);
    EXPECT_NEAR(camera()->dist, 50.0f * 1.1f * 0.9f, 1e-3f);

    manager().setCameraTransformIgnore(QNL::CAMERA_IGNORE_SCROLL);
    QNL::applyCameraInput(16, doInputRight, doInputForward, nullptr);
    EXPECT_NEAR(camera()->dist, 49.5f, 1e-3f);
}

// The options window names each keypad zoom key by what it does, in every shipped language.
TEST_F(DoInput, KeypadZoomKeysDoWhatTheirShippedLabelsSay) {
    config();
    const struct {
        int key;
        const wchar_t* label;
        bool closer;
    } keys[] = {{78, L"@hotkey_cam_dist_plus@", true}, {74, L"@hotkey_cam_dist_minus@", false}};
    const struct {
        const char* lang;
        const wchar_t* in;
        const wchar_t* out;
    } languages[] = {{"en", L"Zoom in", L"Zoom out"}, {"de", L"Hineinzoomen", L"Herauszoomen"}};
    for (const auto& k : keys) {
        std::memset(QNL::InputManager::getInstance()->keys, 0, sizeof QNL::InputManager::getInstance()->keys);
        holdKey(k.key);
        camera()->dist = 50.0f;
        QNL::applyCameraInput(16, doInputRight, doInputForward, nullptr);
        EXPECT_EQ(camera()->dist < 50.0f, k.closer) << k.key;
        for (const auto& language : languages) {
            QNL::UserSettings::clear();
            QNL::UserSettings::setValue("Lang", language.lang);
            QNL::LanguageManager texts;
            texts.init();
            EXPECT_EQ(texts.localize(k.label), k.closer ? language.in : language.out) << k.key << " " << language.lang;
        }
    }
    QNL::UserSettings::clear();
}

TEST_F(DoInput, IgnoredOrOtherModesDoNotPan) {
    holdKey(17);
    manager().setCameraTransformIgnore(QNL::CAMERA_IGNORE_MOVE);
    QNL::applyCameraInput(100, doInputRight, doInputForward, nullptr);
    EXPECT_EQ(camera()->posZ, 0.0f);

    // A transition camera in the city game mode: no pan, no turn.
    manager().reset();
    manager().cameraMode = QNL::CAMERA_TO_CITY_MODE;
    manager().createCamera(QNL::CAMERA_TO_CITY_MODE);
    holdKey(18);
    QNL::applyCameraInput(100, doInputRight, doInputForward, nullptr);
    EXPECT_EQ(camera()->posZ, 0.0f);
    EXPECT_EQ(camera()->angleY, 0.0f);
}

TEST_F(DoInput, FirstPersonWalksTheControlledCitizen) {
    const auto held = cameratest::makeCameraCitizen(100.0f, 100.0f, 0.0f, D3DXVECTOR2(1.0f, 0.0f));
    QNL::Human& citizen = *held;
    QNL::Game& game = QNL::Game::instance();
    game.setControlledCitizen(held);
    game.gameMode = QNL::GAME_MODE_CITIZEN;
    manager().cameraMode = QNL::CAMERA_CITIZEN_MODE;
    manager().createCamera(QNL::CAMERA_CITIZEN_MODE);
    // The game step's low 32 bits: 33 ms of walking.
    QNL::GameTime::getInstance()->frameStep = 0x100000021ull;
    const float reach = citizen.getSpeedWalk() * 0.033f;
    const D3DXVECTOR2 start(100.0f, 100.0f);

    const struct {
        std::vector<int> keys;
        D3DXVECTOR3 expected;
        const char* animation;
    } cases[] = {
        {{17}, {0, 0, 1}, "forward"},
        {{17, 42}, {0, 0, 4}, "forward"},                       // run
        {{17, 32}, {0.70710678f, 0, 0.70710678f}, "forward"},  // normalised
        {{}, {0, 0, 0}, "stay"},
        {{42, 30}, {-4, 0, 0}, "forward"},
    };
    for (const auto& c : cases) {
        std::memset(QNL::InputManager::getInstance()->keys, 0, 256);
        for (int key : c.keys)
            holdKey(key);
        citizen.teleportTo(start);
        const D3DXVECTOR2 facing = citizen.getDir();
        QNL::applyCameraInput(100, doInputRight, doInputForward, nullptr);
        const D3DXVECTOR2 at = citizen.getPos();
        EXPECT_NEAR(at.x, start.x + c.expected.x * reach, 2e-4f) << c.keys.size();
        EXPECT_NEAR(at.y, start.y + c.expected.z * reach, 2e-4f) << c.keys.size();
        EXPECT_EQ(citizen.getCurrentAnimationName(), c.animation);
        const float length = std::sqrt(c.expected.x * c.expected.x + c.expected.z * c.expected.z);
        const D3DXVECTOR2 facingNow = citizen.getDir();
        if (length > 0.0f) {
            EXPECT_NEAR(facingNow.x, c.expected.x / length, 1e-5f);
            EXPECT_NEAR(facingNow.y, c.expected.z / length, 1e-5f);
        } else {
            EXPECT_EQ(facingNow, facing); // standing keeps the facing
        }
    }
    // The camera itself does not pan.
    EXPECT_EQ(camera()->posZ, 0.0f);
    manager().setCameraTransformIgnore(QNL::CAMERA_IGNORE_MOVE);
    holdKey(17);
    citizen.teleportTo(start);
    citizen.playAnim("walk", true);
    QNL::applyCameraInput(100, doInputRight, doInputForward, nullptr);
    EXPECT_EQ(citizen.getPos(), start);
    EXPECT_EQ(citizen.getCurrentAnimationName(), "walk");
    // Without a citizen nothing walks and nothing fails.
    game.setControlledCitizen(nullptr);
    manager().resetCameraTransformIgnore();
    QNL::applyCameraInput(100, doInputRight, doInputForward, nullptr);
}

TEST_F(DoInput, NoCameraInputWithoutTheForegroundWindow) {
    holdKey(17);
    QNL::doInput(100);
    EXPECT_EQ(camera()->posZ, 0.0f);
}
