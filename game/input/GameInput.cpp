#include "game/input/GameInput.h"

#include "game/actions/ActionManager.h"
#include "game/app/Brackenmoor.h"
#include "game/app/WndFunc.h"
#include "game/input/CameraManager.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>
#include <engine/gui/InputManager.h>
#include <engine/render/RenderView.h>

#include <plat/dinput.h>
#include <plat/win.h>

namespace QNL {

namespace {

// The wheel data of one notch.
constexpr float wheelNotch = 0.008333334f;

POINT clientCursor() {
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(mainWindow, &point);
    return point;
}

const Camera* viewCamera() {
    return renderView ? renderView->getCamera() : nullptr;
}

ActionController* currentController() {
    Action* tool = Game::instance().getActionManager().getAction();
    return tool ? tool->controller.get() : nullptr;
}

// The device button that plays the secondary (turning) role.
int secondaryButton() {
    return mouseRightHanded ? 1 : 0;
}

// The GUI button of device buttons 0 and 1; false for the others.
bool guiButton(int button, CEGUI::MouseButton& gui) {
    if (button != 0 && button != 1)
        return false;
    gui = button == secondaryButton() ? CEGUI::RightButton : CEGUI::LeftButton;
    return true;
}

bool isMouseTurningCamera() {
    Game& game = Game::instance();
    if (!game.isActive(true))
        return false;
    const CameraManager& cameras = game.getCameraManager();
    if (game.gameMode == GAME_MODE_CITIZEN) {
        const bool pickup =
            WindowManager::hasInstance() && WindowManager::getInstance()->isInventoryPickupVisible();
        return cameras.getCameraMode() == CAMERA_CITIZEN_MODE && !pickup;
    }
    if (game.gameMode == GAME_MODE_CITY)
        return cameras.getCameraMode() == CAMERA_CITY_MODE &&
               InputManager::getInstance()->mouseButtons[secondaryButton()] != 0;
    return false;
}

} // namespace

bool initInput() {
    InputManager* input = InputManager::getInstance();
    // init empties the key tables, so the handlers are stored after it.
    if (input->init(appInstance, mainWindow, 0) < 0)
        return false;
    input->mouseWheelHandler = funcMouseScroll;
    input->mouseMoveHandler = funcMouseMove;
    input->mouseDownHandler = funcMouseDown;
    input->mouseUpHandler = funcMouseUp;
    input->heldHandlers[DIK_UP] = btnPressedUp;
    input->heldHandlers[DIK_DOWN] = btnPressedDown;
    input->releasedHandlers[DIK_UP] = btnUp;
    input->releasedHandlers[DIK_DOWN] = btnUp;
    input->pressedHandlers[DIK_ESCAPE] = btnMenuDown;
    input->pressedHandlers[DIK_RETURN] = btnEnter;
    input->pressedHandlers[DIK_NUMPADENTER] = btnEnter;
    return true;
}

KeyHandlerFunction fixedPressedHandler(int key) {
    switch (key) {
    case DIK_ESCAPE:
        return btnMenuDown;
    case DIK_RETURN:
    case DIK_NUMPADENTER:
        return btnEnter;
    default:
        return nullptr;
    }
}

void funcMouseScroll(int delta) {
    guardedStep(QNL_HERE, "funcMouseScroll", [delta] {
        Game& game = Game::instance();
        const CameraManager& cameras = game.getCameraManager();
        if (!cameras.isCameraTransformIgnore(CAMERA_IGNORE_SCROLL) && isMouseOverWindow()) {
            int32_t lines = 0;
            UINT setting = 0;
            if (SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &setting, 0))
                lines = static_cast<int32_t>(setting);
            GUI::Manager::getInstance()->injectMouseWheel(static_cast<float>(lines * delta) * wheelNotch);
        }
        if (cameras.isCameraTransformIgnore(CAMERA_IGNORE_ACTION))
            return;
        if (Action* tool = game.getActionManager().getAction())
            tool->onWheel(delta);
    });
}

void funcMouseMove(int dx, int dy) {
    guardedStep(QNL_HERE, "funcMouseMove", [dx, dy] {
        const POINT cursor = clientCursor();
        GUI::Manager::getInstance()->injectMousePosition(static_cast<float>(cursor.x),
                                                         static_cast<float>(cursor.y));

        CameraManager& cameras = Game::instance().getCameraManager();
        if (isMouseTurningCamera() && !cameras.isCameraTransformIgnore(CAMERA_IGNORE_ROTATE)) {
            // The cameras apply the mouse sensitivity and the inversion themselves.
            if (CameraBase* camera = cameras.getCamera())
                camera->rotate(static_cast<float>(dx), static_cast<float>(dy));
        }
        if (cameras.isCameraTransformIgnore(CAMERA_IGNORE_ACTION))
            return;
        if (ActionController* controller = currentController())
            controller->onMouseMove(viewCamera(), cursor.x, cursor.y);
    });
}

void funcMouseDown(int button) {
    guardedStep(QNL_HERE, "funcMouseDown", [button] {
        if (!isMouseOverWindow())
            return;
        const POINT cursor = clientCursor();
        if (WindowManager::hasInstance() &&
            !WindowManager::getInstance()->isMouseClickValid(cursor.x, cursor.y))
            return;
        CEGUI::MouseButton gui = CEGUI::NoButton;
        if (guiButton(button, gui))
            GUI::Manager::getInstance()->injectMouseButton(true, gui);
        guardedStep(QNL_HERE, "funcMouseDown(Action)", [button, cursor] {
            if (ActionController* controller = currentController())
                controller->onRawMouseDown(viewCamera(), cursor.x, cursor.y, button);
        });
    });
}

void funcMouseUp(int button) {
    // A release is always delivered: also outside the window and where a press was refused.
    guardedStep(QNL_HERE, "funcMouseUp", [button] {
        CEGUI::MouseButton gui = CEGUI::NoButton;
        guardedStep(QNL_HERE, "funcMouseUp(btn1)", [button, &gui] {
            if (button == 1 && guiButton(button, gui))
                GUI::Manager::getInstance()->injectMouseButton(false, gui);
        });
        guardedStep(QNL_HERE, "funcMouseUp(btn0)", [button, &gui] {
            if (button == 0 && guiButton(button, gui))
                GUI::Manager::getInstance()->injectMouseButton(false, gui);
        });
        guardedStep(QNL_HERE, "funcMouseUp(action)", [button] {
            if (ActionController* controller = currentController()) {
                const POINT cursor = clientCursor();
                controller->onMouseUp(viewCamera(), cursor.x, cursor.y, button);
            }
        });
    });
}

} // namespace QNL
