// A citizen's attack on another living object in stages: 0 takes the weapon and starts the
// swing, 1 waits for the swing's end (facing the victim) and strikes, 2 waits while a struck
// animal lies dead where it is, 3 finishes. A victim that is gone or an owner that is not a
// citizen aborts the attack.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

#include <cstdint>
#include <string>

namespace QNL {

class TaskKill : public AiTask {
public:
    TaskKill(LiveObject* owner, ObjectUID targetUid, uint32_t stage, uint32_t damage, ObjectUID lootBuildingUid);
    std::string getTypeName() const override { return "TaskKill"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    uint32_t getStage() const { return stage; }
    uint32_t getDamage() const { return damage; }
    ObjectUID getTargetUid() const { return targetUid; }
    ObjectUID getLootBuildingUid() const { return lootBuildingUid; }

protected:
    uint32_t stage;
    uint32_t damage;
    ObjectUID targetUid;
    // Passed on with the blow: the building that collects the loot.
    ObjectUID lootBuildingUid;
};

} // namespace QNL
