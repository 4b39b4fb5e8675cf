// Puts carried resources into a building's storage; finishes in its first step, fails when
// the owner does not carry them or the building is gone. (Stand-in of the citizens' task
// library.)
#pragma once

#include "game/citizens/AiTask.h"

#include <map>
#include <string>

namespace QNL {

class TaskDepositInventory : public AiTask {
public:
    TaskDepositInventory(LiveObject* owner, uint32_t storageId, const std::map<std::string, unsigned>& counts);
    std::string getTypeName() const override { return "TaskDepositInventory"; }
    uint32_t getStorageId() const { return storageId_; }

protected:
    void doTask(uint64_t ms) override;

private:
    uint32_t storageId_;
    std::map<std::string, unsigned> counts_;
};

} // namespace QNL
