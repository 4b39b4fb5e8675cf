#include "game/frame/GameFlow.h"

#include "game/app/Brackenmoor.h"
#include "game/app/WndFunc.h"
#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameInfo.h"
#include "game/config/LanguageManager.h"
#include "game/frame/Coroutines.h"
#include "game/frame/EventSystem.h"
#include "game/frame/FrameShadows.h"
#include "game/frame/LoadingBackground.h"
#include "game/frame/RenderResourcesAhead.h"
#include "game/map/GameMap.h"
#include "game/render/BladeGrassRender.h"
#include "game/render/Landscape.h"
#include "game/save/AsyncSave.h"
#include "game/save/FileLevel.h"
#include "game/save/SaveFileHeader.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowAutosave.h"
#include "game/ui/WindowLoading.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowCity.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"
#include "game/ui/WindowProfessions.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/gui/GUIManager.h>
#include <engine/material/ShadersAhead.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderView.h>
#include <engine/scene/RenderQueuePool.h>

#include <plat/win.h>

#include <CEGUI/Window.h>

#include <functional>
#include <iomanip>
#include <mutex>
#include <sstream>
#include <thread>

namespace QNL {

std::atomic<int> prepareGameStage{0};

namespace {

std::atomic<int> runningLevelThreads{0};

FSM<int32_t, int32_t, 1>& flow() { return Game::instance().fsm; }

// Held by every game-flow signal, with the test of the state that leads to it: the main
// thread, a script on a worker and a level thread never cross between a test and its signal.
std::mutex& flowLock() {
    static std::mutex lock;
    return lock;
}

void signalFlow(int signal) {
    std::lock_guard<std::mutex> lock(flowLock());
    flow().signal(signal);
}

void setWindowVisible(const char* name, bool visible) {
    if (CEGUI::Window* window = WindowManager::getInstance()->getFixedWindow(name))
        window->setVisible(visible);
}

// The in-game windows hidden, the loading window shown with a new background and tip.
void showLoadingScreen() {
    WindowManager* windows = WindowManager::getInstance();
    windows->showLoadingScreen();
    if (WindowLoading* loading = windows->getLoadingWindow()) {
        loading->resetProgress();
        loading->newLoadingScreen();
        loadLoadingBackground(loading->getBackgroundPath());
    }
}

// The screen set up once per level start, before the level thread exists; the events the
// old level left undelivered go with it.
void prepareLevelStart() {
    // The level thread releases the map: nothing else may still work on it.
    GameMap::waitForWorkInFlight();
    GameMap::getInstance()->releaseObjectIcons();
    WindowManager::getInstance()->reset();
    // The images the old level's scripts loaded go: the next level's scripts may load them again.
    GUI::Manager::getInstance()->releaseLoadedImages();
    if (CEGUI::Window* root = GUI::Manager::getInstance()->getRootWindow())
        root->invalidate(true);
    showLoadingScreen();
    // The rain-occlusion map shows the old level's objects.
    forgetRainOcclusion();
    const size_t dropped = EventSystem::getInstance()->discardPending();
    if (dropped) {
        QLOG(0) << "Events of the previous level dropped: " << dropped;
    }
}

// Starts body on a detached thread and logs line with its handle.
void startLevelThread(void (*body)(), const char* line) {
    ++runningLevelThreads;
    std::thread thread([body] {
        body();
        --runningLevelThreads;
    });
    const auto handle = thread.native_handle();
    QLOG(0) << line << threadHandleText(static_cast<unsigned long long>(handle), sizeof handle);
    thread.detach();
}

void startLoadThread() { startLevelThread(levelLoadThread, "********** LOADING GAME LEVEL ********** id="); }

void startCreateThread() { startLevelThread(levelCreateThread, "********** CREATING GAME LEVEL ********** id="); }

bool requestAllowed(const char* warning) {
    const int state = getGameState();
    if (state == GAME_STATE_MENU || state == GAME_STATE_GAME)
        return true;
    QLOG(0) << warning << state;
    return false;
}

// A request's test, its settings and its signal, under the game flow's lock.
bool request(const char* warning, int signal, const std::function<void(GameInfo&)>& store) {
    std::lock_guard<std::mutex> lock(flowLock());
    if (!requestAllowed(warning))
        return false;
    store(Game::instance().getGameInfo());
    flow().signal(signal);
    return true;
}

bool requestLevel(const char* warning, const StartGameInfo& info, const std::string& transferData) {
    return request(warning, GAME_SIGNAL_CREATE, [&](GameInfo& gameInfo) {
        gameInfo.setStartGameInfo(info);
        gameInfo.setTransferData(transferData);
    });
}

// The render queue that the first in-game frame fills is made (once per process, about
// 10 MB) here rather than in that frame; the pool keeps it free for the frame.
void reserveFirstFrameQueue() {
    RenderQueuePool* pool = RenderQueuePool::getInstance();
    pool->release(pool->acquire());
}

// A level thread's last step: the clock measures the next frame from now, then the signal.
void handBack(int signal, RenderResourcesAhead& resources) {
    prepareGameStage = 4;
    updateProfessionsCount();
    reserveFirstFrameQueue();
    resources.finish();
    GameTime::getInstance()->resetFrameStamp();
    signalFlow(signal);
    prepareGameStage = 5;
}

// A creation that made no level goes back to the menu; the screen follows on the main
// thread.
void showMenuAfterFailedCreation() {
    postCoroutine([] {
        setWindowVisible("WindowLoading", false);
        showInGameMenu();
        // The player learns why: the map's reason in the one-button message.
        const std::string error = GameMap::hasInstance() ? GameMap::getInstance()->getCreateLevelError() : "";
        WindowManager::getInstance()->setPendingMessage(error.empty() ? "@create_level_failed@"
                                                                      : "@create_level_failed@\n" + error);
        return false;
    });
}

// The GUI cursor and, while the game window has the keyboard, the system cursor go to the
// middle of the root window. The root's area is in GUI pixels, the cursor in client pixels.
void centreCursor() {
    GUI::Manager* gui = GUI::Manager::getInstance();
    CEGUI::Window* root = gui->getRootWindow();
    if (!root)
        return;
    const CEGUI::URect& area = root->getArea();
    const float scale = gui->getScale();
    const float x = (area.d_max.d_x.d_offset - area.d_min.d_x.d_offset) * 0.5f * scale;
    const float y = (area.d_max.d_y.d_offset - area.d_min.d_y.d_offset) * 0.5f * scale;
    gui->injectMousePosition(x, y);
    if (GetForegroundWindow() != mainWindowHandle)
        return;
    POINT point{static_cast<LONG>(x), static_cast<LONG>(y)};
    ClientToScreen(mainWindowHandle, &point);
    SetCursorPos(point.x, point.y);
}

// The minimap's picture shows the level's generation code as its tooltip.
void showGenerationCode() {
    const uint32_t code = Game::instance().getGameInfo().startGameInfo.generationCode;
    const std::wstring text = LanguageManager::getInstance()->localize(L"@GenerationCode@: " + std::to_wstring(code));
    if (CEGUI::Window* miniMap = WindowManager::getInstance()->getFixedWindow("WindowMiniMap"))
        if (CEGUI::Window* image = miniMap->getChildRecursive("mapImage"))
            image->setTooltipText(toGuiString(text));
}

void prepareLevelForPlay(bool newLevel) {
    Game& game = Game::instance();
    GameMap* map = GameMap::getInstance();
    WindowManager* windows = WindowManager::getInstance();
    // The window states a loaded level saved (the loading screen hid the windows); a new level
    // has none.
    windows->applyWindowsPositions();
    windows->updateMiniMapTexture(map->getLandscape());
    game.setGameMode(GAME_MODE_CITY);
    game.setGameDeactivate(DEACTIVATE_PREPARE, false);
    setWindowVisible("WindowLoading", false);
    setWindowVisible("WindowFirstPerson", true);
    if (newLevel)
        for (const char* name : {"WindowMiniMap", "WindowCity", "WindowLogs"})
            setWindowVisible(name, true);
    map->refreshProfessionalCounts();
    map->onCreateLevel(newLevel);
    if (WindowLogs* logs = windows->getLogsWindow()) {
        if (newLevel)
            logs->reset();
        logs->syncFilterButtons();
    }
    // The city panel lists what the level stores.
    if (WindowCity* city = windows->getCityWindow())
        city->rebuildInventory();
    showGenerationCode();
    centreCursor();
    for (const auto& building : map->getBuildings()) {
        const BuildingConfig* config = building->getConfig();
        if (config && building->getCurrentState() == BUILDING_BUILT)
            building->paintGroundTexture(config->buildingNumTexture);
    }
    map->realChangeSkeletons();
}

// The state seen by the previous prepareToGameStart (0: no call yet).
int lastObservedState = 0;
int preparations = 0;
GameStartPreparationTimes preparationTimes;

} // namespace

std::function<void()> startLevelLoadThread = startLoadThread;
std::function<void()> startLevelCreateThread = startCreateThread;

int levelThreadsRunning() { return runningLevelThreads.load(); }

std::string threadHandleText(unsigned long long handle, size_t bytes) {
    std::ostringstream text;
    text << std::uppercase << std::hex << std::setfill('0') << std::setw(static_cast<int>(bytes * 2)) << handle;
    return text.str();
}

int getGameState() { return Game::instance().fsm.getCurrentState(); }

void setGameState(int state) { Game::instance().fsm.setCurrentState(state); }

bool startNewGame(const StartGameInfo& info) {
    return requestLevel("WARNING! New game can't start, game state: ", info, "{}");
}

StartGameInfo tutorialStartInfo() {
    StartGameInfo info;
    info.gameType = GAMETYPE_TUTORIAL;
    info.cityName = "TutorialCity";
    info.difficult = 1;
    info.climatType = 0;
    info.hasInitialBuildings = true;
    info.disastersModeActive = false;
    info.scenarioName.clear();
    info.generationCode = 2;
    info.landSize = 512;
    info.mountainsType = 0;
    return info;
}

bool startTutorial() {
    return requestLevel("WARNING! Tutorial can't start, game state: ", tutorialStartInfo(), "{}");
}

bool startScenario(StartGameInfo info, std::string transferData) {
    // A script's land size that no level can have would stop the game once it is stored.
    if (!GameInfo::isValidLandSize(info.landSize)) {
        QLOG(0) << "WARNING! Scenario can't start, land size: " << info.landSize
                << " (Land size should be 512, 1024 or 2048)";
        return false;
    }
    return requestLevel("WARNING! Scenario can't start, game state: ", info, transferData);
}

bool startLoad(const std::wstring& savePath) {
    return request("WARNING! Load level can't start, game state: ", GAME_SIGNAL_LOAD,
                   [&savePath](GameInfo& gameInfo) { gameInfo.levelPath = savePath; });
}

bool signalGameFlowIn(int state, int signal, int* found) {
    std::lock_guard<std::mutex> lock(flowLock());
    const int current = getGameState();
    if (found)
        *found = current;
    if (current != state)
        return false;
    flow().signal(signal);
    return true;
}

void levelLoadThread() {
    RenderResourcesAhead resources;
    guardedStep(QNL_HERE, [&resources] { resources.start(); });
    bool loaded = false;
    SaveFileHeader header{};
    guardedStep(QNL_HERE, [&loaded, &header, &resources] {
        prepareGameStage = 1;
        header.init();
        loaded = FileLevel::load(Game::instance().getGameInfo().levelPath, &header);
        if (!loaded) {
            QLOG(0) << "ERROR LEVEL LOAD!";
            // A next level's thread may start as soon as the menu is back.
            resources.wait();
            signalFlow(GAME_SIGNAL_LOAD_FAILED);
        }
    });
    if (!loaded)
        return;
    guardedStep(QNL_HERE, [&header] { regenerateTerrainLayers(header); });
    guardedStep(QNL_HERE, [&resources] { handBack(GAME_SIGNAL_LOADED, resources); });
}

bool regenerateTerrainLayers(const SaveFileHeader& header) {
    Landscape* landscape = GameMap::getInstance()->getLandscape();
    if (!landscape)
        return false;
    // A save whose layer block holds one byte a cell keeps its layers.
    const uint32_t side = landscape->getLandSize();
    if (header.textures.unpackedSize == side * side)
        return false;
    prepareGameStage = 3;
    landscape->generateSplatting();
    return true;
}

namespace {

// The shaders that every new land makes again compile on the workers while it is made. A
// prepared map's size is known only once the map is read: its land's compile in place.
void startLevelShadersAhead(ShadersAhead& ahead) {
    if (!Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return;
    const StartGameInfo& start = Game::instance().getGameInfo().startGameInfo;
    if (start.customMapPath.empty())
        HeightMap::startShadersAhead(ahead, static_cast<uint16_t>(start.landSize));
    BladeGrassRender::startShadersAhead(ahead);
    Landscape::startPatchShadersAhead(ahead);
}

} // namespace

void levelCreateThread() {
    ShadersAhead ahead;
    startLevelShadersAhead(ahead);
    RenderResourcesAhead resources;
    guardedStep(QNL_HERE, [&resources] { resources.start(); });
    bool created = false;
    guardedStep(QNL_HERE, [&created] {
        prepareGameStage = 2;
        created = GameMap::getInstance()->createLevel();
    });
    if (!created) {
        // Kept from the earlier level creation: a prepared map that is no map leads back to
        // the menu (6 to 1 by signal 7).
        QLOG(2) << "levelCreateThread: no level created";
        // A next level's thread may start as soon as the menu is back.
        resources.wait();
        showMenuAfterFailedCreation();
        signalFlow(GAME_SIGNAL_LOAD_FAILED);
        return;
    }
    // The new land's terrain layers, then the grass that grows on its grass layers.
    guardedStep(QNL_HERE, [] {
        prepareGameStage = 3;
        GameMap* map = GameMap::getInstance();
        if (Landscape* landscape = map->getLandscape())
            landscape->generateSplatting();
        map->initGrassHeight();
    });
    guardedStep(QNL_HERE, [&resources] { handBack(GAME_SIGNAL_CREATED, resources); });
}

void prepareToGameStart() {
    guardedStep(QNL_HERE, "prepareToGameStart()", [] {
        const int state = getGameState();
        if (lastObservedState == 0)
            lastObservedState = state;
        if (state == lastObservedState)
            return;
        if (state != GAME_STATE_GAME) {
            lastObservedState = state;
            return;
        }
        const bool newLevel = lastObservedState == GAME_STATE_CREATING;
        preparationTimes.started = std::chrono::steady_clock::now();
        QLOG(0) << "Start prepare to game";
        guardedStep(QNL_HERE, "prepareToGameStart(checkImagesetsToLoad)",
                    [] { GUI::Manager::getInstance()->checkImagesetsToLoad(); });
        // Its failures are reported without a context.
        guardedStep(QNL_HERE, [newLevel] { prepareLevelForPlay(newLevel); });
        QLOG(0) << "End prepare to game";
        preparationTimes.ended = std::chrono::steady_clock::now();
        ++preparations;
        lastObservedState = state;
    });
}

bool inGamePhaseDue() { return getGameState() == GAME_STATE_GAME && lastObservedState == GAME_STATE_GAME; }

int gameStartPreparationCount() { return preparations; }

GameStartPreparationTimes lastGameStartPreparation() { return preparationTimes; }

void dispatchGameFlow() {
    Game& game = Game::instance();
    if (getGameState() == GAME_STATE_LOAD_REQUESTED) {
        prepareLevelStart();
        signalFlow(GAME_SIGNAL_LOAD);
        // Seen as the preparation's last state: a level handed back before the preparation
        // looks (even in this frame) is prepared before it is drawn.
        lastObservedState = GAME_STATE_LOADING;
        game.reset();
        if (startLevelLoadThread)
            startLevelLoadThread();
    } else if (getGameState() == GAME_STATE_CREATE_REQUESTED) {
        prepareLevelStart();
        signalFlow(GAME_SIGNAL_CREATE);
        lastObservedState = GAME_STATE_CREATING;
        game.reset();
        if (startLevelCreateThread)
            startLevelCreateThread();
    } else if (getGameState() == GAME_STATE_SAVE_REQUESTED) {
        signalFlow(GAME_SIGNAL_SAVE);
        startSaveJob(game.getGameInfo().getSaveName());
        QLOG(0) << "START SAVE TASK";
        if (!game.getGameInfo().isAutosaveRequest())
            showInGameMenu();
        GameTime::getInstance()->resetFrameStamp();
        signalFlow(GAME_SIGNAL_SAVE_STARTED);
    }
}

void releaseFinishedSaveJob() {
    if (!saveJob || !saveJob->isDone())
        return;
    saveJob.reset();
    // The autosave window shows while a save runs.
    if (WindowAutosave* notice = WindowManager::getInstance()->getAutosaveWindow())
        notice->hide();
    QLOG(0) << "END SAVE LEVEL (mem: " << getAppMemUsage() << ")";
}

} // namespace QNL
