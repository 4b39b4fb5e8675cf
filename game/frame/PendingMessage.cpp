#include "game/frame/PendingMessage.h"

#include "game/ui/WindowManager.h"

#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

namespace QNL {

namespace {

std::string pendingText;

// The window manager's one-button dialog.
void showInDialog(const std::string& text) {
    if (!GUI::Manager::getInstance()->getRootWindow())
        return;
    WindowManager* windows = WindowManager::getInstance();
    windows->setPendingMessage(text);
    windows->showDialogOK();
}

} // namespace

std::function<void(const std::string& text)> dialogOKPresenter = showInDialog;

void setPendingMessage(const std::string& text) {
    if (pendingText.empty())
        pendingText = text;
}

bool hasPendingMessage() { return !pendingText.empty(); }

const std::string& getPendingMessage() { return pendingText; }

void showDialogOK() {
    if (pendingText.empty())
        return;
    const std::string text = std::move(pendingText);
    pendingText.clear();
    if (dialogOKPresenter)
        dialogOKPresenter(text);
}

} // namespace QNL
