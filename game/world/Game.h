// The global game object with its game info and its camera manager. (The least that the shell,
// the script host and the cameras need: the per-game values that init and reset set, the game
// mode, the controlled and followed citizens and the deactivation bits; tools and the rest come
// with the game object.)
#pragma once

#include "game/actions/ActionManager.h"
#include "game/config/GameInfo.h"
#include "game/input/CameraManager.h"
#include "game/script/GameLuaObject.h"

#include <cstdint>
#include <set>
#include <string>

namespace QNL {

class BaseObject;
class Human;

class Game : public GameLuaObject {
public:
    Game();
    // The game object, made on first use.
    static Game& instance();
    GameInfo& getGameInfo() { return info_; }

    // Refreshes the game information and the per-game values.
    void init();
    // Resets the whole game object for a new game, ending with the work of init.
    void reset();
    int resetCount() const { return resets_; }

    // The camera manager; the reset brings it back to a fresh city camera.
    CameraManager& getCameraManager() { return cameraManager_; }
    // The action manager with the current player tool.
    ActionManager& getActionManager() { return actionManager_; }
    // Stores the game mode, lets the camera manager switch the camera for it, clears the
    // selection when first person starts and installs the mode's default tool.
    void setGameMode(uint32_t mode);
    // Makes the object the selected one; null clears the selection.
    void selectObject(BaseObject* object);
    BaseObject* getSelectedObject() const { return selectedObject; }
    // The citizen the player controls in first person; null when none (stand-in: set by
    // whoever takes control).
    Human* getWorkerControlled() const { return workerControlled; }
    // Stops the camera following a citizen.
    void resetWorkerFollow() { workerFollow = nullptr; }
    // Selects the building or living object with that id. (Stand-in: keeps the id as the
    // selection; the object's window comes with the windows.)
    void selectObject(uint32_t uid) { selectionValue = uid; }
    // No deactivation bit is set; with allowBackground, the background bit (16) alone is
    // allowed as well.
    bool isActive(bool allowBackground) const;
    // Whether the stored amount of a resource has reached its limit (stand-in: the names
    // in resourceLimitsReached).
    bool isResourceLimitReached(const std::string& resourceName) const {
        return resourceLimitsReached.count(resourceName) != 0;
    }
    std::set<std::string> resourceLimitsReached;

    // Read without a lock by the crash report and the tools.
    uint32_t gameMode = 0;
    uint32_t selectionValue = 0;
    int32_t selectionType = -1;
    // The per-game values that init sets.
    int32_t speedMode = 2;
    int32_t pauseCount = 0;
    int32_t eventCount = 0;
    int32_t alertCount = 0;
    // Bits of the reasons the game is inactive (16: the window is in the background).
    uint32_t deactivationMask = 0;
    Human* workerControlled = nullptr;
    Human* workerFollow = nullptr;
    BaseObject* selectedObject = nullptr;

private:
    GameInfo info_;
    CameraManager cameraManager_;
    ActionManager actionManager_;
    int resets_ = 0;
};

} // namespace QNL
