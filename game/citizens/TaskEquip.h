// A citizen takes a resource as its tool (a resource with a work bonus) or as its dress. A
// resource that cannot be equipped is ignored; an animal aborts the task.
#pragma once

#include "game/citizens/AiTask.h"

#include <string>

namespace QNL {

class TaskEquip : public AiTask {
public:
    TaskEquip(LiveObject* owner, const std::string& resType);
    std::string getTypeName() const override { return "TaskEquip"; }
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    const std::string& getResType() const { return resType; }

protected:
    std::string resType;
};

} // namespace QNL
