// The loading bar of a level load: the units done against the load's total, handed on to the
// loading window when there is one. The level-load thread writes it; a frame may read it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace QNL {

class WindowLoading;

class LevelLoadProgress {
public:
    explicit LevelLoadProgress(WindowLoading* window = nullptr) : window_(window) {}

    // Progress 0 of 1.
    void reset();
    void setTotal(uint32_t total);
    // Adds units atomically.
    void add(uint32_t units);

    uint32_t done() const { return done_.load(); }
    uint32_t total() const { return total_.load(); }
    WindowLoading* window() const { return window_; }

    // Called after every change with (done, total); tests watch the bar through it.
    std::function<void(uint32_t, uint32_t)> onChange;
    // Called as each of the load's steps begins, with its name.
    std::function<void(const char*)> onStep;

private:
    void changed();

    WindowLoading* window_;
    std::atomic<uint32_t> done_{0};
    std::atomic<uint32_t> total_{1};
};

} // namespace QNL
