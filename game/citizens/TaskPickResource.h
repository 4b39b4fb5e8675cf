// Picks up a small resource source (classes 8 and 32): the owner takes its yield and the
// source leaves the map. The source stays on the map's worked list while the task lives.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskPickResource : public AiTask {
public:
    // Without the source on the small grid the task is finished at once.
    TaskPickResource(LiveObject* owner, ObjectUID sourceUid);
    ~TaskPickResource() override;

    std::string getTypeName() const override { return "TaskPickResource"; }
    std::string getDescription() const override;
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    ObjectUID getSourceUid() const { return sourceUid; }

private:
    ObjectUID sourceUid;
    bool picked = false;
};

} // namespace QNL
