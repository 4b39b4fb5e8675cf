// Walks the owner to a target point with a walking animation; finishes on arrival, fails
// when the target cannot be reached. The task asks the owner's path agent for the way and
// watches it; the agent searches and moves in the frame's and the map's jobs. (Stand-in of
// the citizens' task library.)
#pragma once

#include "game/citizens/MoveTask.h"

#include <plat/d3dx.h>

#include <string>

namespace QNL {

class TaskWalkTo : public MoveTask {
public:
    // On the last stretch of its way, the agent within this distance of the target has arrived.
    static constexpr float arrivalDistance = 0.5f;

    TaskWalkTo(LiveObject* owner, const D3DXVECTOR3& target, const std::string& animation, float limit);
    std::string getTypeName() const override { return "TaskWalkTo"; }
    std::string getDescription() const override;
    D3DXVECTOR2 getTargetPosition() const override { return D3DXVECTOR2(target_.x, target_.z); }
    void save(pugi::xml_node& node) const override;
    void load(const pugi::xml_node& node) override;
    void doTask(uint64_t ms) override;

private:
    D3DXVECTOR3 target_;
    float limit_;
    // Not saved: a loaded walk asks for its way again.
    bool started = false;
};

} // namespace QNL
