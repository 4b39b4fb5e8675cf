// Healing: keeps the owner fed and warm for the healing time, then cures its disease.
#pragma once

#include "game/citizens/AiTask.h"

#include <cstdint>
#include <string>

namespace QNL {

class TaskHeal : public AiTask {
public:
    TaskHeal(LiveObject* owner, uint32_t time);
    std::string getTypeName() const override { return "TaskHeal"; }
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    uint32_t getTime() const { return time; }

protected:
    // Milliseconds of healing still to spend.
    uint32_t time;
};

} // namespace QNL
