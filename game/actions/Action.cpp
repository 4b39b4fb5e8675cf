#include "game/actions/Action.h"

#include <atomic>

namespace QNL {

namespace actionbase {
std::atomic<uint64_t> liveActions{0};
} // namespace actionbase

Action::Action(uint32_t type) : type(type) {
    actionbase::liveActions.fetch_add(1);
}

Action::~Action() {
    controller.reset();
    actionbase::liveActions.fetch_sub(1);
}

ActionController* Action::setController(std::unique_ptr<ActionController> next) {
    controller.reset();
    controller = std::move(next);
    return controller.get();
}

uint64_t Action::liveCount() {
    return actionbase::liveActions.load(std::memory_order_relaxed);
}

bool Action::gestureCompleted() {
    if (!controller)
        return false;
    if (controller->cancelled) {
        finished = true;
        return false;
    }
    return controller->completed;
}

} // namespace QNL
