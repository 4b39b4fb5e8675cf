// The owner of the one current player tool, a member of the game object
// (Game::getActionManager): it replaces the tool on request (posting event 17 with the new
// tool's type), installs the game mode's resting tool, and drives the tool in the frame.
// Main thread only; no lock.
#pragma once

#include "game/actions/Action.h"

#include <memory>
#include <vector>

namespace QNL {

struct SourceLocation;

class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // The current tool; may be null.
    Action* getAction() const { return action.get(); }
    // Deletes the current tool, makes the new one current, activates it and posts event 17
    // with its type. Null and the current tool itself are refused (nothing changes).
    void setAction(std::unique_ptr<Action> tool);
    // The script form: takes ownership of tool unless it is null, the current tool, or a tool
    // already deleted (a script's stale handle: logged, nothing changes).
    void setAction(Action* tool);
    // Deletes the current tool and leaves none (no event).
    void resetAction() { dropCurrent(); }
    void clear() { dropCurrent(); }
    // The resting tool of the game mode: city ActionCityGame, citizen ActionCitizenGame,
    // script ActionDefault; any other mode keeps the current tool.
    void setDefaultAction();
    // The current tool's process; when it applied something the map hears of it
    // ("onActionProcess"); a finished tool then gives way to the default tool.
    void processAction();
    // The current tool's timed step; nothing without a tool.
    void updateAction(uint32_t ms);
    void onUpdateSkeleton();
    // The frame's two tool steps, guarded at the caller's location: "actionManager
    // updateAction", then "getController previewUpdate" (the controller's preview, at most
    // once per frame; the tool lives through it as through its other steps). Returns the
    // current tool after both.
    Action* frameUpdate(uint32_t ms, const SourceLocation& at);

    std::unique_ptr<Action> action;

private:
    // The current tool goes; while one of its own steps runs (whose script may replace or reset
    // it) it is kept until that step returns.
    void dropCurrent();
    // Runs a step of the current tool, which stays alive until the step returns.
    template <class Step> void runStep(Step&& step);

    bool stepRunning_ = false;
    std::vector<std::unique_ptr<Action>> retired_;
};

} // namespace QNL
