// A reader-writer lock for data that many threads read at once and few write: each reader
// counts itself in one of several slots, each on its own cache line, so readers on different
// threads do not write one shared word. A writer shuts the readers out and waits for every
// slot to empty; writers take turns on one mutex, and readers that meet a writer wait on it.
// Meets SharedLockable and Lockable (std::shared_lock, std::lock_guard).
#pragma once

#include "engine/jobs/CpuRelax.h"
#include "engine/jobs/ThreadLane.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace QNL {

class SpreadSharedMutex {
public:
    static constexpr size_t slotCount = 16;

    SpreadSharedMutex() = default;
    SpreadSharedMutex(const SpreadSharedMutex&) = delete;
    SpreadSharedMutex& operator=(const SpreadSharedMutex&) = delete;

    void lock_shared() {
        std::atomic<uint32_t>& count = slots_[slotOfThread()].count;
        for (;;) {
            count.fetch_add(1, std::memory_order_seq_cst);
            if (!writing_.load(std::memory_order_seq_cst))
                return;
            count.fetch_sub(1, std::memory_order_release);
            // Waits for the writer to finish.
            std::lock_guard<std::mutex> turn(writers_);
        }
    }

    bool try_lock_shared() {
        std::atomic<uint32_t>& count = slots_[slotOfThread()].count;
        count.fetch_add(1, std::memory_order_seq_cst);
        if (!writing_.load(std::memory_order_seq_cst))
            return true;
        count.fetch_sub(1, std::memory_order_release);
        return false;
    }

    void unlock_shared() { slots_[slotOfThread()].count.fetch_sub(1, std::memory_order_release); }

    void lock() {
        writers_.lock();
        writing_.store(true, std::memory_order_seq_cst);
        for (const Slot& slot : slots_)
            for (unsigned spins = 0; slot.count.load(std::memory_order_seq_cst) != 0; ++spins) {
                if (spins < 64)
                    cpuRelax();
                else
                    std::this_thread::yield();
            }
    }

    bool try_lock() {
        if (!writers_.try_lock())
            return false;
        writing_.store(true, std::memory_order_seq_cst);
        for (const Slot& slot : slots_)
            if (slot.count.load(std::memory_order_seq_cst) != 0) {
                unlock();
                return false;
            }
        return true;
    }

    void unlock() {
        writing_.store(false, std::memory_order_release);
        writers_.unlock();
    }

    // The slot the calling thread counts itself in.
    static size_t slotOfThread() { return threadLane(slotCount); }

private:
    struct alignas(64) Slot {
        std::atomic<uint32_t> count{0};
    };

    Slot slots_[slotCount];
    alignas(64) std::atomic<bool> writing_{false};
    std::mutex writers_;
};

} // namespace QNL
