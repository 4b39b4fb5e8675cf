// The base of every player tool: its type number, its input controller and the operations
// the input and the action manager call. (Stand-in: the least that the input handlers and
// the action manager need; the tools themselves come with the player tools.) Main thread
// only.
#pragma once

#include "game/actions/ActionController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QNL {

class Action {
public:
    explicit Action(uint32_t type);
    virtual ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // Called once the action manager made the tool current.
    virtual void activate() {}
    // One step per frame; true when the map should hear of it.
    virtual bool process() { return false; }
    // The frame's time step in milliseconds.
    virtual void update(uint32_t) {}
    // The rotate key.
    virtual void rotate() {}
    // One wheel event (120 per notch).
    virtual void onWheel(int) {}
    // The game mode's resting tool, which Escape does not cancel.
    virtual bool isDefaultTool() const { return false; }
    // The tool's class name (the crash report names the current tool).
    virtual std::string getClassName() const { return "Action"; }

    uint32_t type = 0;
    // Set by the tool when it is done; the action manager then installs the default tool.
    bool finished = false;
    // May be null.
    std::unique_ptr<ActionController> controller;
};

} // namespace QNL
