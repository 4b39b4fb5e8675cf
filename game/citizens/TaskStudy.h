// A citizen's study step: adds study progress; an animal aborts the task.
#pragma once

#include "game/citizens/AiTask.h"

#include <cstdint>
#include <string>

namespace QNL {

class TaskStudy : public AiTask {
public:
    TaskStudy(LiveObject* owner, uint32_t amount);
    std::string getTypeName() const override { return "TaskStudy"; }
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    uint32_t getAmount() const { return amount; }

protected:
    uint32_t amount;
};

} // namespace QNL
