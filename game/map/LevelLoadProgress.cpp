#include "game/map/LevelLoadProgress.h"

#include "game/ui/WindowLoading.h"

namespace QNL {

void LevelLoadProgress::reset() {
    done_.exchange(0);
    total_.store(1);
    if (window_)
        window_->resetProgress();
    changed();
}

void LevelLoadProgress::setTotal(uint32_t total) {
    total_.store(total);
    if (window_)
        window_->setLoadCount(total);
    changed();
}

void LevelLoadProgress::add(uint32_t units) {
    done_.fetch_add(units);
    if (window_)
        window_->addProgress(units);
    changed();
}

void LevelLoadProgress::changed() {
    if (onChange)
        onChange(done(), total());
}

} // namespace QNL
