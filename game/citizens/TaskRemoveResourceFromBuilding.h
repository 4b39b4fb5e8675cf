// Takes resources out of a usable building's storage, all or nothing. They are reserved (a
// pick reservation) from the task's making to its destruction, run or not; they do not go
// into the owner's own storage.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskRemoveResourceFromBuilding : public AiTask {
public:
    TaskRemoveResourceFromBuilding(LiveObject* owner, ObjectUID buildingUid, const std::string& resType, uint32_t count);
    ~TaskRemoveResourceFromBuilding() override;

    std::string getTypeName() const override { return "TaskRemoveResourceFromBuilding"; }
    std::string getDescription() const override { return getTypeName() + " (" + resType + ")"; }
    void save(pugi::xml_node& node) const override;
    // Fails when the building is gone, not usable or does not hold them all.
    void doTask(uint64_t ms) override;

    ObjectUID getBuildingUid() const { return buildingUid; }
    const std::string& getResType() const { return resType; }
    uint32_t getCount() const { return count; }

private:
    void reserve(int32_t sign) const;

    ObjectUID buildingUid;
    std::string resType;
    uint32_t count;
};

} // namespace QNL
