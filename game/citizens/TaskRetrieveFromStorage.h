// Takes resources out of a building's storage into the owner's hands; finishes in its first
// step, fails when the storage or the owner refuses. (Stand-in of the citizens' task library.)
#pragma once

#include "game/citizens/AiTask.h"

#include <map>
#include <string>

namespace QNL {

class TaskRetrieveFromStorage : public AiTask {
public:
    TaskRetrieveFromStorage(LiveObject* owner, uint32_t storageId, const std::map<std::string, unsigned>& counts);
    std::string getTypeName() const override { return "TaskRetrieveFromStorage"; }
    bool isRetrieveTask() const override { return true; }
    uint32_t getStorageId() const { return storageId_; }

protected:
    void doTask(uint64_t ms) override;

private:
    uint32_t storageId_;
    std::map<std::string, unsigned> counts_;
};

} // namespace QNL
