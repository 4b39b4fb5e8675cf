#include "game/world/Game.h"

#include "game/actions/ActionCitizenBow.h"
#include "game/actions/ActionCitizenTreePlanting.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/frame/EventSystem.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowMenu.h"
#include "game/world/Animal.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/gui/GUIManager.h>
#include <engine/scene/SkeletalCharacter.h>

#include <CEGUI/Window.h>

#include <algorithm>
#include <atomic>

namespace QNL {

Game::Game() : GameLuaObject(0, "Game") {
    // The game flow: {from, signal, to} in the order the first match wins.
    static const int32_t flow[13][3] = {
        {GAME_STATE_MENU, GAME_SIGNAL_LOAD, GAME_STATE_LOAD_REQUESTED},
        {GAME_STATE_MENU, GAME_SIGNAL_CREATE, GAME_STATE_CREATE_REQUESTED},
        {GAME_STATE_GAME, GAME_SIGNAL_LOAD, GAME_STATE_LOAD_REQUESTED},
        {GAME_STATE_LOAD_REQUESTED, GAME_SIGNAL_LOAD, GAME_STATE_LOADING},
        {GAME_STATE_LOADING, GAME_SIGNAL_LOADED, GAME_STATE_GAME},
        {GAME_STATE_GAME, GAME_SIGNAL_CREATE, GAME_STATE_CREATE_REQUESTED},
        {GAME_STATE_CREATE_REQUESTED, GAME_SIGNAL_CREATE, GAME_STATE_CREATING},
        {GAME_STATE_CREATING, GAME_SIGNAL_CREATED, GAME_STATE_GAME},
        {GAME_STATE_GAME, GAME_SIGNAL_SAVE, GAME_STATE_SAVE_REQUESTED},
        {GAME_STATE_SAVE_REQUESTED, GAME_SIGNAL_SAVE, GAME_STATE_SAVE_STARTING},
        {GAME_STATE_SAVE_STARTING, GAME_SIGNAL_SAVE_STARTED, GAME_STATE_GAME},
        {GAME_STATE_LOADING, GAME_SIGNAL_LOAD_FAILED, GAME_STATE_MENU},
        {GAME_STATE_CREATING, GAME_SIGNAL_LOAD_FAILED, GAME_STATE_MENU},
    };
    fsm.setCurrentState(GAME_STATE_MENU);
    for (const auto& t : flow)
        fsm.addTransition(t[0], t[1], t[2]);
}

Game::~Game() = default;

namespace {

std::atomic<Game*> madeGame{nullptr};

} // namespace

Game& Game::instance() {
    // Never destroyed: its script box would otherwise be released after the log and the
    // script machine are gone.
    static Game* game = [] {
        Game* made = new Game();
        madeGame.store(made, std::memory_order_release);
        return made;
    }();
    return *game;
}

Game* Game::existingInstance() { return madeGame.load(std::memory_order_acquire); }

void Game::reset() {
    ++resets_;
    gameInfo.reset();
    cameraManager.reset();
    actionManager.clear();
    resetWorkerFollow();
    resetWorkerControlled();
    resetState();
}

void Game::resetState() {
    gameInfo.loadLimits();
    deactivateMask = DEACTIVATE_PREPARE;
    gameMode = GAME_MODE_CITY;
    selectedObjectType = SELECTED_NONE;
    selectedObject = 0;
}

void Game::setGameMode(uint32_t mode) {
    const int32_t old = gameMode;
    gameMode = static_cast<int32_t>(mode);
    cameraManager.switchCamera();
    if (mode == GAME_MODE_CITY) {
        resetWorkerControlled();
        if (old != gameMode)
            playSound2D("sounds/ui_fp_out.ogg");
    } else if (mode == GAME_MODE_CITIZEN) {
        selectObject(0);
        if (old != gameMode)
            playSound2D("sounds/ui_fp_in.ogg");
    }
    actionManager.setDefaultAction();
    addEvent(19, std::to_string(mode));
}

void Game::selectObject(ObjectUID uid) {
    guardedStep(QNL_HERE, "Game.selectObject", [&] {
        const bool changed = uid != selectedObject;
        selectedObject = uid;
        selectedObjectType = SELECTED_NONE;
        if (uid != 0) {
            GameMap* map = GameMap::getInstance();
            if (std::shared_ptr<Building> building = map->findBuilding(uid)) {
                selectedObjectType = SELECTED_BUILDING;
                onSelectBuilding(*building, changed);
                return;
            }
            Human* citizen = map->getWorker(uid);
            if (citizen && citizen->isVisible()) {
                selectedObjectType = SELECTED_CITIZEN;
                onSelectWorker(*citizen, changed);
                return;
            }
        } else {
            if (CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("script"))
                layer->deactivate();
        }
        if (WindowManager::hasInstance())
            WindowManager::getInstance()->closeNonFixed();
    });
}

void Game::onSelectBuilding(Building& building, bool changed) {
    guardedStep(QNL_HERE, "Game.onSelectBuilding", [&] {
        building.showWindow(changed);
        addEventUID(28, std::to_string(selectedObject), selectedObject);
        if (changed) {
            addEventUID(0, std::to_string(selectedObject), selectedObject);
            building.playSelectSound();
        }
    });
}

void Game::onSelectWorker(Human& citizen, bool changed) {
    guardedStep(QNL_HERE, "Game.onSelectWorker", [&] {
        citizen.luaCall("showWindow", changed);
        addEventUID(1, std::to_string(selectedObject), selectedObject);
    });
}

void Game::setSelectedObject(ObjectUID uid) {
    selectObject(0);
    selectedObject = uid;
    GameMap* map = GameMap::getInstance();
    if (map->findBuilding(uid))
        selectedObjectType = SELECTED_BUILDING;
    else if (map->getWorker(uid))
        selectedObjectType = SELECTED_CITIZEN;
    else if (map->bigResourceGrid && map->bigResourceGrid->getResourceByUID(uid))
        selectedObjectType = SELECTED_TREE;
    else if (map->smallResourceGrid && map->smallResourceGrid->getResourceByUID(uid))
        selectedObjectType = SELECTED_SMALL_RESOURCE;
    else if (map->getAnimal(uid))
        selectedObjectType = SELECTED_ANIMAL;
}

Human* Game::getWorkerFollow() const {
    return workerFollow.lock().get();
}

Human* Game::getWorkerControlled() const {
    const std::lock_guard<std::mutex> lock(controlledMutex);
    return workerControlled.lock().get();
}

bool Game::isWorkerControlled(const LiveObject* object) const {
    // A new object may take the address of a controlled citizen that died.
    return object && controlledIdentity.load(std::memory_order_acquire) == object &&
           static_cast<const LiveObject*>(getWorkerControlled()) == object;
}

void Game::setWorkerFollow(Human* citizen) {
    const std::shared_ptr<Human> shared = citizen ? citizen->weak_from_this().lock() : nullptr;
    if (!shared || shared == workerFollow.lock()) {
        resetWorkerFollow();
        return;
    }
    workerFollow = shared;
}

void Game::resetWorkerFollow() {
    if (workerFollow.lock())
        workerFollow.reset();
}

void Game::setWorkerControlled(Human* citizen) {
    const std::shared_ptr<Human> shared = citizen ? citizen->weak_from_this().lock() : nullptr;
    if (!shared || shared.get() == getWorkerControlled()) {
        resetWorkerControlled();
        return;
    }
    resetWorkerFollow();
    setControlledCitizen(shared);
    if (!shared->isDieingTask())
        shared->clearAllTasks();
    shared->attachTool("");
    shared->updateMoveAnimation(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0);
    shared->updateMesh();
    if (SkeletalCharacter* character = shared->getSkeleton())
        character->update(1.0f);
    GameTime* clock = GameTime::getInstance();
    savedSpeedStage = clock->getSpeedStage();
    clock->setSpeedStage(1.0f);
    GameMap::getInstance()->initFirstPersonWindow(
        shared.get(), WindowManager::hasInstance() ? WindowManager::getInstance()->getFirstPersonWindow() : nullptr);
}

void Game::resetWorkerControlled() {
    std::shared_ptr<Human> citizen;
    {
        const std::lock_guard<std::mutex> lock(controlledMutex);
        citizen = workerControlled.lock();
    }
    if (!citizen)
        return;
    citizen->addTaskWait(1);
    setControlledCitizen(nullptr);
    GameTime::getInstance()->speedStage = std::min(std::max(savedSpeedStage, 0), 4);
}

void Game::setControlledCitizen(const std::shared_ptr<Human>& citizen) {
    const std::lock_guard<std::mutex> lock(controlledMutex);
    workerControlled = citizen;
    controlledIdentity.store(citizen.get(), std::memory_order_release);
}

void Game::setGameDeactivate(uint32_t bits, bool set) {
    if (set)
        deactivateMask |= bits;
    else if (deactivateMask & bits)
        deactivateMask ^= bits;
}

bool Game::isActive(bool allowScriptPause) const {
    return deactivateMask == 0 || (allowScriptPause && deactivateMask == DEACTIVATE_SCRIPT);
}

bool Game::isResourceLimitReached(const std::string& resourceName) const {
    const std::string& category = GameConfig::getInstance()->getResourceCfg(resourceName).getLimitCategory();
    const uint32_t limit = static_cast<uint32_t>(gameInfo.getResourceLimit(resourceName));
    const uint32_t stored = static_cast<uint32_t>(gameInfo.getCategoryLimitStored(category));
    return stored >= limit;
}

void Game::startCitizenBowAction(Ability* ability, float number) {
    actionManager.setAction(std::make_unique<ActionCitizenBow>(ability, number));
}

void Game::startCitizenTreePlantingAction(Ability* ability) {
    actionManager.setAction(std::make_unique<ActionCitizenTreePlanting>(ability));
}

void Game::changeMapEx(StartGameInfo startInfo, const std::string& transferData) {
    startScenario(std::move(startInfo), transferData);
}

} // namespace QNL
