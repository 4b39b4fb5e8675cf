// The one game object of the running game: the game mode, the camera manager, the action
// manager with the current tool, the level information, the game-flow state machine, the
// selection, the followed and the controlled citizen and the deactivation mask. Scripts reach
// it as the class "Game". Main thread only (the level threads send their signals to fsm);
// no lock.
#pragma once

#include "game/actions/ActionManager.h"
#include "game/config/GameInfo.h"
#include "game/frame/FSM.h"
#include "game/input/CameraManager.h"
#include "game/script/GameLuaObject.h"
#include "game/world/BaseObject.h"

#include <plat/d3dx.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct lua_State;

namespace QNL {

class Ability;
class Building;
class Human;
class LiveObject;

// What kind of object the selection is.
enum SelectedObjectType : int32_t {
    SELECTED_NONE = 0,
    SELECTED_CITIZEN = 1,
    SELECTED_ANIMAL = 2,
    SELECTED_BUILDING = 3,
    SELECTED_SMALL_RESOURCE = 4,
    SELECTED_TREE = 5,
};

// Game-flow states and signals.
enum GameFlowState : int32_t {
    GAME_STATE_MENU = 1,
    GAME_STATE_GAME = 2,
    GAME_STATE_LOAD_REQUESTED = 3,
    GAME_STATE_LOADING = 4,
    GAME_STATE_CREATE_REQUESTED = 5,
    GAME_STATE_CREATING = 6,
    GAME_STATE_SAVE_REQUESTED = 7,
    GAME_STATE_SAVE_STARTING = 8,
};
enum GameFlowSignal : int32_t {
    GAME_SIGNAL_LOAD = 1,
    GAME_SIGNAL_LOADED = 2,
    GAME_SIGNAL_CREATE = 3,
    GAME_SIGNAL_CREATED = 4,
    GAME_SIGNAL_SAVE = 5,
    GAME_SIGNAL_SAVE_STARTED = 6,
    GAME_SIGNAL_LOAD_FAILED = 7,
};

// Deactivation bits: a level is being prepared, the main menu is shown, a confirmation
// stops the game, a script paused it.
constexpr uint32_t DEACTIVATE_PREPARE = 2;
constexpr uint32_t DEACTIVATE_MENU = 4;
constexpr uint32_t DEACTIVATE_CONFIRMATION = 8;
constexpr uint32_t DEACTIVATE_SCRIPT = 16;

class Game : public GameLuaObject {
public:
    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The game object, made on first use and never destroyed.
    static Game& instance();
    // The game object when instance() has made it, else null (the crash report asks: making
    // it allocates).
    static Game* existingInstance();

    // Resets the game object for a new level: the level information, a fresh city camera,
    // no tool, no followed or controlled citizen, then resetState. The flow state survives.
    void reset();
    // The lighter reset: limits reloaded, mask 2, city mode, no selection.
    void resetState();
    // Times reset ran (the tools read it).
    int resetCount() const { return resets_; }

    // Stores the mode, switches the camera for it, leaves or enters first person (with its
    // sound when the mode changed), installs the mode's tool and posts event 19.
    void setGameMode(uint32_t mode);
    int32_t getGameMode() const { return gameMode; }

    CameraManager& getCameraManager() { return cameraManager; }
    ActionManager& getActionManager() { return actionManager; }
    GameInfo& getGameInfo() { return gameInfo; }
    // The game-flow state machine; its state changes only by fsm.signal.
    FSM<int32_t, int32_t, 1>& fsmState() { return fsm; }

    // Selects the building or visible citizen of the UID and shows its window; 0 clears the
    // selection. A UID no lookup finds is kept with type 0.
    void selectObject(ObjectUID uid);
    // Classifies the UID without opening a window.
    void setSelectedObject(ObjectUID uid);
    ObjectUID getSelectedObject() const { return selectedObject; }
    int32_t getSelectedObjectType() const { return selectedObjectType; }

    // Null when none or when the citizen is gone.
    Human* getWorkerFollow() const;
    // Any thread: the step's workers ask while the player takes or gives back control.
    Human* getWorkerControlled() const;
    // Whether the object is the citizen under first-person control (any thread): a look-up
    // only for the one whose address it is.
    bool isWorkerControlled(const LiveObject* object) const;
    // Follows the citizen; the same citizen again (or null) stops following.
    void setWorkerFollow(Human* citizen);
    void resetWorkerFollow();
    // Takes first-person control of the citizen (the clock runs at stage 1 meanwhile); the
    // same citizen again (or null) releases it.
    void setWorkerControlled(Human* citizen);
    // Releases the controlled citizen and restores the clock's speed stage.
    void resetWorkerControlled();
    // Only names the controlled citizen (null for none), with none of the first-person set-up.
    void setControlledCitizen(const std::shared_ptr<Human>& citizen);

    void setGameDeactivate(uint32_t bits, bool set);
    // The mask is 0, or with allowScriptPause exactly the script bit.
    bool isActive(bool allowScriptPause = false) const;
    bool isDeactivateMode(uint32_t bits) const { return (deactivateMask & bits) != 0; }

    // The stored amount of the resource's limit category has reached the resource's limit.
    bool isResourceLimitReached(const std::string& resourceName) const;

    // Raises the cells x..x+width-1 by y..y+length-1 by delta (clamped to min..max), then
    // refreshes their passability and the objects standing on the land.
    void extrudeLand(int x, int y, int width, int length, float delta, float min, float max);

    // First-person tools.
    void startCitizenBowAction(Ability* ability, float number);
    void startCitizenTreePlantingAction(Ability* ability);

    // Starts a scenario from the menu or the game; refused (logged) in any other flow state.
    void changeMapEx(StartGameInfo startInfo, const std::string& transferData);

    // --- the clock and the weather ---
    float getGlobalWet() const;
    uint32_t getSecsInDay() const;
    uint32_t getSecsInSeason() const;
    uint32_t getSeason() const;
    uint32_t getSeasonDay() const;
    float getDayTime() const;
    float getYearTime() const;
    std::string getSeasonName() const;
    float getTemperature() const;
    int32_t getRainFall() const;
    // The sun light dimmed by rain.
    std::array<float, 4> getSunColor() const;
    std::array<float, 4> getSkyAmbientColor() const;
    std::array<float, 4> getSkyFogColor() const;
    float getLightningFlash() const;
    void setWeatherScript(bool on);
    void setScriptTemperature(float value);
    void setScriptRainFall(float value);

    // --- disasters ---
    void startLightning(const D3DXVECTOR3& position);
    void startTornado(const D3DXVECTOR2& start, const D3DXVECTOR2& end, uint32_t lifeTime);
    void startVikingRaid(uint32_t count);
    void startEarthquake(const D3DXVECTOR2& position, uint32_t time, uint32_t realTime, float strength, float radius,
                         bool destroy = false);
    void damageUnderwaterBuildings(uint32_t amount);

    // Read without a lock by the crash report.
    int32_t gameMode = 0;
    CameraManager cameraManager;
    ActionManager actionManager;
    GameInfo gameInfo;
    FSM<int32_t, int32_t, 1> fsm;
    ObjectUID selectedObject = 0;
    int32_t selectedObjectType = SELECTED_NONE;
    std::weak_ptr<Human> workerFollow;
    int32_t savedSpeedStage = 1;
    uint32_t deactivateMask = DEACTIVATE_PREPARE;

private:
    // Under controlledMutex; controlledIdentity is its address, for the test without a lock.
    std::weak_ptr<Human> workerControlled;
    mutable std::mutex controlledMutex;
    std::atomic<const LiveObject*> controlledIdentity{nullptr};

    void onSelectBuilding(Building& building, bool changed);
    void onSelectWorker(Human& citizen, bool changed);

    int resets_ = 0;
};

// --- script bindings ---
// The selection's UID, nil for none.
int luaGameGetSelectedObject(const Game* game, lua_State* L);
// The game-flow state machine as a handle of its own user type, without members.
int luaGameFsmState(Game* game, lua_State* L);
// selectObject(uid [, flag]): the UID at that stack index, nil (or none) for 0; the flag
// has no effect.
void luaGameSelectObject(Game* game, int uidIndex, bool flag, lua_State* L);
// The colours as tables {r, g, b, a}.
int luaGameGetSunColor(const Game* game, lua_State* L);
int luaGameGetSkyAmbientColor(const Game* game, lua_State* L);
int luaGameGetSkyFogColor(const Game* game, lua_State* L);

} // namespace QNL
