#include "game/app/InitInput.h"

#include "game/app/WndFunc.h"

#include <engine/gui/InputManager.h>

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> mouseMoves{0};
}

bool initInput() {
    InputManager* input = InputManager::getInstance();
    if (input->init(appInstance, mainWindow, 0) < 0) {
        return false;
    }
    input->mouseMoveHandler = funcMouseMove;
    return true;
}

void funcMouseMove(int, int) {
    ++mouseMoves;
}

int mouseMoveCount() {
    return mouseMoves;
}

} // namespace QNL
