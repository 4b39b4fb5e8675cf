#include "WindowManager.h"

namespace QNL {

WindowManager* WindowManager::getInstance() {
    static WindowManager* manager = new WindowManager();
    return manager;
}

bool WindowManager::confirmQuit() {
    if (confirmationOpen) {
        return false;
    }
    confirmationOpen = true;
    return true;
}

void WindowManager::onResize() {
    ++resizeCount;
}

} // namespace QNL
