// Enters a building: the owner becomes inside it. (Stand-in of the citizens' task library.)
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskEnter : public AiTask {
public:
    TaskEnter(LiveObject* owner, uint32_t buildingId);
    std::string getTypeName() const override { return "TaskEnter"; }
    uint32_t getBuildingId() const { return buildingId_; }
    void save(pugi::xml_node& node) const override;
    void load(const pugi::xml_node& node) override;

protected:
    void doTask(uint64_t ms) override;

private:
    uint32_t buildingId_;
};

} // namespace QNL
