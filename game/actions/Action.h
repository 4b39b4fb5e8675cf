// The base of every player tool: its type number, its input controller and the operations
// that the action manager, the input handlers, the frame and the world renderer call. Exactly
// one tool is current at a time (ActionManager owns it). Main thread only; the live count is
// changed atomically and read without a lock.
#pragma once

#include "game/actions/ActionController.h"
#include "game/actions/ToolHelp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class Action {
public:
    explicit Action(uint32_t type);
    virtual ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // The class name ("ActionBuilding " adds the building's name); diagnostics only.
    virtual std::string getName() const { return "Action"; }
    // Applies the gesture gathered by the controller; true when something was applied.
    virtual bool process() { return false; }
    // The mouse-button help lines the HUD shows while the tool is current (none by default).
    virtual const std::vector<HelpLine>* helpLines() const { return nullptr; }
    // The building text panel the HUD shows while the tool is current (none by default).
    virtual const ToolCard* toolCard() const { return nullptr; }
    // Called once when the action manager makes the tool current.
    virtual void activate() {}
    // The frame's time step in milliseconds.
    virtual void update(uint32_t) {}
    // Once per frame, after the preview update.
    virtual void onUpdateSkeleton() {}
    // Rebuilds the tool's preview; the controller's preview callback calls it.
    virtual void updatePreview(ActionController&) {}
    // The game mode's resting tool, which Escape does not cancel.
    virtual bool isDefaultTool() const { return false; }
    // The rotate key.
    virtual void rotate() {}
    // One wheel event (120 per notch).
    virtual void onWheel(int) {}
    // A range the world renderer draws when its radius is above 0.0001.
    virtual float getRangeRadius() const { return 0.0f; }
    virtual void getRangeCenter(float& x, float& z) const { x = z = 0.0f; }
    virtual void getRangeColor(float& r, float& g, float& b, float& a) const { r = g = b = a = 1.0f; }

    // The crash report's name of the tool.
    std::string getClassName() const { return getName(); }
    ActionController* getController() const { return controller.get(); }
    // Deletes the current controller, stores the new one and returns it.
    ActionController* setController(std::unique_ptr<ActionController> next);

    // Tools alive now (the release and crash reports print it as "action").
    static uint64_t liveCount();
    // The tool is alive (made and not yet deleted); a script may hold a handle to a deleted one.
    static bool isLive(const Action* tool);

    uint32_t type = 0;
    // Set by the tool when it is done; the action manager then installs the default tool.
    bool finished = false;
    // Quarter turns 0..3 of the tools that turn in quarter turns.
    int32_t orientation = 0;
    // May be null.
    std::unique_ptr<ActionController> controller;
    // True once the controller's gesture is complete; a cancelled gesture finishes the tool.
    bool gestureCompleted();
};

} // namespace QNL
