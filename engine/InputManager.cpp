#include "InputManager.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> mouseMoves{0};
}

InputManager* InputManager::getInstance() {
    static InputManager* manager = new InputManager();
    return manager;
}

void InputManager::deinit() {
    ++deinitCount;
}

void funcMouseMove(int, int) {
    ++mouseMoves;
}

int mouseMoveCount() {
    return mouseMoves;
}

} // namespace QNL
