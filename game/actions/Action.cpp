#include "game/actions/Action.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace QNL {

namespace actionbase {
std::atomic<uint64_t> liveActions{0};

// The tools alive now, which a script's handle to a deleted tool is checked against.
struct LiveTools {
    std::mutex mutex;
    std::unordered_set<const Action*> tools;
};

LiveTools& liveTools() {
    static LiveTools* const live = new LiveTools;
    return *live;
}
} // namespace actionbase

Action::Action(uint32_t type) : type(type) {
    actionbase::liveActions.fetch_add(1);
    actionbase::LiveTools& live = actionbase::liveTools();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.tools.insert(this);
}

Action::~Action() {
    controller.reset();
    actionbase::liveActions.fetch_sub(1);
    actionbase::LiveTools& live = actionbase::liveTools();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.tools.erase(this);
}

bool Action::isLive(const Action* tool) {
    actionbase::LiveTools& live = actionbase::liveTools();
    std::lock_guard<std::mutex> lock(live.mutex);
    return live.tools.count(tool) != 0;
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
