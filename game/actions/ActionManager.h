// The owner of the one current player tool, a member of the game object
// (Game::getActionManager). (Stand-in: the current tool, its replacement, the default tool of
// each game mode and the per-frame step; the tools come with the player tools.) Main thread
// only.
#pragma once

#include "game/actions/Action.h"

#include <memory>

namespace QNL {

class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // The current tool; may be null.
    Action* getAction() const { return action.get(); }
    // Deletes the current tool, makes the new one current, activates it and posts event 17
    // with its type.
    void setAction(std::unique_ptr<Action> tool);
    // The resting tool of the game mode: city ActionCityGame, citizen ActionCitizenGame,
    // script ActionDefault; any other mode keeps the current tool.
    void setDefaultAction();
    // The current tool's step; a finished tool gives way to the default tool.
    void processAction();
    // The current tool's timed step; nothing without a tool.
    void updateAction(uint32_t ms);
    // Drops the current tool without a replacement.
    void clear() { action.reset(); }

    std::unique_ptr<Action> action;
};

} // namespace QNL
