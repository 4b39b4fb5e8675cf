// The base of the tasks that move their owner: the owner's path-agent state as the task last
// saw it, the arrival radius and the walking animation. A failing move also stops the agent.
#pragma once

#include "game/citizens/AiTask.h"

#include <plat/d3dx.h>

#include <string>

namespace QNL {

class MoveTask : public AiTask {
public:
    MoveTask(LiveObject* owner, const std::string& animationName, float r);

    bool isMoveTask() const override { return true; }
    // Resets the owner's agent target, then fails as every task does.
    void fail() override;
    // Adds "anim" when the task has a walking animation.
    void save(pugi::xml_node& node) const override;
    // The map point (x, y) the move aims at.
    virtual D3DXVECTOR2 getTargetPosition() const = 0;

    // Keeps a copy of the agent's state; the walking animation restarts on every change,
    // except once the state has reached 4.
    void setMoveState(int state);
    int getMoveState() const { return moveState; }
    float getRadius() const { return r; }
    const std::string& getAnimationName() const { return animationName; }

protected:
    int moveState = 2;
    float r;
    std::string animationName;
};

} // namespace QNL
