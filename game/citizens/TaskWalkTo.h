// Walks the owner to a target point with a walking animation. Its first step takes the owner
// out of a building it is inside and asks the owner's path agent for a way; the agent searches
// and moves in the frame's and the map's jobs while the task watches. It finishes when the
// owner comes within r of the agent's goal, and fails (silently) when no way is found or the
// way ends max or farther from the target. The started flag is not saved: a loaded walk asks
// for its way again.
#pragma once

#include "game/citizens/MoveTask.h"

#include <plat/d3dx.h>

#include <string>

namespace QNL {

class TaskWalkTo : public MoveTask {
public:
    // The arrival radius of a walk that names none.
    static constexpr float arrivalDistance = 0.5f;

    TaskWalkTo(LiveObject* owner, const D3DXVECTOR3& target, const std::string& animation, float r, float max);
    // A walk with the default arrival radius.
    TaskWalkTo(LiveObject* owner, const D3DXVECTOR3& target, const std::string& animation, float max);
    std::string getTypeName() const override { return "TaskWalkTo"; }
    // "TaskWalkTo (x, y, z)".
    std::string getDescription() const override;
    D3DXVECTOR2 getTargetPosition() const override { return D3DXVECTOR2(target_.x, target_.z); }
    // Adds "anim" (when set), "to_x", "to_y", "to_z", "max" and "r".
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    const D3DXVECTOR3& getTarget() const { return target_; }
    float getMax() const { return max_; }

private:
    void start();

    D3DXVECTOR3 target_;
    float max_;
    bool started = false;
};

} // namespace QNL
