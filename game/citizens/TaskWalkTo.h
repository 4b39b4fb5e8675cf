// Walks the owner to a target point with a walking animation; finishes on arrival, fails
// when the target cannot be reached. The task asks the owner's path agent for the way and
// watches it; the agent searches and moves in the frame's and the map's jobs. (Stand-in of
// the citizens' task library.)
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskWalkTo : public AiTask {
public:
    // On the last stretch of its way, the agent within this distance of the target has arrived.
    static constexpr float arrivalDistance = 0.5f;

    TaskWalkTo(LiveObject* owner, const D3DXVECTOR3& target, const std::string& animation, float limit);
    std::string getTypeName() const override { return "TaskWalkTo"; }
    std::string getDescription() const override;
    bool getWalkTarget(D3DXVECTOR3& target) const override;
    void save(pugi::xml_node node) const override;
    void load(pugi::xml_node node) override;

protected:
    void doTask(uint64_t elapsedMs) override;

private:
    D3DXVECTOR3 target_;
    std::string animation_;
    float limit_;
};

} // namespace QNL
