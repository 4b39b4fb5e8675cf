#include "game/input/DoInput.h"

#include "game/app/Brackenmoor.h"
#include "game/app/WndFunc.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/ui/HotkeyTable.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <plat/win.h>

#include <CEGUI/GUIContext.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/Window.h>

#include <algorithm>
#include <cmath>

namespace QNL {

namespace {

bool hotkeyHeld(size_t entry) {
    const std::vector<Hotkey>& keys = HotkeyTable::getInstance()->current;
    return entry < keys.size() && keys[entry].isPressed();
}

// Either entry of a pair; the second is tested only when the first is not held.
bool hotkeyPairHeld(size_t first, size_t second) { return hotkeyHeld(first) || hotkeyHeld(second); }

D3DXVECTOR3 normalised(const D3DXVECTOR3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

float pull(float distance, float width) { return 1.0f - std::min(std::max(distance, 1.0f) / width, 1.0f); }

// Puts the system cursor in the middle of the main window.
void centreSystemCursor() {
    RECT rect{};
    if (!mainWindow || !GetWindowRect(mainWindow, &rect))
        return;
    SetCursorPos(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
}

// The cursor and the root window's rectangle; false when the GUI cannot give them.
bool readEdgeScrollInput(EdgeScrollInput& in) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    if (!gui->getRenderer() || (!(renderView && renderView->isFullscreen()) && !isMouseOverWindow()))
        return false;
    CEGUI::Window* root = gui->getRootWindow();
    CEGUI::GUIContext* context = gui->getGuiContext();
    if (!root || !context)
        return false;
    const CEGUI::Vector2f cursor = context->getMouseCursor().getPosition();
    in.mouseX = cursor.d_x;
    in.mouseY = cursor.d_y;
    const CEGUI::URect& area = root->getArea();
    in.left = area.d_min.d_x.d_offset;
    in.top = area.d_min.d_y.d_offset;
    in.right = in.left + (area.d_max.d_x.d_offset - area.d_min.d_x.d_offset);
    in.bottom = in.top + (area.d_max.d_y.d_offset - area.d_min.d_y.d_offset);
    in.overGui = context->getWindowContainingMouse() != root;
    return true;
}

} // namespace

void addEdgeScroll(const EdgeScrollInput& in, float width, const D3DXVECTOR3& right, const D3DXVECTOR3& forward,
                   D3DXVECTOR3& dir, float& factor) {
    factor = 0.0f;
    const auto apply = [&](bool near, float distance, const D3DXVECTOR3& change) {
        if (!near)
            return;
        const float k = pull(distance, width);
        if (in.overGui && !(k > 0.9f))
            return;
        dir += change * k;
        factor = std::max(factor, k);
    };
    apply(in.left >= in.mouseX - width, in.mouseX - in.left, -right);
    apply(in.mouseX + width >= in.right, in.right - in.mouseX, right);
    apply(in.top >= in.mouseY - width, in.mouseY - in.top, forward);
    apply(in.mouseY + width >= in.bottom, in.bottom - in.mouseY, -forward);
}

void applyCameraInput(unsigned dt, const D3DXVECTOR3& right, const D3DXVECTOR3& forward, const EdgeScrollInput* edge) {
    Game& game = Game::instance();
    CameraManager& manager = game.getCameraManager();
    CameraBase* camera = manager.getCamera();
    const int32_t cameraMode = manager.getCameraMode();
    const GameParams& params = GameConfig::getInstance()->params;

    D3DXVECTOR3 dir(0.0f, 0.0f, 0.0f);
    bool moved = false;
    if (hotkeyPairHeld(3, 4)) {
        dir -= right;
        moved = true;
    }
    if (hotkeyPairHeld(5, 6)) {
        dir += right;
        moved = true;
    }
    if (hotkeyPairHeld(7, 8)) {
        dir += forward;
        moved = true;
    }
    if (hotkeyPairHeld(9, 10)) {
        dir -= forward;
        moved = true;
    }
    float factor = 1.0f;

    if (game.gameMode == GAME_MODE_CITY && cameraMode == CAMERA_CITY_MODE && camera) {
        const float speed = params.getFloat("cameraBtnRotateSpeed");
        float turn = 0.0f;
        if (hotkeyHeld(11))
            turn = static_cast<float>(dt) * speed * -0.001f;
        if (hotkeyHeld(12))
            turn = turn + static_cast<float>(dt) * speed * 0.001f;
        if (!manager.isCameraTransformIgnore(CAMERA_IGNORE_ROTATE))
            camera->rotate(turn, 0.0f);
        if (!moved && edge) {
            addEdgeScroll(*edge, params.getFloat("cameraOffsetScroll"), right, forward, dir, factor);
            dt = std::min(dt, 500u);
        }
    }
    dir = normalised(dir);

    if (game.gameMode == GAME_MODE_CITY) {
        if (!manager.isCameraTransformIgnore(CAMERA_IGNORE_MOVE) && cameraMode == CAMERA_CITY_MODE && camera)
            camera->move(dir * factor, dt);
        if (!manager.isCameraTransformIgnore(CAMERA_IGNORE_SCROLL) && camera) {
            if (hotkeyHeld(14))
                camera->scaleDist(false);
            if (hotkeyHeld(13))
                camera->scaleDist(true);
        }
    } else if (game.gameMode == GAME_MODE_CITIZEN && cameraMode == CAMERA_CITIZEN_MODE) {
        if (!(WindowManager::hasInstance() && WindowManager::getInstance()->isInventoryPickupVisible()))
            centreSystemCursor();
        Human* citizen = game.getWorkerControlled();
        if (!manager.isCameraTransformIgnore(CAMERA_IGNORE_MOVE) && citizen) {
            if (hotkeyHeld(15))
                dir *= 4.0f;
            citizen->updateMoveAnimation(dir, static_cast<uint32_t>(GameTime::getInstance()->frameStep));
        }
    }
}

void doInput(unsigned dt) {
    guardedStep(QNL_HERE, "doInput", [dt] {
        const bool takesInput = Game::instance().isActive(true) && mainWindow && !IsIconic(mainWindow) &&
                                GetForegroundWindow() == mainWindow && !isEditboxActive();
        if (takesInput && renderView && renderView->getCamera()) {
            const Camera* view = renderView->getCamera();
            const D3DXVECTOR3 right = view->getRightDirection();
            D3DXVECTOR3 forward = view->getViewDirection();
            forward.y = 0.0f;
            forward = normalised(forward);
            EdgeScrollInput edge;
            const bool edgeReady = readEdgeScrollInput(edge);
            applyCameraInput(dt, right, forward, edgeReady ? &edge : nullptr);
        }
        Game::instance().getActionManager().processAction();
    });
}

} // namespace QNL
