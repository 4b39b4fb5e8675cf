// The mouse handlers: which of the GUI, the camera, the current tool and its controller hear
// each wheel, move and button event, under the mouse-hand rule, the click mask, the ignore
// flags and the game's state; and what initInput stores.
#include "GameInputTestSupport.h"

#include <engine/core/MathUtils.h>
#include <engine/gui/InputManager.h>

#include <plat/dinput.h>
#include <plat/testing/dinput.h>
#include <plat/testing/faults.h>

#include <cmath>

using inputtest::InputFixture;
using inputtest::takeCalls;
using Calls = std::vector<std::string>;

namespace {

// The eye of the city camera once it has settled on its target state.
D3DXVECTOR3 mouseTestSettledEye(QNL::CameraBase* camera) {
    camera->update(100000);
    return camera->getLookFrom();
}

D3DXVECTOR3 mouseTestOrbit(float angleX, float angleY, float dist, const D3DXVECTOR3& point) {
    return D3DXVECTOR3(point.x + std::cos(angleY) * std::sin(angleX) * dist,
                       point.y + std::cos(angleX) * dist,
                       point.z + std::sin(angleY) * std::sin(angleX) * dist);
}

void mouseTestExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& name) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << name;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << name;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << name;
}

} // namespace

class GameInputMouse : public InputFixture {};

TEST_F(GameInputMouse, InitInputStoresTheMouseHandlersAndTheFixedKeysAfterTheDevices) {
    QNL::InputManager* input = QNL::InputManager::getInstance();
    input->reset();
    input->pressedHandlers[30] = [] {};
    ASSERT_TRUE(QNL::initInput());
    EXPECT_EQ(input->mouseWheelHandler, &QNL::funcMouseScroll);
    EXPECT_EQ(input->mouseMoveHandler, &QNL::funcMouseMove);
    EXPECT_EQ(input->mouseDownHandler, &QNL::funcMouseDown);
    EXPECT_EQ(input->mouseUpHandler, &QNL::funcMouseUp);
    const struct {
        QNL::InputManager::KeyHandler (&table)[256];
        int key;
        QNL::InputManager::KeyHandler handler;
    } stored[] = {
        {input->heldHandlers, DIK_UP, QNL::btnPressedUp},
        {input->heldHandlers, DIK_DOWN, QNL::btnPressedDown},
        {input->releasedHandlers, DIK_UP, QNL::btnUp},
        {input->releasedHandlers, DIK_DOWN, QNL::btnUp},
        {input->pressedHandlers, DIK_ESCAPE, QNL::btnMenuDown},
        {input->pressedHandlers, DIK_RETURN, QNL::btnEnter},
        {input->pressedHandlers, DIK_NUMPADENTER, QNL::btnEnter},
    };
    int count = 0;
    for (const auto& entry : stored)
        EXPECT_EQ(entry.table[entry.key], entry.handler) << entry.key;
    for (int key = 0; key < 256; ++key)
        count += (input->heldHandlers[key] != nullptr) + (input->releasedHandlers[key] != nullptr) +
                 (input->pressedHandlers[key] != nullptr);
    EXPECT_EQ(count, 7); // the key tables were emptied before the handlers went in
    EXPECT_EQ(input->pressedHandlers[30], nullptr);
    input->release();

    // Devices that cannot be made: nothing is stored.
    input->reset();
    plat::testing::failNext("IDirectInput8::CreateDevice", static_cast<HRESULT>(0x80040001u), 1, 1);
    EXPECT_FALSE(QNL::initInput());
    EXPECT_EQ(input->mouseWheelHandler, nullptr);
    EXPECT_EQ(input->mouseMoveHandler, nullptr);
    EXPECT_EQ(input->pressedHandlers[DIK_ESCAPE], nullptr);
    EXPECT_EQ(plat::testing::input::liveObjects(), 0);
    plat::testing::clearFaults();
}

TEST_F(GameInputMouse, ButtonsReachTheGuiByTheMouseHandAndTheControllerByDeviceNumber) {
    const struct {
        bool rightHanded;
        int button;
        Calls down;
        Calls up;
    } cases[] = {
        {true,
         0,
         {"gui down Left", "tool gui down 0", "tool down 0 at 200,150"},
         {"gui up Left", "tool gui up 0", "tool up 0 at 200,150"}},
        {true,
         1,
         {"gui down Right", "tool gui down 1", "tool down 1 at 200,150"},
         {"gui up Right", "tool gui up 1", "tool up 1 at 200,150"}},
        {false,
         0,
         {"gui down Right", "tool gui down 1", "tool down 0 at 200,150"},
         {"gui up Right", "tool gui up 1", "tool up 0 at 200,150"}},
        {false,
         1,
         {"gui down Left", "tool gui down 0", "tool down 1 at 200,150"},
         {"gui up Left", "tool gui up 0", "tool up 1 at 200,150"}},
        // The middle and further buttons never reach the GUI.
        {true, 2, {"tool down 2 at 200,150"}, {"tool up 2 at 200,150"}},
        {false, 3, {"tool down 3 at 200,150"}, {"tool up 3 at 200,150"}},
    };
    useTool();
    moveGuiCursor(200, 150);
    for (const auto& c : cases) {
        const std::string name =
            std::to_string(c.button) + (c.rightHanded ? " right-handed" : " left-handed");
        QNL::mouseRightHanded = c.rightHanded;
        QNL::funcMouseDown(c.button);
        EXPECT_EQ(takeCalls(), c.down) << name;
        QNL::funcMouseUp(c.button);
        EXPECT_EQ(takeCalls(), c.up) << name;
    }
}

// The GUI's own multi-click rule (a second press soon after at one place is a double click,
// no press) would drop every other quick press of a drag or a placement in the world.
TEST_F(GameInputMouse, QuickPressesAtOnePlaceEachReachTheToolAsAPress) {
    CEGUI::GUIContext& context = guitest::context();
    const float timeout = context.getMouseButtonMultiClickTimeout();
    const CEGUI::Sizef tolerance = context.getMouseButtonMultiClickTolerance();
    context.setMouseButtonMultiClickTimeout(CEGUI::GUIContext::DefaultMouseButtonMultiClickTimeout);
    context.setMouseButtonMultiClickTolerance(CEGUI::GUIContext::DefaultMouseButtonMultiClickTolerance);
    useTool();
    moveGuiCursor(200, 150);
    for (int press = 0; press < 3; ++press) {
        QNL::funcMouseDown(0);
        EXPECT_EQ(takeCalls(), Calls({"gui down Left", "tool gui down 0", "tool down 0 at 200,150"})) << press;
        QNL::funcMouseUp(0);
        EXPECT_EQ(takeCalls(), Calls({"gui up Left", "tool gui up 0", "tool up 0 at 200,150"})) << press;
    }
    context.setMouseButtonMultiClickTimeout(timeout);
    context.setMouseButtonMultiClickTolerance(tolerance);
}

TEST_F(GameInputMouse, APressNeedsTheCursorInsideAndTheClickMaskButTheReleaseIsAlwaysDelivered) {
    useTool();
    moveGuiCursor(200, 150);

    // Outside the client area: nothing hears the press; the release reaches both.
    placeCursor(-5, 150);
    QNL::funcMouseDown(0);
    EXPECT_EQ(takeCalls(), Calls());
    QNL::funcMouseUp(0);
    EXPECT_EQ(takeCalls(), Calls({"gui up Left", "tool gui up 0", "tool up 0 at -5,150"}));

    // A mask that refuses the position (in GUI pixels): the same.
    placeCursor(200, 150);
    QNL::WindowManager* windows = QNL::WindowManager::getInstance();
    windows->maskIgnoreEnabled = true;
    windows->maskIgnoreTest = [](float x, float) { return x < 100.0f; };
    QNL::funcMouseDown(1);
    EXPECT_EQ(takeCalls(), Calls());
    QNL::funcMouseUp(1);
    EXPECT_EQ(takeCalls(),
              Calls({"gui up Right", "tool up 1 at 200,150"})); // the root's release is masked too
    placeCursor(50, 150);
    QNL::funcMouseDown(2);
    EXPECT_EQ(takeCalls(), Calls({"tool down 2 at 50,150"}));

    // No tool, or a tool without a controller: the GUI alone.
    windows->maskIgnoreEnabled = false;
    actions().clear();
    QNL::funcMouseDown(0);
    QNL::funcMouseUp(0);
    useTool(1, false, false);
    QNL::funcMouseDown(0);
    EXPECT_EQ(takeCalls(), Calls({"gui down Left", "gui up Left", "gui down Left"}));
    QNL::funcMouseUp(0);
    takeCalls();
}

TEST_F(GameInputMouse, MovesPlaceTheGuiCursorTurnTheCameraAndReachTheController) {
    useTool();
    placeCursor(320, 240);
    QNL::InputManager* input = QNL::InputManager::getInstance();
    // A diagonal movement comes as two axis events.
    input->mouseButtons[1] = 1;
    QNL::funcMouseMove(10, 0);
    QNL::funcMouseMove(0, -4);
    EXPECT_EQ(takeCalls(), Calls({"tool move at 320,240", "tool move at 320,240"}));
    const CEGUI::Vector2f cursor = guitest::context().getMouseCursor().getPosition();
    EXPECT_FLOAT_EQ(cursor.d_x, 320.0f);
    EXPECT_FLOAT_EQ(cursor.d_y, 240.0f);

    // The camera turned by both deltas (degrees at sensitivity 1): the eye follows.
    QNL::CameraBase* cam = camera();
    const float angleX = 0.7853982f + 4.0f * QNL::kPi / 180.0f;
    const float angleY = -10.0f * QNL::kPi / 180.0f;
    EXPECT_NEAR(cam->angleX, angleX, 1e-5f);
    EXPECT_NEAR(cam->angleY, angleY, 1e-5f);
    mouseTestExpectNear(mouseTestSettledEye(cam), mouseTestOrbit(angleX, angleY, 35.0f, cam->getLookTo()),
                        "eye");

    // With the view scaled up by the GUI scale, the GUI gets the cursor divided by it.
    GUI::Manager::getInstance()->resize(1500, 1000);
    GUI::Manager::getInstance()->setScale(1.5f);
    placeCursor(300, 150);
    QNL::funcMouseMove(1, 0);
    const CEGUI::Vector2f scaled = guitest::context().getMouseCursor().getPosition();
    EXPECT_FLOAT_EQ(scaled.d_x, 200.0f);
    EXPECT_FLOAT_EQ(scaled.d_y, 100.0f);
    GUI::Manager::getInstance()->setScale(1.0f);
    GUI::Manager::getInstance()->resize(800, 600);
}

TEST_F(GameInputMouse, TheCameraTurnsOnlyInItsModeWithTheSecondaryButtonOrInFirstPerson) {
    const struct {
        const char* name;
        uint32_t gameMode;
        int32_t cameraMode;
        int held; // device button held, -1 none
        bool rightHanded;
        uint32_t deactivation;
        uint32_t ignore;
        bool pickupVisible;
        bool turns;
        bool controllerHears;
    } cases[] = {
        {"city, secondary held", 0, QNL::CAMERA_CITY_MODE, 1, true, 0, 0, false, true, true},
        {"city, no button", 0, QNL::CAMERA_CITY_MODE, -1, true, 0, 0, false, false, true},
        {"city, primary held", 0, QNL::CAMERA_CITY_MODE, 0, true, 0, 0, false, false, true},
        {"left-handed: button 0 turns", 0, QNL::CAMERA_CITY_MODE, 0, false, 0, 0, false, true, true},
        {"left-handed: button 1 does not", 0, QNL::CAMERA_CITY_MODE, 1, false, 0, 0, false, false, true},
        {"city in background only", 0, QNL::CAMERA_CITY_MODE, 1, true, 16, 0, false, true, true},
        {"city deactivated", 0, QNL::CAMERA_CITY_MODE, 1, true, 1, 0, false, false, true},
        {"city, rotation ignored", 0, QNL::CAMERA_CITY_MODE, 1, true, 0, QNL::CAMERA_IGNORE_ROTATE, false,
         false, true},
        {"city, tool ignored", 0, QNL::CAMERA_CITY_MODE, 1, true, 0, QNL::CAMERA_IGNORE_ACTION, false, true,
         false},
        {"city mode, transition camera", 0, QNL::CAMERA_TO_CITY_MODE, 1, true, 0, 0, false, false, true},
        {"first person, no button", 1, QNL::CAMERA_CITIZEN_MODE, -1, true, 0, 0, false, true, true},
        {"first person, pickup window open", 1, QNL::CAMERA_CITIZEN_MODE, -1, true, 0, 0, true, false, true},
        {"first person, city camera mode", 1, QNL::CAMERA_CITY_MODE, 1, true, 0, 0, false, false, true},
        {"script mode", 2, QNL::CAMERA_CITY_MODE, 1, true, 0, 0, false, false, true},
    };
    CEGUI::Window* pickup = QNL::WindowManager::getInstance()->getFixedWindow("WindowInventoryPickup");
    ASSERT_NE(pickup, nullptr);
    QNL::Game& game = QNL::Game::instance();
    QNL::InputManager* input = QNL::InputManager::getInstance();
    useTool();
    placeCursor(50, 60);
    for (const auto& c : cases) {
        manager().reset();
        manager().cameraMode = c.cameraMode;
        manager().setCameraTransformIgnore(c.ignore);
        game.gameMode = c.gameMode;
        game.deactivateMask = c.deactivation;
        QNL::mouseRightHanded = c.rightHanded;
        std::memset(input->mouseButtons, 0, 8);
        if (c.held >= 0)
            input->mouseButtons[c.held] = 1;
        pickup->setVisible(c.pickupVisible);
        QNL::funcMouseMove(6, 0);
        EXPECT_NEAR(camera()->angleY, c.turns ? -6.0f * QNL::kPi / 180.0f : 0.0f, 1e-6f) << c.name;
        EXPECT_EQ(takeCalls(), c.controllerHears ? Calls({"tool move at 50,60"}) : Calls()) << c.name;
    }
    pickup->setVisible(false);
    game.deactivateMask = 0;
}

TEST_F(GameInputMouse, TheWheelZoomsTheCityCameraThroughTheGuiAndReachesTheTool) {
    const struct {
        const char* name;
        int delta;
        bool inside;
        uint32_t ignore;
        int32_t cameraMode;
        float dist;
        Calls calls;
    } cases[] = {
        {"notch in", 120, true, 0, QNL::CAMERA_CITY_MODE, 31.5f, {"gui wheel 3.000000", "tool wheel 120"}},
        {"notch out",
         -120,
         true,
         0,
         QNL::CAMERA_CITY_MODE,
         38.5f,
         {"gui wheel -3.000000", "tool wheel -120"}},
        {"outside the window", 120, false, 0, QNL::CAMERA_CITY_MODE, 35.0f, {"tool wheel 120"}},
        {"scroll ignored",
         120,
         true,
         QNL::CAMERA_IGNORE_SCROLL,
         QNL::CAMERA_CITY_MODE,
         35.0f,
         {"tool wheel 120"}},
        {"tool ignored",
         120,
         true,
         QNL::CAMERA_IGNORE_ACTION,
         QNL::CAMERA_CITY_MODE,
         31.5f,
         {"gui wheel 3.000000"}},
        {"not the city camera",
         120,
         true,
         0,
         QNL::CAMERA_TO_CITY_MODE,
         35.0f,
         {"gui wheel 3.000000", "tool wheel 120"}},
    };
    useTool();
    moveGuiCursor(400, 300);
    for (const auto& c : cases) {
        manager().reset();
        manager().cameraMode = c.cameraMode;
        manager().setCameraTransformIgnore(c.ignore);
        placeCursor(c.inside ? 400 : 900, 300);
        QNL::funcMouseScroll(c.delta);
        EXPECT_EQ(takeCalls(), c.calls) << c.name;
        QNL::CameraBase* cam = camera();
        EXPECT_NEAR(cam->dist, c.dist, 1e-4f) << c.name;
        if (c.cameraMode == QNL::CAMERA_CITY_MODE)
            mouseTestExpectNear(mouseTestSettledEye(cam),
                                mouseTestOrbit(cam->angleX, cam->angleY, c.dist, cam->getLookTo()), c.name);
    }
}
