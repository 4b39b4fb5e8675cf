#include "game/ui/WindowFunctions.h"

#include "game/actions/ActionManager.h"
#include "game/app/Brackenmoor.h"
#include "game/app/WndFunc.h"
#include "game/frame/GameFlow.h"
#include "game/input/CameraManager.h"
#include "game/world/Game.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowMenu.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/RenderView.h>
#include <engine/jobs/AsyncJob.h>

#include <CEGUI/InputEvent.h>
#include <CEGUI/Window.h>
#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/MultiLineEditbox.h>

namespace QNL {

void showInGameMenu() {
    WindowMenu* menu = WindowManager::getInstance()->getMenuWindow();
    if (!menu)
        return;
    CEGUI::Window* root = menu->getRoot();
    if (root->isVisible()) {
        root->hide();
        return;
    }
    if (saveJob && !saveJob->isDone())
        return;
    const bool inGame = getGameState() == 2;
    for (const char* name : {"Resume", "Save"})
        if (CEGUI::Window* button = menu->get(name))
            button->setEnabled(inGame);
    root->show();
    root->activate();
    root->setModalState(true);
}

namespace {

// Hands a GUI button event that no window took to the current tool's controller.
void forwardToController(const CEGUI::EventArgs& args, bool down) {
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(mainWindow, &cursor);
    if (WindowManager::hasInstance() && !WindowManager::getInstance()->isMouseClickValid(cursor.x, cursor.y))
        return;
    Action* tool = Game::instance().getActionManager().getAction();
    ActionController* controller = tool ? tool->controller.get() : nullptr;
    if (!controller)
        return;
    const auto* mouse = dynamic_cast<const CEGUI::MouseEventArgs*>(&args);
    const int button = mouse ? static_cast<int>(mouse->button) : 0;
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    if (down)
        controller->onGuiMouseDown(camera, cursor.x, cursor.y, button);
    else
        controller->onGuiMouseUp(camera, cursor.x, cursor.y, button);
}

} // namespace

bool onNonGuiMouseDown(const CEGUI::EventArgs& args) {
    guardedStep(QNL_HERE, "onNonGuiMouseDown", [&args] { forwardToController(args, true); });
    return true;
}

bool onNonGuiMouseUp(const CEGUI::EventArgs& args) {
    guardedStep(QNL_HERE, "onNonGuiMouseUp", [&args] { forwardToController(args, false); });
    return true;
}

void subscribeRootWindowEvents(CEGUI::Window& root) {
    root.setWantsMultiClickEvents(false);
    root.subscribeEvent(CEGUI::Window::EventMouseButtonDown, &onNonGuiMouseDown);
    root.subscribeEvent(CEGUI::Window::EventMouseButtonUp, &onNonGuiMouseUp);
    root.subscribeEvent(CEGUI::Window::EventMouseClick, &onNonGuiClick);
    root.subscribeEvent(CEGUI::Window::EventMouseWheel, &onNonGuiMouseWheel);
}

bool onNonGuiClick(const CEGUI::EventArgs&) {
    guardedStep(QNL_HERE, "onNonGuiClick", [] {
        if (!isEditboxActive())
            return;
        // A click into the world ends typing.
        CEGUI::Window* active = GUI::Manager::getInstance()->getRootWindow()->getActiveChild();
        if (active)
            active->deactivate();
    });
    return true;
}

void addUILog(const std::wstring& text, unsigned kind, unsigned colour, const D3DXVECTOR2* position, uint32_t uid) {
    if (kind == LOG_DEBUG)
        return;
    if (WindowLogs* logs = WindowLogs::getInstance())
        logs->addLog(wideToUtf16(text), static_cast<int>(kind), static_cast<int>(colour), position, uid);
}

// By widget class, not by look: the shipped looks name their edit box "GameSkin1/Editbox", and
// spinners and combo boxes type into one of their own.
bool isEditboxActive() {
    GUI::Manager* gui = GUI::Manager::getInstance();
    CEGUI::Window* root = gui->getGuiContext() ? gui->getRootWindow() : nullptr;
    CEGUI::Window* active = root ? root->getActiveChild() : nullptr;
    return active && (dynamic_cast<CEGUI::Editbox*>(active) || dynamic_cast<CEGUI::MultiLineEditbox*>(active));
}

bool onNonGuiMouseWheel(const CEGUI::EventArgs& args) {
    CameraManager& cameras = Game::instance().getCameraManager();
    if (cameras.isCameraTransformIgnore(CAMERA_IGNORE_SCROLL) || cameras.getCameraMode() != CAMERA_CITY_MODE)
        return true;
    const auto* mouse = dynamic_cast<const CEGUI::MouseEventArgs*>(&args);
    if (CameraBase* camera = cameras.getCamera())
        camera->scaleDist(!mouse || mouse->wheelChange >= 0.0f);
    return true;
}

} // namespace QNL
