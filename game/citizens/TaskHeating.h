// Warms the owner at a heated building, one step per tick: it ends once the owner is warm,
// or once the heating time is spent and the owner is hungry, and fails when the building
// stops giving heat.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class TaskHeating : public AiTask {
public:
    static constexpr uint32_t heatingTime = 5000;

    TaskHeating(LiveObject* owner, ObjectUID buildingUid);

    std::string getTypeName() const override { return "TaskHeating"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    // The base keys, then "time" (0 when missing).
    void load(const pugi::xml_node& node) override;
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    ObjectUID getBuildingUid() const { return buildingUid; }
    uint32_t getTime() const { return time; }

private:
    ObjectUID buildingUid;
    // Milliseconds of heating still to spend.
    uint32_t time = heatingTime;
};

} // namespace QNL
