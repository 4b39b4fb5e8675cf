#include "Navigation/PathSlicedManager.h"

#include <cmath>

namespace QNL {

void PathSlicedManager::add(const SlicedPathSearch& search) {
    searches_.push_back(search);
    searches_.back().done = false;
    ++queued_;
    finished_ = false;
}

void PathSlicedManager::update() {
    size_t steps = 0;
    for (SlicedPathSearch& search : searches_) {
        if (search.done)
            continue;
        if (steps == searchesPerStep)
            return;
        const float dx = search.toX - search.fromX;
        const float dy = search.toY - search.fromY;
        search.length = std::sqrt(dx * dx + dy * dy);
        search.done = true;
        ++done_;
        ++steps;
    }
    finished_ = true;
}

void PathSlicedManager::reset() {
    searches_.clear();
    queued_ = 0;
    done_ = 0;
    finished_ = true;
}

} // namespace QNL
