// A follow order that the game no longer carries out: the task aborts at its first step (its
// owner's queue is emptied and its scripts plan anew). Older saves still hold it.
#pragma once

#include "game/citizens/MoveTask.h"

#include <cstdint>
#include <string>

namespace QNL {

class TaskFollow : public MoveTask {
public:
    TaskFollow(LiveObject* owner, const std::string& animation);
    std::string getTypeName() const override { return "TaskFollow"; }
    D3DXVECTOR2 getTargetPosition() const override { return D3DXVECTOR2(-10000.0f, -10000.0f); }
    void doTask(uint64_t ms) override;

protected:
    // Kept for the layout of the walking tasks; unused.
    uint32_t replanTimer = 1000;
};

} // namespace QNL
