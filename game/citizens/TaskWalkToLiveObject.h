// Walks the owner up to another living object: aims the owner's path agent at the target's
// current position at most once a second and finishes once the two are within reach (their
// radii plus 1). An agent holding a way whose goal the target has left by 7 or more, a target
// that is gone, or a hunter's prey outside the hunting area of its work building abort the walk.
#pragma once

#include "game/citizens/MoveTask.h"
#include "game/world/BaseObject.h"

#include <cstdint>
#include <string>

namespace QNL {

class TaskWalkToLiveObject : public MoveTask {
public:
    static constexpr uint32_t replanInterval = 1000;

    // correct: a hunter gives up prey that leaves its work building's action radius + 3.
    TaskWalkToLiveObject(LiveObject* owner, const std::string& animation, ObjectUID targetUid, bool correct);
    std::string getTypeName() const override { return "TaskWalkToLiveObject"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    // The target's position; (-10000, -10000) once it is gone.
    D3DXVECTOR2 getTargetPosition() const override;
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    ObjectUID getTargetUid() const { return targetUid; }
    bool isCorrect() const { return correct; }
    uint32_t getReplanTimer() const { return replanTimer; }

protected:
    ObjectUID targetUid;
    // Milliseconds since the agent was last aimed.
    uint32_t replanTimer = replanInterval;
    bool correct;

private:
    // The hunter's prey has left the hunting area.
    bool preyOutOfArea(const LiveObject& target) const;
    // Watches the agent between two aims.
    void watchAgent();
};

} // namespace QNL
