// Gives the owner a buff (nothing when all its buff slots are taken).
#pragma once

#include "game/citizens/AiTask.h"

#include <string>

namespace QNL {

class TaskBuff : public AiTask {
public:
    TaskBuff(LiveObject* owner, const std::string& buffName);
    std::string getTypeName() const override { return "TaskBuff"; }
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    const std::string& getBuffName() const { return buffName; }

protected:
    std::string buffName;
};

} // namespace QNL
