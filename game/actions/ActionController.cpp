#include "game/actions/ActionController.h"

namespace QNL {

ActionController::ActionController(int kind) : kind(kind) {}

ActionController::~ActionController() = default;

void ActionController::onMouseMove(const Camera*, int x, int y) {
    cursorX = x;
    cursorY = y;
    changed = true;
}

void ActionController::onRawMouseDown(const Camera*, int, int, int) {
    changed = true;
}

void ActionController::onMouseUp(const Camera*, int, int, int) {
    changed = true;
}

void ActionController::onGuiMouseDown(const Camera*, int, int, int) {
    changed = true;
}

void ActionController::onGuiMouseUp(const Camera*, int, int, int) {
    changed = true;
}

} // namespace QNL
