// Up to ten timed buffs of a living object or a building: each adds happiness and scales
// movement and work until its timeout runs out. The used slots are always the first ones.
// Saved as children "b" (t, n) of a node the owner chooses.
//
// Threads: any; one lock guards the slots. The change notification runs after the lock is
// released, so it may call back into the list.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <mutex>
#include <string>

namespace QNL {

struct BuffConfig;

struct Buff {
    const BuffConfig* config = nullptr;
    uint32_t time = 0;
};

class BuffList {
public:
    static constexpr int slotCount = 10;

    BuffList() = default;
    virtual ~BuffList() = default;
    BuffList(const BuffList&) = delete;
    BuffList& operator=(const BuffList&) = delete;

    // Called after buffs were added or removed; the owner follows (speed, work).
    virtual void onBuffsChanged() {}
    // Adds one buff per child "b" while a slot is free.
    virtual void load(const pugi::xml_node& node);
    // Appends one child "b" per used slot.
    virtual void save(pugi::xml_node& node) const;

    // Advances every buff; a buff that reaches its timeout is removed.
    void update(uint32_t elapsed);
    // Fills the first free slot; a full list refuses silently. An unknown name stops the
    // program.
    void addBuff(const std::string& name, uint32_t elapsed = 0);
    bool haveBuff(const std::string& name) const;
    int32_t getHappiness() const;
    float getMoveScale() const;
    float getWorkScale() const;
    bool isEmpty() const;
    // A copy of slot index (for checks and windows).
    Buff getBuff(int index) const;

private:
    mutable std::mutex lock_;
    Buff slots_[slotCount];
};

} // namespace QNL
