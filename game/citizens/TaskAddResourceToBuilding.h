// Puts resources into a usable building's storage. The room is reserved (a put reservation)
// from the task's making to its destruction, run or not; the owner's own storage is not
// touched (a task before it takes the resources out).
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskAddResourceToBuilding : public AiTask {
public:
    TaskAddResourceToBuilding(LiveObject* owner, ObjectUID buildingUid, const std::string& resType, uint32_t count);
    ~TaskAddResourceToBuilding() override;

    std::string getTypeName() const override { return "TaskAddResourceToBuilding"; }
    std::string getDescription() const override { return getTypeName() + " (" + resType + ")"; }
    void save(pugi::xml_node& node) const override;
    // Fails when the building is gone, not usable or refuses.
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
