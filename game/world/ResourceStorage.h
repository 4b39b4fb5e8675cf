// Resource storage of world objects. (The least that the script host needs: the three
// cached script values with their locks.)
#pragma once

#include <mutex>

namespace QNL {

class ResourceStorage {
public:
    virtual ~ResourceStorage() = default;
    // Slot n uses lock n: 0 amounts, 1 put reservations, 2 pick reservations.
    std::mutex& cacheLock(int slot) { return locks_[slot]; }
    bool luaCacheFilled[3] = {false, false, false};
    // Counts, put or pick reservations changed: the slot is computed again next time.
    void invalidateCache(int slot) {
        std::lock_guard<std::mutex> lock(locks_[slot]);
        luaCacheFilled[slot] = false;
    }

private:
    std::mutex locks_[3];
};

} // namespace QNL
