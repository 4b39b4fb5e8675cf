#include "game/ui/WindowFunctions.h"

#include "game/app/Brackenmoor.h"
#include "game/frame/GameFlow.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowMenu.h"

#include <engine/gui/GUIManager.h>
#include <engine/jobs/AsyncJob.h>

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

bool onNonGuiMouseDown(const CEGUI::EventArgs&) {
    return true;
}

bool onNonGuiMouseUp(const CEGUI::EventArgs&) {
    return true;
}

bool onNonGuiClick(const CEGUI::EventArgs&) {
    return true;
}

bool isEditboxActive() {
    GUI::Manager* gui = GUI::Manager::getInstance();
    CEGUI::Window* root = gui->getGuiContext() ? gui->getRootWindow() : nullptr;
    CEGUI::Window* active = root ? root->getActiveChild() : nullptr;
    return active && (dynamic_cast<CEGUI::Editbox*>(active) || dynamic_cast<CEGUI::MultiLineEditbox*>(active));
}

bool onNonGuiMouseWheel(const CEGUI::EventArgs&) {
    return true;
}

} // namespace QNL
