// Waits until a given time has been given to it. (Stand-in of the citizens' task library.)
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskWait : public AiTask {
public:
    TaskWait(LiveObject* owner, uint64_t ms);
    std::string getTypeName() const override { return "TaskWait"; }
    bool isImportant() const override { return false; }
    void save(pugi::xml_node& node) const override;
    void load(const pugi::xml_node& node) override;

protected:
    void doTask(uint64_t ms) override;

private:
    uint64_t wait_;
};

} // namespace QNL
