// A new game set up in a real SDL window on an X server (Xvfb in CI): the pointer and the
// button go through the window layer and the input manager into the GUI; "New" opens the
// new-game window with its defaults, a valid map code and the terrain preview drawn on the
// presented frame; "ok" requests the level and the loading screen shows its tip and bar; the
// level is created while the frames go on and the game then runs its in-game frames, where
// the player uses the tools with the mouse and the keys. Skipped without a display.
#include "tests/game/app/WindowTestSupport.h"
#include "tests/game/app/xvfb/MenuWindowXvfb.h"
#include "tests/support/BufferReadback.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/ScriptValues.h"
#include "tests/support/SlowMachineGraphics.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ViewPixels.h"

#include <engine/core/FS.h>
#include <engine/gui/InputManager.h>
#include <engine/material/Material.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderOptions.h>
#include <engine/scene/Camera.h>
#include <engine/scene/ModelPrefab.h>
#include <engine/scene/PrefabManager.h>
#include <game/actions/ActionAnimalMove.h>
#include <game/actions/ActionBuilding.h>
#include <game/actions/ActionCitizenBow.h>
#include <game/actions/ActionCitizenGame.h>
#include <game/actions/ActionCitizenTreePlanting.h>
#include <game/actions/ActionControllerArea3D.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionPavement.h>
#include <game/actions/ActionPriority.h>
#include <game/actions/ActionResCollect.h>
#include <game/actions/ActionResCollectCancel.h>
#include <game/actions/ActionRoad.h>
#include <game/actions/ActionSizableBuilding.h>
#include <game/actions/ActionTerramorphing.h>
#include <game/actions/ActionUtils.h>
#include <game/actions/BuildingArea.h>
#include <game/actions/CollectionAreaTool.h>
#include <game/app/Brackenmoor.h>
#include <game/buildings/Building.h>
#include <game/buildings/TerramorphingCell.h>
#include <game/citizens/Human.h>
#include <game/config/BuildingConfig.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/render/Landscape.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/TiledLights.h>
#include <game/render/WorldRenderer.h>
#include <game/ui/HotkeyTable.h>
#include <game/ui/LandscapePick.h>
#include <game/ui/WindowBuildingInfo.h>
#include <game/ui/SaveFolder.h>
#include <game/ui/WindowLogs.h>
#include <game/ui/WindowDialog.h>
#include <game/app/FrameTime.h>
#include <game/app/RenderDetails.h>
#include <game/app/UserSettings.h>
#include <game/config/GameConfig.h>
#include <game/config/LanguageManager.h>
#include <game/config/StartGameInfo.h>
#include <game/frame/Coroutines.h>
#include <game/frame/EventSystem.h>
#include <game/frame/FrameUpdate.h>
#include <game/frame/GameFlow.h>
#include <game/frame/InterframeUpdate.h>
#include <game/frame/LoadingBackground.h>
#include <game/map/GameMap.h>
#include <game/script/GameLuaMachine.h>
#include <game/script/ShareToScripts.h>
#include <game/input/CameraBase.h>
#include <game/input/CameraManager.h>
#include <game/input/GameInput.h>
#include <game/terrain/CellRect.h>
#include <game/terrain/HeightMap.h>
#include <game/ui/WindowConfirmation.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowLevel.h>
#include <game/ui/WindowLoading.h>
#include <game/ui/WindowManager.h>
#include <game/ui/WindowMenu.h>
#include <game/ui/WindowOptions.h>
#include <game/ui/WindowNewGame.h>
#include <game/world/Game.h>
#include <game/world/GameResource.h>
#include <game/world/GameTime.h>
#include <game/world/LiveObject.h>
#include <plat/testing/Isolation.h>
#include <plat/testing/clock.h>
#include <plat/testing/config.h>
#include <plat/testing/vfs.h>
#include <plat/testing/window.h>
#include <plat/trove.h>

#include <CEGUI/GUIContext.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/ItemEntry.h>
#include <CEGUI/widgets/ItemListbox.h>
#include <CEGUI/widgets/ProgressBar.h>
#include <CEGUI/widgets/TabControl.h>
#include <CEGUI/widgets/ToggleButton.h>

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

using namespace QNL;
using namespace windowtest;

namespace {

class NewGameXvfb : public xvfbtest::MenuWindowXvfb {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        MainWindowTest::SetUp();
        // A player's window of 960 x 540: the settlement's window and the game log take a good
        // part of it, and the clicks into the world go around them. The player's machine is
        // slow: the graphics options are the lowest.
        UserSettings::setValue("WinWidth", 960);
        UserSettings::setValue("WinHeight", 540);
        graphics.emplace();
        // As the start-up: the material shaders write world normals, which the lighting reads.
        setShaderOption("normals", "world");
        plat::testing::setConfig("BRK_WINDOW", "sdl");
        testsupport::startCaptures("captures");
        xvfbtest::mountPack("gui.pak", L"GUI");
        xvfbtest::mountPack("shaders.pak", L"shaders");
        xvfbtest::mountPack("cfg.pak", L"cfg");
        // The new level's script session and the models of what it scatters.
        xvfbtest::mountPack("scripts.pak", L"scripts");
        xvfbtest::mountPack("models.pak", L"models");
        xvfbtest::mountPack("textures.pak", L"textures");
        // The birds' characters.
        xvfbtest::mountPack("anim.pak", L"anim");
        // The schemes the models' materials name (the materials come with the house's photo).
        xvfbtest::mountPack("msm.pak", L"msm");
        LanguageManager::destroyInstance();
        GameConfig::getInstance()->settlementTitles = {"Heidekamp"};
        GameConfig::getInstance()->tips = {{"GameSkin1/tip_winter", "@tip_winter@"}};
        // The buildings' status icons, made at start-up: a new game's houses have residents.
        initBuildingStatusIcons();
        openMenuWindow();
        // The shared pipeline states, made with the view as the start-up makes them.
        createRenderStates();
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        // The rounds' buildings go with their level.
        house.reset();
        pavement.reset();
        pastures.clear();
        screenVS = RefPtr<VertexShader>();
        texturePS = RefPtr<PixelShader>();
        releaseRenderStates();
        // A season's autosave started in the last frames ends with its level, not in the next
        // test (its writer goes with this test's folder).
        if (saveJob) {
            waitJob(saveJob);
            saveJob.reset();
        }
        closeMenuWindows();
        GUI::Manager::getInstance()->shutdown();
        GameConfig::destroyInstance();
        LanguageManager::destroyInstance();
        setGameState(1);
        prepareToGameStart();
        clearCoroutines();
        prepareGameStage = 0;
        GameMap::destroyInstance();
        GameLuaMachine::destroyInstance();
        releaseLoadingBackground();
        // The level's prefabs and their materials go before the graphics root's statics.
        PrefabManager::getInstance()->releasePrefabs();
        Graphics::getInstance()->FreeUnusedResources();
        deleteProfilerStages();
        delete g_postEffectHDR;
        g_postEffectHDR = nullptr;
        delete g_postEffectBloom;
        g_postEffectBloom = nullptr;
        frameQuery.reset();
        for (const char* pack : {"gui.pak", "shaders.pak", "cfg.pak", "scripts.pak", "models.pak", "textures.pak",
                                 "materials.pak", "anim.pak", "msm.pak"})
            plat::testing::vfs::unmount(pack);
        Game& game = Game::instance();
        game.getGameInfo().setStartGameInfo(StartGameInfo());
        game.getGameInfo().transferData.clear();
        game.deactivateMask = DEACTIVATE_PREPARE;
        setGameState(1);
        setShaderOption("normals", "default");
        graphics.reset();
        MainWindowTest::TearDown();
    }

    // One pass of the loop: the frame (with its texture uploads), the messages and the poll.
    void loopPass() {
        frameUpdate();
        ++presents;
        pump();
        stateAtInput = getGameState();
        InputManager::getInstance()->processInput();
    }

    // The last presented frame as the device captured it, RGBA words (red lowest).
    std::vector<uint32_t> lastFrame() {
        testsupport::CapturedFrame captured = testsupport::readCapturedFrame("captures", presents - 1);
        frameWidth = captured.width;
        return std::move(captured.pixels);
    }

    // A whole pass of the main loop: the frame time, the pass above, then between frames.
    // With long frames, the clock first moves on to just under a second after the last pass:
    // the longest step the frame time takes, as on a slow machine.
    void mainLoopPass() {
        if (longFrames) {
            const DWORD since = timeGetTime() - lastPassMs;
            if (since < longFrameMs)
                plat::testing::skipClockAhead(longFrameMs - since);
        }
        lastPassMs = timeGetTime();
        frameTimeStep();
        loopPass();
        interframeUpdate();
    }

    std::optional<testsupport::SlowMachineGraphicsScope> graphics;
    int presents = 0;
    int frameWidth = 0;
    // The game state when the last pass polled the input.
    int32_t stateAtInput = 0;
    // In play, or in the frame or two of a season's autosave.
    static bool playsOn() {
        const int32_t state = getGameState();
        return state == GAME_STATE_GAME || ((state == GAME_STATE_SAVE_REQUESTED || state == GAME_STATE_SAVE_STARTING) &&
                                            Game::instance().getGameInfo().isAutosaveRequest());
    }
    // While set, each pass is a frame of longFrameMs (the top-speed rounds: 9.8 s of game time).
    bool longFrames = false;
    static constexpr DWORD longFrameMs = 980;
    DWORD lastPassMs = 0;

    // Main-loop passes until done answers true or the time is up; done's last answer.
    bool passUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(300)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            mainLoopPass();
        return done();
    }
    // Main-loop passes until done answers true or the game's clock has run gameSecs on; done's
    // last answer. A frame of a second or more adds nothing to the game's clock, so on a loaded
    // machine the game runs slower than the wall clock: the budget is the game's time, and the
    // passes end early only when that clock stands still for stillPasses passes in a row.
    static constexpr int stillPasses = 300;
    bool passUntilGameTime(const std::function<bool()>& done, uint32_t gameSecs) {
        GameTime* clock = GameTime::getInstance();
        const uint32_t started = clock->getTotalSecs();
        uint32_t last = started;
        int still = 0;
        while (!done() && clock->getTotalSecs() - started < gameSecs && still < stillPasses) {
            mainLoopPass();
            still = clock->getTotalSecs() == last ? still + 1 : 0;
            last = clock->getTotalSecs();
        }
        clockStoodStill = still >= stillPasses;
        return done();
    }
    // Whether the last passUntilGameTime ended because the game's clock stood still.
    bool clockStoodStill = false;
    std::string clockReport() const {
        return clockStoodStill ? " (the game's clock stood still for " + std::to_string(stillPasses) + " passes)"
                               : std::string();
    }
    // A key pressed and released as a player would, a pass apart. The keys of the tools and
    // of the build menu work only in play: in the frame or two of a season's autosave they do
    // nothing, and the player presses again once it has begun.
    void pressKey(int sdlScancode) {
        static const std::set<int> playKeys = {SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_F, SDL_SCANCODE_H,
                                               SDL_SCANCODE_K, SDL_SCANCODE_M, SDL_SCANCODE_N, SDL_SCANCODE_P,
                                               SDL_SCANCODE_V};
        for (int attempt = 0; attempt < 3; ++attempt) {
            plat::testing::win::injectKey(sdlScancode, true);
            mainLoopPass();
            const int32_t seen = stateAtInput;
            plat::testing::win::injectKey(sdlScancode, false);
            mainLoopPass();
            if (!playKeys.count(sdlScancode) || (seen != GAME_STATE_SAVE_REQUESTED && seen != GAME_STATE_SAVE_STARTING))
                return;
            passUntil([] { return getGameState() == GAME_STATE_GAME; }, std::chrono::seconds(60));
        }
    }
    // A key pressed and released within one pass, as a quick tap on a slow frame.
    void tapKey(int sdlScancode) {
        plat::testing::win::injectKey(sdlScancode, true);
        plat::testing::win::injectKey(sdlScancode, false);
        mainLoopPass();
    }
    // The pointer moved to client pixel (x, y), then one pass.
    void moveTo(int x, int y) {
        POINT now{};
        GetCursorPos(&now);
        ScreenToClient(mainWindow, &now);
        plat::testing::win::injectMouseMove(x, y, x - now.x, y - now.y);
        mainLoopPass();
    }
    void leftButton(bool down) {
        plat::testing::win::injectMouseButton(1, down);
        mainLoopPass();
    }

    void okCreatesTheLevelWhileFramesGoOnAndTheGameThenRunsInGameFrames();

    // --- one new game played through, round by round ---
    // The tool the action manager holds, as Tool; null when it is another.
    template <class Tool>
    static Tool* currentTool() {
        return dynamic_cast<Tool*>(Game::instance().getActionManager().getAction());
    }
    static std::string toolName() {
        const Action* tool = Game::instance().getActionManager().getAction();
        return tool ? tool->getName() : std::string("no tool");
    }
    // Passes until the camera has held still for that many frames.
    bool waitStill(int frames);
    // The view scrolled over ground point (x, z), as the player does.
    bool lookAt(float x, float z);
    // The road sites of the road tool's road.
    size_t roadSites() const;
    // A short click of the right button.
    void rightClick();
    // The left button pressed at (x0, y0), the pointer moved in steps to (x1, y1), released.
    void drag(int x0, int y0, int x1, int y1);
    // The client pixels of ground points (x0, z0) and (x1, z1), the view scrolled over their
    // middle when one lies away from the view's middle; false when one is still out of view or
    // under a window.
    bool groundPixels(float x0, float z0, float x1, float z1, int& px0, int& py0, int& px1, int& py1);
    // The pixels of two opposite corner cells of the rectangle (groundPixels), west first, of
    // either diagonal; false when neither is in view and clear of the windows. endRow: the east
    // corner's row.
    bool cornerPixels(const CellRect& rect, int& px0, int& py0, int& px1, int& py1, int32_t* endRow = nullptr);
    // A drag between the corners of cornerPixels; false when they are out of view.
    bool dragOver(const CellRect& rect);
    // A click on ground point at (groundPixels); false when it is out of view.
    bool clickGround(const D3DXVECTOR2& at);
    // Why the last groundPixels found no pixel: the points out of view, the windows over them.
    std::string groundMiss;
    // A pass, then its scene as drawn presented and captured; the picture kept as file.
    testsupport::CapturedFrame sceneShot(const std::string& file);
    // Two frames lit and composed as the player sees them, the exposure settled before them as
    // the player's frames settle it; the last, drawn without the interface, kept as file.
    testsupport::CapturedFrame litShot(const std::string& file);
    // The lit shot's exposures, frame by frame, each with the mean brightness it came from.
    std::string litExposures;
    RefPtr<VertexShader> screenVS;
    RefPtr<PixelShader> texturePS;

public:
    void startPlaying();
    void placeHouse();
    void drawRoad();
    void layPavementOnSlope();
    void layFields();
    void markCollection();
    void prioritiseSite();
    void shapeTerrain();
    void layPastures();
    void buildAtTopSpeed();
    void finishAtTopSpeed();
    void moveSheep();
    void photographFinishedHouse();
    std::string collectionReport() const;
    std::string pastureReport(const Building& pasture) const;
    void cancelCollection();
    void useToolsAtTheMapEdge();
    void takeCitizenIntoFirstPerson();
    void useCitizenTools();
    void saveAndLoadAgain();

protected:

    std::shared_ptr<Building> house;
    D3DXVECTOR2 housePos{0.0f, 0.0f};
    std::string houseName;
    std::string roadName;
    // The pavement laid on a slope, its block's anchor and its height.
    std::shared_ptr<Building> pavement;
    int32_t pavementX = 0, pavementY = 0, pavementHeight = 0;
    // The field's site.
    uint32_t fieldSite = 0;
    // The sources marked for collection and the rectangle they were marked in.
    std::vector<uint32_t> marked;
    // Their cell columns, in the order of marked.
    std::vector<int> markedColumns;
    CellRect collectRect;
    // The terrain shaping site, its rectangle and the height its inner vertices are bound for.
    uint32_t terrainSite = 0;
    CellRect terrainRect;
    float terrainHeight = 0.0f;
    std::vector<TerramorphingCell> terrainCells;
    // The pastures laid out; one's sheep is moved to the other.
    std::vector<std::shared_ptr<Building>> pastures;
    // Whether a settler has been seen collecting a marked source.
    bool collecting = false;
    void noteCollecting() {
        for (const uint32_t uid : marked)
            collecting = collecting || GameMap::getInstance()->isResourceRemoving(uid);
    }
    // What changed for the shepherds and the pastures while they were built, with the game time.
    std::ostringstream shepherdLog;
    // Game events 25 seen, their texts.
    struct SeenEvents {
        std::mutex mutex;
        std::vector<std::string> texts;
    };
    std::shared_ptr<SeenEvents> collectEvents = std::make_shared<SeenEvents>();

    // Moves the pointer over the window's centre and clicks with the left button.
    void click(CEGUI::Window* window) {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        const float scale = GUI::Manager::getInstance()->getScale();
        const int x = int((area.left() + area.right()) / 2.0f * scale);
        const int y = int((area.top() + area.bottom()) / 2.0f * scale);
        POINT now{};
        GetCursorPos(&now);
        ScreenToClient(mainWindow, &now);
        plat::testing::win::injectMouseMove(x, y, x - now.x + 1, y - now.y + 1);
        loopPass();
        plat::testing::win::injectMouseButton(1, true);
        plat::testing::win::injectMouseButton(1, false);
        loopPass();
    }
};

TEST_F(NewGameXvfb, anOptionAppliedOnItsTabIsKeptWhenTheOptionsWindowOpensAgain) {
    loopPass();
    CEGUI::Window* menu = WindowManager::getInstance()->getMenuWindow()->getRoot();
    WindowOptions* options = WindowManager::getInstance()->getOptionsWindow();
    ASSERT_NE(options, nullptr);
    click(menu->getChild("Options"));
    ASSERT_TRUE(options->getRoot()->isVisible());
    static_cast<CEGUI::TabControl*>(options->get("TabControl"))->setSelectedTab("Options_game");
    loopPass();
    auto* inversion = static_cast<CEGUI::ToggleButton*>(options->get("mouse_inversion_check"));
    auto* leftHand = static_cast<CEGUI::ToggleButton*>(options->get("change_buttons_check"));
    ASSERT_FALSE(inversion->isSelected());
    click(inversion);
    ASSERT_TRUE(inversion->isSelected());
    click(options->get("gm_apply"));
    EXPECT_EQ(UserSettings::getValue("MouseInversion", std::string()), "1");
    EXPECT_TRUE(mouseInversion);
    // A change that is not applied goes with the close button.
    click(leftHand);
    ASSERT_TRUE(leftHand->isSelected());
    click(options->get("__auto_close__"));
    EXPECT_FALSE(options->getRoot()->isVisible());
    EXPECT_EQ(UserSettings::getValue("MouseLeftHand", std::string()), "0");

    click(menu->getChild("Options"));
    ASSERT_TRUE(options->getRoot()->isVisible());
    EXPECT_TRUE(inversion->isSelected());
    EXPECT_FALSE(leftHand->isSelected());
    mouseInversion = false;
}

TEST_F(NewGameXvfb, newOpensTheWindowWithItsDefaultsAndOkRequestsTheLevel) {
    loopPass();
    WindowMenu* menu = WindowManager::getInstance()->getMenuWindow();
    click(menu->getRoot()->getChild("New"));
    WindowNewGame* window = menu->getNewGameWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->getRoot()->isVisible());

    // The defaults, translated.
    const auto selected = [window](const char* box) {
        auto* combo = static_cast<CEGUI::Combobox*>(window->getRoot()->getChildRecursive(box));
        return std::string(combo->getSelectedItem()->getText().c_str());
    };
    EXPECT_EQ(selected("size_cmb"), "Small");
    EXPECT_EQ(selected("relief_cmb"), "Flat");
    EXPECT_EQ(selected("difficulty_cmb"), "Normal");
    EXPECT_EQ(selected("climate_cmb"), "Mild");
    EXPECT_EQ(selected("map_cmb"), "Random map");
    EXPECT_EQ(window->getTitle(), L"Heidekamp");
    CEGUI::Window* code = window->getRoot()->getChildRecursive("code_edit");
    const std::string codeText = code->getText().c_str();
    EXPECT_GE(codeText.size(), 1u);
    EXPECT_LE(codeText.size(), 10u);
    EXPECT_EQ(codeText.find_first_not_of("0123456789"), std::string::npos);
    // The map-code rules on the typed text.
    code->setText("12a");
    EXPECT_EQ(code->getText(), "0");
    code->setText("4294967296");
    EXPECT_EQ(code->getText(), "4294967295");

    // The next passes rebuild the preview for the new code and upload it; it is drawn.
    const int previews = WindowManager::getInstance()->mapPreviewCount;
    menu->onUpdate();
    EXPECT_EQ(WindowManager::getInstance()->mapPreviewCount, previews + 1);
    loopPass();
    EXPECT_FALSE(WindowManager::getInstance()->isPreviewUploadPending());
    EXPECT_EQ(window->getHeightMap().getGenerationCode(), 4294967295u);
    const std::vector<uint32_t> preview = lastFrame();
    ASSERT_FALSE(preview.empty());
    CEGUI::Window* image = window->getRoot()->getChildRecursive("ImageMapPreview");
    const CEGUI::Rectf area = image->getUnclippedOuterRect().get();
    int lit = 0;
    for (int i = 1; i < 10; ++i) {
        const int x = int(area.left() + area.getWidth() * float(i) / 10.0f);
        const int y = int(area.top() + area.getHeight() * float(i) / 10.0f);
        if (!preview.empty() && (preview[size_t(y) * size_t(frameWidth) + size_t(x)] & 0x00FFFFFFu) != 0)
            ++lit;
    }
    EXPECT_EQ(lit, 9);

    // "ok" asks the game flow for the level; the loading screen shows its tip and its bar.
    click(window->getRoot()->getChildRecursive("ok"));
    EXPECT_EQ(getGameState(), 5);
    const StartGameInfo& start = Game::instance().getGameInfo().getStartGameInfo();
    EXPECT_EQ(start.generationCode, 4294967295u);
    EXPECT_EQ(start.landSize, 512u);
    EXPECT_EQ(start.cityName, "Heidekamp");
    WindowManager::getInstance()->showLoadingScreen();
    WindowLoading* loading = WindowManager::getInstance()->getLoadingWindow();
    loading->newLoadingScreen();
    loading->setLoadCount(4);
    loading->addProgress(1);
    loading->onUpdate();
    EXPECT_EQ(std::string(loading->getRoot()->getChild("tipText")->getText().c_str()),
              "Stock firewood before winter.");
    EXPECT_FLOAT_EQ(
        static_cast<CEGUI::ProgressBar*>(loading->getRoot()->getChild("ProgressBarLevelLoad"))->getProgress(),
        0.25f);
    EXPECT_FALSE(menu->getRoot()->isVisible());
    setGameState(1);
}

// New and OK in the menu: the level is created while frames go on, and the game then runs
// in-game frames on the level's script session.
void NewGameXvfb::okCreatesTheLevelWhileFramesGoOnAndTheGameThenRunsInGameFrames() {
    loopPass();
    WindowMenu* menu = WindowManager::getInstance()->getMenuWindow();
    click(menu->getRoot()->getChild("New"));
    WindowNewGame* window = menu->getNewGameWindow();
    ASSERT_NE(window, nullptr);
    // One map code: the same land, trees and slopes on every run.
    window->get("code_edit")->setText("20261217");
    ASSERT_EQ(window->getCode(), 20261217u);
    // No fire, storm or raid: the rounds wait for the player's own sites.
    ASSERT_TRUE(window->isDisastersModeActive());
    click(window->get("disaster_check"));
    ASSERT_FALSE(window->isDisastersModeActive());
    click(window->getRoot()->getChildRecursive("ok"));
    ASSERT_EQ(getGameState(), GAME_STATE_CREATE_REQUESTED);
    EXPECT_FALSE(Game::instance().getGameInfo().getStartGameInfo().disastersModeActive);
    // The level start loads the background the loading window picked.
    mainLoopPass();
    const RefPtr<Texture>& background = loadingBackgroundTexture();
    ASSERT_TRUE(background);
    std::wstring name = background->getName();
    std::transform(name.begin(), name.end(), name.begin(), ::towlower);
    const std::wstring picked =
        L"bg" + std::to_wstring(WindowManager::getInstance()->getLoadingWindow()->getBackgroundNumber()) + L".dds";
    EXPECT_EQ(name.substr(name.size() - std::min(name.size(), picked.size())), picked) << name.c_str();
    int creatingFrames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (logIndex("End prepare to game") < 0 && std::chrono::steady_clock::now() < deadline) {
        mainLoopPass();
        creatingFrames += getGameState() == GAME_STATE_CREATING ? 1 : 0;
    }
    ASSERT_GE(logIndex("End prepare to game"), 0);
    EXPECT_GE(creatingFrames, 1) << "frames go on while the level thread works";
    // The game goes on: in game every frame, on the level's script session.
    for (int frame = 0; frame < 60; ++frame) {
        mainLoopPass();
        ASSERT_EQ(getGameState(), GAME_STATE_GAME) << "frame " << frame;
    }
    ASSERT_TRUE(GameLuaMachine::hasInstance());
    GameLuaMachine* scripts = GameLuaMachine::getInstance();
    ASSERT_NE(scripts->getMainState(), nullptr);
    EXPECT_EQ(scripts->getGlobalString("SCENARIO_OPTIONS"), "{}");
    EXPECT_EQ(GameMap::getInstance()->getLandSize(), 512);
    const std::vector<std::string> lines = testsupport::logMessages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Start prepare to game"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "End prepare to game"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "STOP"), 0);
    // The new level's city, log and minimap windows show.
    for (const char* name : {"WindowCity", "WindowLogs", "WindowMiniMap"}) {
        const CEGUI::Window* shown = WindowManager::getInstance()->getFixedWindow(name);
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_TRUE(shown->isEffectiveVisible()) << name;
    }
    const auto endCreate = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("END CREATE LEVEL (mem: ", 0) == 0;
    });
    ASSERT_NE(endCreate, lines.end());
    EXPECT_LT(endCreate - lines.begin(), logIndex("Start prepare to game"));
}

// The game log's lines, oldest first, as UTF-8.
std::vector<std::string> gameLogLines() {
    std::vector<std::string> lines;
    if (WindowLogs* logs = WindowLogs::getInstance())
        for (const WindowLogs::Entry& entry : logs->entries())
            lines.emplace_back(entry.text.begin(), entry.text.end());
    return lines;
}

// The number just before " text" in the newest game log line that holds it; 0 when none.
size_t loggedCount(const std::string& text) {
    size_t count = 0;
    for (const std::string& line : gameLogLines()) {
        const size_t at = line.find(" " + text);
        if (at == std::string::npos)
            continue;
        size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(line[start - 1])))
            --start;
        count = start < at ? std::stoul(line.substr(start, at - start)) : 0;
    }
    return count;
}

bool gameLogHas(const std::string& part) {
    const std::vector<std::string> lines = gameLogLines();
    return std::any_of(lines.begin(), lines.end(), [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

// The client pixel where a world point is drawn, within limit of the way to the view's edges.
bool pixelOf(const D3DXVECTOR3& point, int& x, int& y, float limit = 0.8f) {
    return testsupport::pixelOf(point, x, y, limit);
}

// The lowest and highest ground from radius cells before cell (x, z) to far cells after it,
// on both axes.
std::pair<float, float> groundRange(const Landscape& land, int x, int z, int radius = 3, int far = 3) {
    float low = 1e9f, high = -1e9f;
    for (int dz = -radius; dz <= far; ++dz)
        for (int dx = -radius; dx <= far; ++dx) {
            const float h = land.getHeight(float(x + dx), float(z + dz));
            low = std::min(low, h);
            high = std::max(high, h);
        }
    return {low, high};
}

// Places on land whose ground spread over the square of side cells from (x, z) lies within
// [minSpread, maxSpread], away from every building and off the avoided cells, nearest to point
// first.
std::vector<std::pair<int, int>> groundPlaces(const D3DXVECTOR2& point, int side, int step, float minSpread,
                                              float maxSpread, size_t count,
                                              const CellRect* avoid = nullptr) {
    const Landscape& land = *GameMap::getInstance()->getLandscape();
    const int size = GameMap::getInstance()->getLandSize();
    const float clearance = float(side) + 8.0f;
    std::vector<std::pair<float, std::pair<int, int>>> places;
    for (int z = 8 + step / 2; z < size - side - 8; z += step)
        for (int x = 8 + step / 2; x < size - side - 8; x += step) {
            const auto [low, high] = groundRange(land, x + side / 2, z + side / 2, side / 2, side - side / 2);
            if (low < 0.5f || high - low < minSpread || high - low > maxSpread ||
                (avoid && avoid->isIntersected(CellRect{x, z, x + side - 1, z + side - 1})))
                continue;
            const D3DXVECTOR2 centre(float(x) + float(side) * 0.5f, float(z) + float(side) * 0.5f);
            bool clear = true;
            for (const auto& building : GameMap::getInstance()->getBuildings()) {
                const D3DXVECTOR2 d = building->getPos() - centre;
                clear = clear && d.x * d.x + d.y * d.y > clearance * clearance;
            }
            const D3DXVECTOR2 d = centre - point;
            if (clear)
                places.push_back({d.x * d.x + d.y * d.y, {x, z}});
        }
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<int, int>> nearest;
    for (size_t i = 0; i < places.size() && i < count; ++i)
        nearest.push_back(places[i].second);
    return nearest;
}

// While it lives the clock holds still at a dry midday of the first day of the current year,
// so that a picture's light (the time of day, the season's sun) does not hang on how long the
// rounds before it took; then it goes on as it was.
struct MiddayHeld {
    GameTime& clock = *GameTime::getInstance();
    const uint64_t time = clock.time;
    const bool pause = clock.pause, scriptWeather = clock.scriptWeather;
    const int32_t rainFall = clock.scriptRainFall;
    const float temperature = clock.scriptTemperature;
    MiddayHeld() {
        clock.pause = true;
        clock.time = time - time % (4 * GameTime::seasonMs) + GameTime::dayMs / 5;
        clock.scriptWeather = true;
        clock.scriptRainFall = 0;
        clock.scriptTemperature = 20.0f;
    }
    ~MiddayHeld() {
        clock.time = time;
        clock.pause = pause;
        clock.scriptWeather = scriptWeather;
        clock.scriptRainFall = rainFall;
        clock.scriptTemperature = temperature;
    }
};

// A season of the game's clock, in seconds.
constexpr uint32_t seasonSecs = uint32_t(GameTime::seasonMs / 1000);

// The rectangle with two more cells on every side.
CellRect grown(const CellRect& rect) {
    return CellRect{rect.x0 - 2, rect.y0 - 2, rect.x1 + 2, rect.y1 + 2};
}

// The last building of the map's list made from that configuration.
std::shared_ptr<Building> newestBuilding(const std::string& configName) {
    std::shared_ptr<Building> found;
    for (const auto& building : GameMap::getInstance()->getBuildings())
        if (building->getConfig() && building->getConfig()->name == configName)
            found = building;
    return found;
}

bool NewGameXvfb::waitStill(int frames) {
    int still = 0;
    D3DXVECTOR3 lastEye(0.0f, 0.0f, 0.0f);
    return passUntil([&still, &lastEye, frames] {
        const Camera* camera = renderView ? renderView->getCamera() : nullptr;
        const D3DXVECTOR3 eye = camera ? camera->getPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        still = eye == lastEye ? still + 1 : 0;
        lastEye = eye;
        return still >= frames;
    }, std::chrono::seconds(120));
}

size_t NewGameXvfb::roadSites() const {
    size_t count = 0;
    for (const auto& site : GameMap::getInstance()->getRoads())
        count += site->getConfig() && site->getConfig()->name == roadName;
    return count;
}

bool NewGameXvfb::lookAt(float x, float z) {
    Game::instance().getCameraManager().getCamera()->setPos(x, z);
    return waitStill(2);
}

void NewGameXvfb::rightClick() {
    plat::testing::win::injectMouseButton(3, true);
    plat::testing::win::injectMouseButton(3, false);
    mainLoopPass();
    mainLoopPass();
}

void NewGameXvfb::drag(int x0, int y0, int x1, int y1) {
    moveTo(x0, y0);
    leftButton(true);
    moveTo((x0 + x1) / 2, (y0 + y1) / 2);
    moveTo(x1, y1);
    leftButton(false);
    mainLoopPass();
}

bool NewGameXvfb::cornerPixels(const CellRect& rect, int& px0, int& py0, int& px1, int& py1, int32_t* endRow) {
    const float x0 = float(rect.x0) + 0.5f, z0 = float(rect.y0) + 0.5f;
    const float x1 = float(rect.x1) + 0.5f, z1 = float(rect.y1) + 0.5f;
    // Either diagonal spans the rectangle: the drag runs between corners that no window covers.
    const bool first = groundPixels(x0, z0, x1, z1, px0, py0, px1, py1);
    if (endRow)
        *endRow = first ? rect.y1 : rect.y0;
    return first || groundPixels(x0, z1, x1, z0, px0, py0, px1, py1);
}

bool NewGameXvfb::dragOver(const CellRect& rect) {
    int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    if (!cornerPixels(rect, px0, py0, px1, py1))
        return false;
    drag(px0, py0, px1, py1);
    return true;
}

bool NewGameXvfb::clickGround(const D3DXVECTOR2& at) {
    int x = 0, y = 0;
    if (!groundPixels(at.x, at.y, at.x, at.y, x, y, x, y))
        return false;
    moveTo(x + 1, y);
    moveTo(x, y);
    leftButton(true);
    leftButton(false);
    mainLoopPass();
    return true;
}

bool NewGameXvfb::groundPixels(float x0, float z0, float x1, float z1, int& px0, int& py0, int& px1, int& py1) {
    const Landscape* land = GameMap::getInstance()->getLandscape();
    // A press over a window of the interface (the settlement's window, the game log) goes to
    // that window, not to the tool.
    CEGUI::Window* gui = GUI::Manager::getInstance()->getRootWindow();
    groundMiss.clear();
    const auto overWorld = [this, gui](int x, int y) {
        const CEGUI::Window* over = gui->getTargetChildAtPosition(CEGUI::Vector2f(float(x), float(y)));
        if (over)
            groundMiss += " (" + std::to_string(x) + ", " + std::to_string(y) + ") under " + over->getNamePath().c_str() + ";";
        return !over;
    };
    // Away from the view's middle the windows along its edges can take the pointer.
    const auto inView = [&](float limit) {
        const bool seen = pixelOf(D3DXVECTOR3(x0, land->getHeight(x0, z0), z0), px0, py0, limit) &&
                          pixelOf(D3DXVECTOR3(x1, land->getHeight(x1, z1), z1), px1, py1, limit);
        if (!seen) {
            const Camera* camera = renderView ? renderView->getCamera() : nullptr;
            const D3DXVECTOR3 eye = camera ? camera->getPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            groundMiss += " out of view " + std::to_string(limit) + ", eye " + std::to_string(eye.x) + " " +
                          std::to_string(eye.y) + " " + std::to_string(eye.z) + ";";
        }
        return seen && overWorld(px0, py0) && overWorld(px1, py1);
    };
    if (inView(0.5f))
        return true;
    const float mx = (x0 + x1) * 0.5f, mz = (z0 + z1) * 0.5f;
    if (!lookAt(mx, mz)) {
        groundMiss += " the view did not hold still, game state " + std::to_string(getGameState());
        return false;
    }
    if (inView(0.8f))
        return true;
    // On a small window the interface's windows reach past the view's middle: the view scrolled
    // on until the points' middle lies in an open part, a third of the way aside.
    std::vector<D3DXVECTOR3> aside;
    for (const auto& [ax, ay] : {std::pair{2, 3}, {4, 3}, {3, 2}, {3, 4}, {2, 2}, {4, 2}, {2, 4}, {4, 4}}) {
        D3DXVECTOR3 ground;
        if (pickLandscapePoint(ground, land, viewWidth * ax / 6, viewHeight * ay / 6))
            aside.push_back(ground);
    }
    for (const D3DXVECTOR3& ground : aside)
        if (lookAt(2.0f * mx - ground.x, 2.0f * mz - ground.z) && inView(0.8f))
            return true;
    return false;
}

// What the start-up wires: Escape, the tools' keys and the clicks that no window takes. The
// camera flies in at the start: the player waits until the view holds still.
void NewGameXvfb::startPlaying() {
    InputManager::getInstance()->pressedHandlers[DIK_ESCAPE] = fixedPressedHandler(DIK_ESCAPE);
    HotkeyTable::getInstance()->bindKeyCallbacks();
    subscribeRootWindowEvents(*GUI::Manager::getInstance()->getRootWindow());
    const std::shared_ptr<SeenEvents> seen = collectEvents;
    EventSystem::getInstance()->addListener([seen](const GameEvent& event) {
        if (event.id != ActionResCollect::collectEvent)
            return;
        std::lock_guard<std::mutex> lock(seen->mutex);
        seen->texts.push_back(event.text);
    });
    mainLoopPass();
    ASSERT_EQ(Game::instance().deactivateMask, 0u);
    ASSERT_TRUE(waitStill(8));
}

// The build menu opens with its key and a house is picked from it; over land the preview
// shows with its overlay, the panel above it; a click places a building site. Clicks on the
// taken place, on water, on a steep slope and off the map place nothing, and the panel
// refuses the taken place, the water and the slope. A short right click ends the tool.
void NewGameXvfb::placeHouse() {
    pressKey(SDL_SCANCODE_B);
    CEGUI::Window* menu = WindowManager::getInstance()->getWindow("BuildMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isEffectiveVisible());
    click(menu->getChild("bm_House"));
    auto* tool = currentTool<ActionBuilding>();
    ASSERT_NE(tool, nullptr) << toolName() << " under the pointer: "
                             << (GUI::Manager::getInstance()->getGuiContext()->getWindowContainingMouse()
                                     ? GUI::Manager::getInstance()->getGuiContext()->getWindowContainingMouse()->getNamePath().c_str()
                                     : "nothing");
    EXPECT_EQ(tool->getConfig()->name, "House");
    tapKey(SDL_SCANCODE_B);
    EXPECT_FALSE(menu->isVisible()) << "a tap within one frame closes the menu";
    const std::vector<CEGUI::Window*>& frames = WindowManager::getInstance()->getHelpFrames();
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](CEGUI::Window* w) { return w->isVisible(); }), 4);

    // The pointer searches the view for a good place.
    const Landscape* land = GameMap::getInstance()->getLandscape();
    const auto overWorld = [] {
        return GUI::Manager::getInstance()->getGuiContext()->getWindowContainingMouse() ==
               GUI::Manager::getInstance()->getRootWindow();
    };
    // Every good place seen: citizens and animals walk on while the pointer searches, so a
    // place can be taken again by the time the pointer comes back to it.
    std::vector<std::pair<int, int>> goodPlaces;
    for (int row = 2; row < 7 && goodPlaces.size() < 3; ++row)
        for (int column = 2; column < 7 && goodPlaces.size() < 3; ++column) {
            const int x = viewWidth * column / 8, y = viewHeight * row / 8;
            moveTo(x, y);
            if (!overWorld() || !tool->panel.shown || !tool->getPreviewBuilding())
                continue;
            if (!tool->panel.infoShown && land->getHeight(tool->panel.anchor.x, tool->panel.anchor.z) > 0.5f)
                goodPlaces.emplace_back(x, y);
        }
    ASSERT_FALSE(goodPlaces.empty()) << "no good place in view";
    WindowBuildingInfo* panel = WindowManager::getInstance()->getBuildingInfoWindow();
    ASSERT_NE(panel, nullptr);
    int goodX = -1, goodY = -1;
    for (const auto& [x, y] : goodPlaces) {
        goodX = x;
        goodY = y;
        moveTo(goodX + 1, goodY);
        moveTo(goodX, goodY);
        if (!panel->get("info_frame")->isVisible())
            break;
    }
    EXPECT_FALSE(tool->placeOverlay.empty());
    EXPECT_TRUE(panel->getRoot()->isVisible());
    EXPECT_FALSE(panel->get("info_frame")->isVisible())
        << tool->panel.infoShown << " at " << tool->panel.anchor.x << ", " << tool->panel.anchor.z << " pointer " << goodX
        << ", " << goodY;
    const size_t before = GameMap::getInstance()->getBuildings().size();
    CEGUI::Window* under = GUI::Manager::getInstance()->getGuiContext()->getWindowContainingMouse();
    leftButton(true);
    leftButton(false);
    mainLoopPass();
    ASSERT_EQ(GameMap::getInstance()->getBuildings().size(), before + 1)
        << "under the pointer: " << (under ? under->getNamePath().c_str() : "nothing") << " shown "
        << tool->panel.infoShown << " at " << tool->panel.anchor.x << ", " << tool->panel.anchor.z << " clicked "
        << (tool->getController() ? tool->getController()->points.size() : 99u) << " points; log "
        << testsupport::logMessages().back();
    for (const auto& building : GameMap::getInstance()->getBuildings())
        if (building->getConfig() && building->getConfig()->name == "House" && building->getState() != BUILDING_BUILT)
            house = building;
    ASSERT_NE(house, nullptr);
    EXPECT_TRUE(house->isBuildNow()) << "a building site for the builders";
    houseName = localize(house->getConfig()->getVisibleName());
    EXPECT_TRUE(gameLogHas(houseName + localize("@log_new_bld@")));
    housePos = house->getPos();
    // The game log panel lists the line by the next frame, with the button to its place.
    mainLoopPass();
    {
        WindowLogs* logs = WindowManager::getInstance()->getLogsWindow();
        ASSERT_NE(logs, nullptr);
        ASSERT_NE(logs->panelRoot(), nullptr);
        EXPECT_TRUE(logs->panelRoot()->isEffectiveVisible());
        auto* list = dynamic_cast<CEGUI::ItemListbox*>(logs->panelRoot()->getChildRecursive("logs"));
        ASSERT_NE(list, nullptr);
        CEGUI::ItemEntry* listed = nullptr;
        for (size_t i = 0; i < list->getItemCount() && !listed; ++i)
            if (std::string(list->getItemFromIndex(i)->getText().c_str()).find(houseName + localize("@log_new_bld@")) !=
                std::string::npos)
                listed = list->getItemFromIndex(i);
        ASSERT_NE(listed, nullptr) << list->getItemCount() << " lines listed";
        EXPECT_TRUE(listed->getChild("btn_uid")->isVisible());
    }

    // Whether the panel refuses the place under the pointer.
    const auto panelRefuses = [&] {
        return tool->panel.infoShown && panel->get("info_frame")->isVisible() &&
               std::string(panel->get("infoText")->getText().c_str()) == localize("@bld_bad_place@");
    };
    // A click that places nothing, and whether the panel refused the place first.
    const auto refusedClickAt = [&](int x, int y) {
        moveTo(x + 1, y);
        moveTo(x, y);
        const bool refused = panelRefuses();
        const size_t count = GameMap::getInstance()->getBuildings().size();
        leftButton(true);
        leftButton(false);
        mainLoopPass();
        EXPECT_EQ(GameMap::getInstance()->getBuildings().size(), count)
            << "pointer " << x << ", " << y << " anchor " << tool->panel.anchor.x << ", " << tool->panel.anchor.z;
        return refused;
    };
    // The same place again is taken now.
    EXPECT_TRUE(refusedClickAt(goodX, goodY));

    // Water and a steep slope: the nearest ground of each kind, the view scrolled over it.
    const int size = GameMap::getInstance()->getLandSize();
    std::vector<std::pair<float, D3DXVECTOR2>> water, steep;
    for (int z = 8; z < size - 8; z += 4)
        for (int x = 8; x < size - 8; x += 4) {
            const auto [low, high] = groundRange(*land, x, z);
            const float dx = float(x) - housePos.x, dz = float(z) - housePos.y;
            const std::pair<float, D3DXVECTOR2> place(dx * dx + dz * dz, D3DXVECTOR2(float(x), float(z)));
            if (high < -0.5f)
                water.push_back(place);
            else if (low > 0.5f && high - low > 3.0f)
                steep.push_back(place);
        }
    const auto byDistance = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(water.begin(), water.end(), byDistance);
    std::sort(steep.begin(), steep.end(), byDistance);
    ASSERT_FALSE(water.empty()) << "no water on the map";
    // The new map is random: it may have no slope steep enough, or only ones hidden behind
    // nearer hills; a slope is then not tried.
    for (const auto* places : {&water, &steep}) {
        bool refused = false, reached = false;
        for (size_t i = 0; i < places->size() && i < 6 && !refused; ++i) {
            const D3DXVECTOR2 at = (*places)[i].second;
            ASSERT_TRUE(lookAt(at.x, at.y));
            int x = 0, y = 0;
            if (!pixelOf(D3DXVECTOR3(at.x + 0.5f, land->getHeight(at.x + 0.5f, at.y + 0.5f), at.y + 0.5f), x, y))
                continue;
            // A nearer hill can take the pointer's ray: only a click that lands on the place counts.
            moveTo(x + 1, y);
            moveTo(x, y);
            const float dx = tool->panel.anchor.x - at.x, dz = tool->panel.anchor.z - at.y;
            if (dx * dx + dz * dz > 4.0f * 4.0f)
                continue;
            // Steep around is not steep under the footprint everywhere: a slope the panel
            // accepts is not clicked.
            if (places == &steep && !panelRefuses())
                continue;
            reached = true;
            refused = refusedClickAt(x, y);
        }
        if (places == &water || reached) {
            EXPECT_TRUE(refused) << (places == &water ? "water" : "slope") << " not refused";
        }
    }
    // Off the map: beyond the west edge, and a footprint over it.
    const float edgeZ = float(size / 2);
    ASSERT_TRUE(lookAt(6.0f, edgeZ));
    for (const float x : {-6.0f, 0.6f}) {
        int px = 0, py = 0;
        EXPECT_TRUE(pixelOf(D3DXVECTOR3(x, land->getHeight(0.0f, edgeZ), edgeZ), px, py)) << x;
        refusedClickAt(px, py);
    }

    // Back at the house: a short right click ends the tool.
    ASSERT_TRUE(lookAt(housePos.x, housePos.y));
    rightClick();
    EXPECT_EQ(currentTool<ActionBuilding>(), nullptr);
}

// The road key starts the road tool; a road dragged with the left button across the view
// beside the house is planned. A short right click ends the tool.
void NewGameXvfb::drawRoad() {
    pressKey(SDL_SCANCODE_F);
    auto* road = currentTool<ActionRoad>();
    ASSERT_NE(road, nullptr) << toolName();
    roadName = road->name;
    bool planned = false;
    for (int row = 5; row < 8 && !planned; ++row) {
        const int y = viewHeight * row / 10;
        moveTo(viewWidth * 3 / 10, y);
        moveTo(viewWidth * 3 / 10 + 1, y);
        leftButton(true);
        for (int step = 1; step <= 4; ++step)
            moveTo(viewWidth * (3 + step) / 10, y);
        leftButton(false);
        mainLoopPass();
        planned = roadSites() > 0;
    }
    ASSERT_TRUE(planned) << "no road planned; tool " << toolName();
    EXPECT_TRUE(gameLogHas(localize(GameConfig::getInstance()->getBuildingVisibleName(roadName)) +
                           localize("@log_new_bld@")));
    rightClick();
    EXPECT_EQ(currentTool<ActionRoad>(), nullptr);
}

// The pavement key; a block on a slope near the house is laid with two clicks that leave its
// height as the ground gives it: an odd whole height within 2 of the ground at the block's
// centre, unturned (no pavement beside it); its site shapes the block's ground to that
// height.
void NewGameXvfb::layPavementOnSlope() {
    pressKey(SDL_SCANCODE_H);
    auto* tool = currentTool<ActionPavement>();
    ASSERT_NE(tool, nullptr) << toolName();
    // Blocks whose ground rises 1 to 3 across the pavement's area (the block and a ring) and
    // is not level within the block itself, so no height leaves the block's ground as it is.
    const Landscape& land = *GameMap::getInstance()->getLandscape();
    std::vector<std::pair<int, int>> slopes;
    for (const auto& [x, z] : groundPlaces(housePos, 6, 4, 1.0f, 3.0f, 40)) {
        const int ax = ActionPavement::anchorOf(float(x) + 3.5f), ay = ActionPavement::anchorOf(float(z) + 3.5f);
        const auto [low, high] = groundRange(land, ax, ay, 1, 1);
        if (high - low >= 0.5f && slopes.size() < 10)
            slopes.emplace_back(ax, ay);
    }
    ASSERT_FALSE(slopes.empty()) << "no slope near the house";
    const size_t before = GameMap::getInstance()->getBuildings().size();
    float ground = 0.0f;
    for (const auto& [ax, ay] : slopes) {
        int x = 0, y = 0;
        const float cx = float(ax) + 0.5f, cy = float(ay) + 0.5f;
        if (!groundPixels(cx, cy, cx, cy, x, y, x, y))
            continue;
        moveTo(x + 1, y);
        moveTo(x, y);
        // A nearer hill can take the pointer's ray; trees and paths refuse the block.
        if (tool->lastAnchorX != ax || tool->lastAnchorY != ay || tool->anchorCheckResult != 0)
            continue;
        EXPECT_NE(tool->previewBuilding, nullptr);
        leftButton(true);
        leftButton(false);
        mainLoopPass();
        if (!tool->anchorAccepted)
            continue;
        pavementHeight = tool->getEffectiveHeight();
        ground = tool->getTerrainHeightAtAnchor();
        leftButton(true);
        leftButton(false);
        mainLoopPass();
        pavementX = ax;
        pavementY = ay;
        break;
    }
    ASSERT_EQ(GameMap::getInstance()->getBuildings().size(), before + 1)
        << slopes.size() << " slopes tried; anchor " << tool->lastAnchorX << ", " << tool->lastAnchorY << " check "
        << tool->anchorCheckResult;
    pavement = newestBuilding(ActionPavement::configName);
    ASSERT_NE(pavement, nullptr);
    EXPECT_TRUE(pavement->isBuildNow());
    EXPECT_NEAR(pavement->getPos().x, float(pavementX), 1.0f);
    EXPECT_NEAR(pavement->getPos().y, float(pavementY), 1.0f);
    EXPECT_EQ(std::abs(pavementHeight % 2), 1) << pavementHeight;
    EXPECT_LE(std::fabs(float(pavementHeight) - ground), 2.0f) << pavementHeight << " over ground " << ground;
    EXPECT_FLOAT_EQ(pavement->getAngle(), 0.0f);
    // The site shapes the ground of the block to the pavement's height.
    size_t blockCells = 0;
    for (const TerramorphingCell& cell : pavement->terramorphingCells)
        if (std::abs(cell.x - pavementX) <= 1 && std::abs(cell.y - pavementY) <= 1) {
            ++blockCells;
            EXPECT_FLOAT_EQ(cell.targetHeight, float(pavementHeight)) << cell.x << ", " << cell.y;
        }
    EXPECT_GT(blockCells, 0u) << "the block's ground already lies at " << pavementHeight;
    EXPECT_TRUE(gameLogHas(localize(GameConfig::getInstance()->getBuildingVisibleName(ActionPavement::configName)) +
                           localize("@log_new_bld@")));
    // The tool stays for the next pavement.
    EXPECT_EQ(currentTool<ActionPavement>(), tool);
}

// The field key; a field dragged smaller than two blocks a side shows "@bld_size_invalid@"
// in the panel and places nothing; one of two blocks a side on level land places a site.
void NewGameXvfb::layFields() {
    pressKey(SDL_SCANCODE_N);
    auto* tool = currentTool<ActionSizableBuilding>();
    ASSERT_NE(tool, nullptr) << toolName();
    EXPECT_EQ(tool->buildingName, "Field");
    WindowBuildingInfo* panel = WindowManager::getInstance()->getBuildingInfoWindow();
    const std::vector<std::pair<int, int>> places = groundPlaces(housePos, 12, 6, 0.0f, 2.0f, 6);
    ASSERT_FALSE(places.empty()) << "no level land";
    const size_t before = GameMap::getInstance()->getBuildings().size();
    bool small = false;
    std::shared_ptr<Building> field;
    for (const auto& [x, z] : places) {
        int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
        if (!small && groundPixels(float(x) + 1.5f, float(z) + 1.5f, float(x) + 3.5f, float(z) + 3.5f, px0, py0, px1, py1)) {
            // Held over the land before the release: the panel tells why it is refused.
            moveTo(px0, py0);
            leftButton(true);
            moveTo(px1, py1);
            mainLoopPass();
            small = true;
            EXPECT_TRUE(panel->getRoot()->isVisible());
            EXPECT_TRUE(panel->get("info_frame")->isVisible());
            EXPECT_EQ(std::string(panel->get("infoText")->getText().c_str()), localize("@bld_size_invalid@"));
            leftButton(false);
            mainLoopPass();
            EXPECT_EQ(GameMap::getInstance()->getBuildings().size(), before);
        }
        if (!groundPixels(float(x) + 1.5f, float(z) + 1.5f, float(x) + 10.5f, float(z) + 10.5f, px0, py0, px1, py1))
            continue;
        drag(px0, py0, px1, py1);
        if (GameMap::getInstance()->getBuildings().size() > before) {
            field = newestBuilding("Field");
            break;
        }
    }
    EXPECT_TRUE(small) << "no field of a bad size dragged";
    ASSERT_NE(field, nullptr) << places.size() << " places tried";
    EXPECT_TRUE(field->isBuildNow());
    EXPECT_EQ(GameMap::getInstance()->getBuildings().size(), before + 1);
    EXPECT_TRUE(gameLogHas(localize(GameConfig::getInstance()->getBuildingVisibleName("Field"))));
    fieldSite = field->getUID();
}

// The collection key; a rectangle dragged over trees near the house marks them for
// collection and posts event 25 with the tool's classes.
void NewGameXvfb::markCollection() {
    pressKey(SDL_SCANCODE_C);
    auto* tool = currentTool<ActionResCollect>();
    ASSERT_NE(tool, nullptr) << toolName();
    // The nearest square of 12 cells holding at least 5 sources, every one of them (and those
    // a cell around) within the settlers' reach and off every site: the map is new each run,
    // trees across water are never collected, and a site clears its trees itself.
    GameMap* map = GameMap::getInstance();
    const auto& citizens = map->getCitizens();
    ASSERT_FALSE(citizens.empty());
    const Human& walker = *citizens.front();
    const auto onSite = [map](const D3DXVECTOR2& at) {
        for (const ObjectList<Building>* list : {&map->getBuildings(), &map->getRoads()})
            for (const std::shared_ptr<Building>& building : *list)
                if (building->getCleaningArea().inBounds(at))
                    return true;
        return false;
    };
    const auto reachable = [&](const CellRect& rect) {
        const std::vector<GameResourceSource*> sources = CollectionAreaTool::sourcesIn(rect, tool->resourceMask);
        return std::all_of(sources.begin(), sources.end(), [&](const GameResourceSource* source) {
            return walker.canWalk(source->getPos3D()) && !onSite(source->getPos());
        });
    };
    const int size = map->getLandSize();
    float nearest = 1e18f;
    for (int z = 8; z < size - 20; z += 6)
        for (int x = 8; x < size - 20; x += 6) {
            const CellRect rect{x, z, x + 11, z + 11};
            const float dx = float(x) + 6.0f - housePos.x, dz = float(z) + 6.0f - housePos.y;
            if (dx * dx + dz * dz < nearest && CollectionAreaTool::sourcesIn(rect, tool->resourceMask).size() >= 5 &&
                reachable(grown(rect))) {
                nearest = dx * dx + dz * dz;
                collectRect = rect;
            }
        }
    ASSERT_LT(nearest, 1e18f) << "no trees on the map";
    ASSERT_TRUE(dragOver(collectRect));
    // The pointer's cells may lie a cell off the square's edges: the sources around it count.
    for (const GameResourceSource* source : CollectionAreaTool::sourcesIn(grown(collectRect), tool->resourceMask))
        if (CollectionAreaTool::isMarked(source->getUID())) {
            marked.push_back(source->getUID());
            markedColumns.push_back(int(std::floor(source->getPos().x)));
        }
    EXPECT_GE(marked.size(), 4u);
    {
        std::lock_guard<std::mutex> lock(collectEvents->mutex);
        EXPECT_EQ(collectEvents->texts, std::vector<std::string>{std::to_string(tool->resourceMask)});
    }
}

// The priority key; a rectangle over the field's site puts it at the front of the builders'
// queue, and the game log says how many sites moved.
void NewGameXvfb::prioritiseSite() {
    pressKey(SDL_SCANCODE_P);
    ASSERT_NE(currentTool<ActionPriority>(), nullptr) << toolName();
    const Building* site = GameMap::getInstance()->getBuilding(fieldSite);
    ASSERT_NE(site, nullptr);
    ASSERT_TRUE(dragOver(CellRect::boundsOf(site->area)));
    EXPECT_TRUE(gameLogHas(" " + localize("@log_bld_priority@")));
    rightClick();
    EXPECT_EQ(currentTool<ActionPriority>(), nullptr);
}

// The level-ground key; a rectangle of 5 by 5 cells dragged over uneven ground near the house,
// the pointer raised over the second corner to a height of full strength, a click: a
// terramorphing site over the rectangle joins the builders' queue, every vertex it changes
// bound for the rectangle's mean height. The builders level it in the next round.
void NewGameXvfb::shapeTerrain() {
    pressKey(SDL_SCANCODE_K);
    auto* tool = currentTool<ActionTerramorphing>();
    ASSERT_NE(tool, nullptr) << toolName();
    EXPECT_EQ(tool->mode, int32_t(ActionTerramorphing::FlattenGround));
    GameMap* map = GameMap::getInstance();
    const Landscape& land = *map->getLandscape();
    const size_t before = map->getBuildings().size();
    std::string tried;
    bool clicked = false;
    // Off the marked trees: a site over one clears it before anyone collects it.
    const CellRect trees = grown(grown(collectRect));
    for (const auto& [x, z] : groundPlaces(housePos, 5, 4, 1.0f, 3.0f, 12, &trees)) {
        const CellRect rect{x, z, x + 4, z + 4};
        if (ActionTerramorphing::checkArea(rect) != 0 || !dragOver(rect))
            continue;
        // A refused area drops its points at the next pass; a pick off the land leaves one.
        auto& gesture = static_cast<ActionControllerArea3D&>(*tool->getController());
        if (gesture.points.size() != 2) {
            tried += "\n  " + std::to_string(x) + ", " + std::to_string(z) + ": " +
                     std::to_string(gesture.points.size()) + " points, area " + std::to_string(tool->areaState);
            if (!gesture.points.empty())
                rightClick();
            continue;
        }
        int32_t px = 0, py = 0;
        gesture.getPoint(1, px, py);
        terrainRect = tool->makeArea(px, py);
        // The strength is a tenth of the height: from 10 up the ground goes all the way.
        const float lift = std::max(12.0f, groundRange(land, x + 2, z + 2, 2, 3).second + 2.0f);
        int hx = 0, hy = 0;
        if (!pixelOf(D3DXVECTOR3(float(px), lift, float(py)), hx, hy)) {
            tried += "\n  " + std::to_string(x) + ", " + std::to_string(z) + ": the height out of view";
            rightClick();
            continue;
        }
        const uint32_t previews = tool->heightPreviews;
        moveTo(hx + 1, hy);
        moveTo(hx, hy);
        EXPECT_GT(tool->heightPreviews, previews);
        EXPECT_NEAR(gesture.height, lift, 0.5f);
        EXPECT_TRUE(tool->panel.shown);
        EXPECT_FALSE(tool->panel.infoShown) << tool->panel.infoText;
        EXPECT_EQ(tool->panel.width, terrainRect.x1 - terrainRect.x0 + 1);
        EXPECT_GT(tool->panel.work, 0u);
        float sum = 0.0f;
        int count = 0;
        for (int32_t vy = terrainRect.y0; vy <= terrainRect.y1 + 1; ++vy)
            for (int32_t vx = terrainRect.x0; vx <= terrainRect.x1 + 1; ++vx, ++count)
                sum += map->getCellHeight(vx, vy);
        terrainHeight = sum / float(count);
        leftButton(true);
        leftButton(false);
        mainLoopPass();
        clicked = true;
        break;
    }
    ASSERT_TRUE(clicked) << "no uneven ground shaped near the house" << tried;
    ASSERT_EQ(map->getBuildings().size(), before + 1) << "no site for the shaped ground";
    const std::shared_ptr<Building> site = map->getBuildings().back();
    ASSERT_TRUE(site->isTerramorphingOnly()) << (site->getConfig() ? site->getConfig()->name : std::string());
    EXPECT_TRUE(site->area.x0 == terrainRect.x0 && site->area.y0 == terrainRect.y0 && site->area.x1 == terrainRect.x1 &&
                site->area.y1 == terrainRect.y1)
        << site->area.x0 << ", " << site->area.y0 << " to " << site->area.x1 << ", " << site->area.y1;
    const std::deque<uint32_t> queue = map->getConstructionQueue();
    EXPECT_NE(std::find(queue.begin(), queue.end(), site->getUID()), queue.end()) << "not in the builders' queue";
    terrainSite = site->getUID();
    terrainCells = site->terramorphingCells;
    EXPECT_FALSE(terrainCells.empty());
    // The border vertices stay; the inner ones go to the mean.
    for (const TerramorphingCell& cell : terrainCells) {
        EXPECT_TRUE(cell.x > terrainRect.x0 && cell.x <= terrainRect.x1 && cell.y > terrainRect.y0 && cell.y <= terrainRect.y1)
            << cell.x << ", " << cell.y;
        EXPECT_NEAR(cell.targetHeight, terrainHeight, 1e-4f) << cell.x << ", " << cell.y;
    }
    // The tool waits for the next area; with no point the other button ends it.
    ASSERT_EQ(currentTool<ActionTerramorphing>(), tool);
    EXPECT_TRUE(tool->getController()->points.empty());
    rightClick();
    EXPECT_EQ(currentTool<ActionTerramorphing>(), nullptr) << toolName();
}

// The build menu's pasture starts the sizable tool; two pastures of 10 by 10 cells dragged on
// level land near the house are laid out as sites. The builders build them in the next round,
// and each finished pasture gets its sheep.
void NewGameXvfb::layPastures() {
    pressKey(SDL_SCANCODE_B);
    CEGUI::Window* menu = WindowManager::getInstance()->getWindow("BuildMenu");
    ASSERT_NE(menu, nullptr);
    click(menu->getChild("bm_Pasture"));
    auto* tool = currentTool<ActionSizableBuilding>();
    ASSERT_NE(tool, nullptr) << toolName();
    EXPECT_EQ(tool->buildingName, "Pasture");
    pressKey(SDL_SCANCODE_B);
    GameMap* map = GameMap::getInstance();
    const CellRect trees = grown(grown(collectRect));
    for (const auto& [x, z] : groundPlaces(housePos, 12, 6, 0.0f, 2.0f, 12, &trees)) {
        const size_t before = map->getBuildings().size();
        if (dragOver(CellRect{x + 1, z + 1, x + 10, z + 10}) && map->getBuildings().size() > before)
            pastures.push_back(newestBuilding("Pasture"));
        if (pastures.size() == 2)
            break;
    }
    ASSERT_EQ(pastures.size(), 2u) << "no room for two pastures near the house";
    for (const auto& pasture : pastures) {
        EXPECT_TRUE(pasture->isBuildNow());
        EXPECT_EQ(pasture->getMaxAnimalCount(), 2u);
        EXPECT_EQ(pasture->getAnimalCount(), 0u);
    }
    rightClick();
    EXPECT_EQ(currentTool<ActionSizableBuilding>(), nullptr) << toolName();
    // Sheep eat and drink only from their pasture's stock, and without a shepherd they die
    // within minutes: the spinner of the professions window, opened and closed from the city
    // panel, makes two of the idle settlers shepherds.
    CEGUI::Window* city = WindowManager::getInstance()->getFixedWindow("WindowCity");
    ASSERT_NE(city, nullptr);
    click(city->getChildRecursive("btn_professions"));
    CEGUI::Window* professions = WindowManager::getInstance()->getFixedWindow("WindowProfessions");
    ASSERT_TRUE(professions && professions->isEffectiveVisible());
    CEGUI::Window* spinner = professions->getChildRecursive("pasture_spin");
    ASSERT_NE(spinner, nullptr);
    for (int more = 0; more < 2; ++more)
        click(spinner->getChild("__auto_incbtn__"));
    size_t shepherds = 0;
    for (const auto& citizen : map->getCitizens())
        shepherds += citizen->getWorkRole() == "pasture";
    EXPECT_EQ(shepherds, 2u);
    click(city->getChildRecursive("btn_professions"));
    EXPECT_FALSE(professions->isVisible());
}

// For a collection that did not start: the marked sources' state, the length of the whole
// removal queue, and what the settlers do.
std::string NewGameXvfb::collectionReport() const {
    GameMap* map = GameMap::getInstance();
    std::ostringstream report;
    report << "\nday time " << GameTime::getInstance()->getDayTime() << "\nmarked:";
    const auto& citizens = map->getCitizens();
    for (const uint32_t uid : marked) {
        const GameResourceSource* source = nullptr;
        for (GameResourceSource* found : CollectionAreaTool::sourcesIn(grown(collectRect), ~0u))
            if (found->getUID() == uid)
                source = found;
        report << " " << uid << (source ? "" : " gone") << (map->isResourceQueuedForRemoval(uid) ? " queued" : "")
               << (source && !citizens.empty() && !citizens.front()->canWalk(source->getPos3D()) ? " unreachable" : "")
               << ";";
    }
    const int size = map->getLandSize();
    size_t queued = 0;
    for (const GameResourceSource* source : CollectionAreaTool::sourcesIn(CellRect{0, 0, size - 1, size - 1}, ~0u))
        queued += map->isResourceQueuedForRemoval(source->getUID()) ? 1 : 0;
    report << "\nsources queued or worked on the map: " << queued << "\nsettlers:";
    for (const auto& citizen : citizens) {
        const Building* work = citizen->getWorkHouse();
        report << "\n  " << citizen->getName() << (citizen->isAdult() ? "" : " (child)") << " role '"
               << citizen->getWorkRole() << "' work " << (work && work->getConfig() ? work->getConfig()->name : std::string("-"));
    }
    return report.str();
}

// For a pasture without its sheep: the shepherds' and pastures' log, where each shepherd
// stands and whether it can reach the pasture, and who died.
std::string NewGameXvfb::pastureReport(const Building& pasture) const {
    std::ostringstream report;
    report << (gameLogHas(localize("@animal_dead@")) ? "; an animal died" : "")
           << "\nshepherds and pastures:" << shepherdLog.str();
    for (const auto& citizen : GameMap::getInstance()->getCitizens()) {
        if (citizen->getWorkRole() != "pasture")
            continue;
        const Building* inside = citizen->getInsideBuilding();
        report << "\n  shepherd " << citizen->getUID() << " at " << citizen->getPos().x << ", "
               << citizen->getPos().y
               << (inside ? " inside " + std::to_string(inside->getUID()) : std::string())
               << (pasture.canReach(citizen.get()) ? " reaches " : " cannot reach ") << pasture.getUID()
               << (pasture.isPaused() ? " (paused)" : "");
    }
    for (const std::string& line : gameLogLines())
        if (line.find(localize("@log_die_strav@")) != std::string::npos ||
            line.find(localize("@log_die_thirst@")) != std::string::npos ||
            line.find(localize("@log_die_frozen@")) != std::string::npos ||
            line.find(localize("@log_die_by_animal@")) != std::string::npos ||
            line.find(localize("@log_die_reloc@")) != std::string::npos)
            report << "\n  " << line;
    return report.str();
}

// The speed key runs the game at top speed, in frames of just under a second, until the
// builders have finished the pastures and each has got its sheep. Sheep live only on their
// pasture's stock, which only shepherds fill, and a shepherd can die of the settlement's
// hardships like anyone: the sheep are moved as soon as the last pasture has its own, and the
// other sites are awaited after that.
void NewGameXvfb::buildAtTopSpeed() {
    pressKey(SDL_SCANCODE_4);
    ASSERT_EQ(GameTime::getInstance()->getSpeedMultiplier(), 10u);
    GameMap* map = GameMap::getInstance();
    // The most sheep each pasture has held: a pasture left empty either never got its sheep or lost it.
    std::vector<uint32_t> mostSheep(pastures.size(), 0);
    std::string lastShepherds;
    // What changed for the shepherds and the pastures, with the game time: a pasture left
    // empty shows here whether its shepherds lost their role, never came, or came too late.
    const auto logShepherds = [&] {
        std::ostringstream now;
        for (const auto& citizen : map->getCitizens()) {
            if (citizen->getWorkRole() != "pasture")
                continue;
            const Building* work = citizen->getWorkHouse();
            now << " " << citizen->getUID()
                << (work ? "@" + std::to_string(work->getUID()) : std::string(" idle"));
        }
        now << " |";
        for (const auto& pasture : pastures)
            now << " " << pasture->getUID() << " state " << pasture->getState() << " sheep "
                << pasture->getAnimalCount() << " workers " << pasture->getWorkerCount() << "/"
                << pasture->getMaxWorkerCount();
        if (now.str() != lastShepherds) {
            lastShepherds = now.str();
            shepherdLog << "\n  " << GameTime::getInstance()->getTotalSecs() << " s:" << lastShepherds;
        }
    };
    const auto stocked = [&] {
        logShepherds();
        noteCollecting();
        bool any = false;
        for (size_t i = 0; i < pastures.size(); ++i) {
            mostSheep[i] = std::max(mostSheep[i], pastures[i]->getAnimalCount());
            any = any || pastures[i]->getAnimalCount() > 0;
        }
        return any &&
               std::all_of(mostSheep.begin(), mostSheep.end(), [](uint32_t most) { return most > 0; }) &&
               std::all_of(pastures.begin(), pastures.end(),
                           [](const auto& pasture) { return pasture->getState() == BUILDING_BUILT; });
    };
    const uint32_t started = GameTime::getInstance()->getTotalSecs();
    // The builders' round takes about half a season of the game's time.
    longFrames = true;
    passUntilGameTime(stocked, 2 * seasonSecs);
    longFrames = false;
    const uint32_t took = GameTime::getInstance()->getTotalSecs() - started;
    for (size_t i = 0; i < pastures.size(); ++i) {
        const Building& pasture = *pastures[i];
        EXPECT_EQ(pasture.getState(), BUILDING_BUILT)
            << pasture.getBuildPercent() << "% after " << took << " s" << clockReport();
        EXPECT_GT(mostSheep[i], 0u) << "no sheep after " << took << " s" << clockReport() << "; shepherds "
                                    << pasture.getWorkerCount() << ", water "
                                    << pasture.getResourceCount("water") << ", hay "
                                    << pasture.getResourceCount("hay") << pastureReport(pasture);
    }
    pressKey(SDL_SCANCODE_1);
}

// The speed key runs the game at top speed, in frames of just under a second, until the builders
// have finished the house, the road and the shaped ground (its site goes, the ground lies at its
// height), and someone collects a marked source.
void NewGameXvfb::finishAtTopSpeed() {
    pressKey(SDL_SCANCODE_4);
    ASSERT_EQ(GameTime::getInstance()->getSpeedMultiplier(), 10u);
    GameMap* map = GameMap::getInstance();
    const std::string houseBuilt = houseName + localize("@log_bld_build@");
    const std::string roadBuilt = localize("@log_road_build@");
    const auto done = [&] {
        noteCollecting();
        return gameLogHas(houseBuilt) && gameLogHas(roadBuilt) && collecting &&
               !map->getBuilding(terrainSite);
    };
    const uint32_t started = GameTime::getInstance()->getTotalSecs();
    longFrames = true;
    passUntilGameTime(done, 2 * seasonSecs);
    longFrames = false;
    const uint32_t took = GameTime::getInstance()->getTotalSecs() - started;
    EXPECT_TRUE(gameLogHas(houseBuilt)) << "house " << house->getBuildTime() << " of " << house->getBuildTimeMax()
                                        << " after " << took << " s" << clockReport();
    EXPECT_TRUE(gameLogHas(roadBuilt)) << roadSites() << " road sites left after " << took << " s";
    EXPECT_TRUE(collecting) << "no marked source collected after " << took << " s" << collectionReport();
    if (const Building* site = map->getBuilding(terrainSite))
        ADD_FAILURE() << "the shaped ground's site is left after " << took << " s, state " << site->getState() << ", "
                      << site->getWorkerCount() << " builders";
    else
        for (const TerramorphingCell& cell : terrainCells)
            EXPECT_NEAR(map->getCellHeight(cell.x, cell.y), terrainHeight, 1e-4f) << cell.x << ", " << cell.y;
    pressKey(SDL_SCANCODE_1);
}

std::string pointerReport();

// A click on one pasture selects it; the animal-move key starts the tool for it, and a click
// on the other pasture gives it the first one's sheep. At top speed the sheep walks over into
// its new pasture. The sheep moved is the one with the most water left: on the way it drinks
// from neither pasture's stock, and a thirsty one may die before it arrives. A pasture that
// has had more sheep meanwhile and is full takes none: its sheep goes to the other.
void NewGameXvfb::moveSheep() {
    ASSERT_EQ(pastures.size(), 2u);
    const auto water = [](const Building& pasture) {
        const std::shared_ptr<LiveObject> animal = pasture.getAnimal(0);
        return animal ? animal->getWaterSatiety() : 0u;
    };
    const auto full = [](const Building& pasture) {
        return pasture.getAnimalCount() >= pasture.getMaxAnimalCount();
    };
    ASSERT_FALSE(full(*pastures[0]) && full(*pastures[1])) << "both pastures full";
    // From the first to the second: the second has room.
    const bool firstFresher = full(*pastures[0]) ||
                              (!full(*pastures[1]) && water(*pastures[0]) >= water(*pastures[1]));
    const std::shared_ptr<Building> from = pastures[firstFresher ? 0 : 1], to = pastures[firstFresher ? 1 : 0];
    const std::shared_ptr<LiveObject> sheep = from->getAnimal(0);
    ASSERT_TRUE(sheep) << pastureReport(*from);
    const uint32_t fromCount = from->getAnimalCount(), toCount = to->getAnimalCount();
    Game& game = Game::instance();
    ASSERT_TRUE(clickGround(from->getPos())) << groundMiss << "; game state " << getGameState() << pointerReport();
    ASSERT_EQ(game.getSelectedObject(), from->getUID())
        << "game state " << getGameState() << " (" << stateAtInput << " at the click), tool " << toolName()
        << ", pasture state " << from->getState() << ", " << fromCount << " animals, selected "
        << (GameMap::getInstance()->getBuilding(game.getSelectedObject()) ? "a building" : "no building")
        << ", the sheep " << sheep->getUID() << pointerReport();
    pressKey(SDL_SCANCODE_M);
    auto* tool = currentTool<ActionAnimalMove>();
    ASSERT_NE(tool, nullptr) << toolName();
    EXPECT_EQ(tool->sourceUid, from->getUID());
    ASSERT_TRUE(clickGround(to->getPos())) << groundMiss << "; game state " << getGameState() << pointerReport();
    EXPECT_EQ(currentTool<ActionAnimalMove>(), nullptr) << "the tool ends with the move";
    EXPECT_EQ(sheep->getHouse(), to.get());
    EXPECT_EQ(from->getAnimalCount(), fromCount - 1);
    EXPECT_EQ(to->getAnimalCount(), toCount + 1);
    const auto arrived = [&] { return to->area.containPoint(sheep->getPos()); };
    const D3DXVECTOR2 setOut = sheep->getPos();
    pressKey(SDL_SCANCODE_4);
    // Ten minutes of the game's time: on a quiet machine a minute of frames at the top speed.
    EXPECT_TRUE(passUntilGameTime(arrived, 600))
        << clockReport() << "from " << setOut.x << ", " << setOut.y << " to " << sheep->getPos().x << ", " << sheep->getPos().y << ", water "
        << sheep->getWaterSatiety() << ", food " << sheep->getSatiety();
    pressKey(SDL_SCANCODE_1);
    EXPECT_EQ(sheep->getHouse(), to.get());
}

testsupport::CapturedFrame NewGameXvfb::sceneShot(const std::string& file) {
    // These frames are not lit: the in-game frame leaves the scene as drawn in the G-buffer's
    // albedo target, which one more present puts on the window and captures.
    mainLoopPass();
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    if (!screenVS || !texturePS) {
        const std::string source = FS::readFile(L"shaders/simple.hlsl").toString();
        screenVS = Graphics::getInstance()->CreateVertexShader(source, "ColorFill VS", "vs_color", "vs_5_0");
        texturePS = Graphics::getInstance()->CreatePixelShader(source, "Texture PS", "ps_texture", "ps_5_0");
        if (!screenVS || !texturePS)
            return {};
    }
    const std::string folder = "scene-capture";
    testsupport::startCaptures(folder);
    renderView->setCamera(device, renderView->getCamera());
    device->setBlendState(BlendOpaque);
    device->setDepthStencilState(DepthDisabled, 0);
    device->setRasterState(RasterNoCull);
    device->setDefaultSamplers();
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device->bindPSTexture(texturePS->getResourceSlot("texColor").BindPoint, renderTargets.RTAlbedo);
    device->setGeometryShader(nullptr);
    device->setVertexShader(screenVS);
    device->setPixelShader(texturePS);
    device->bindVertexBuffer(0, nullptr);
    device->bindIndexBuffer(nullptr);
    device->draw(3);
    device->bindPSTexture(texturePS->getResourceSlot("texColor").BindPoint, RefPtr<Texture>());
    presentFrame(0);
    ++presents;
    testsupport::stopCaptures();
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        pictures.push_back(entry.path());
    if (pictures.size() != 1)
        return {};
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::filesystem::rename(pictures.front(), file);
    std::filesystem::remove_all(folder);
    return testsupport::readCapturedPicture(file);
}

testsupport::CapturedFrame NewGameXvfb::litShot(const std::string& file) {
    // The exposure adapts a little each lit frame, and the player's lit frames have long
    // settled it. Here it first adapts over the sun's light of this midday's G-buffer, until it
    // holds; then over the frames themselves (their water, fog and glow), until the mean
    // brightness they are tone-mapped to lies about the half that the adaptation aims at (the
    // water makes them a little darker than the sun's light alone). The interface is hidden
    // meanwhile.
    // - The G-buffer is that of a frame without the screen shaders: a lit frame's post effects
    //   take its albedo target for their images and leave there the picture they presented.
    // - The shadow cascades must all hold this midday's sun first. A frame fits them to the
    //   light the frame before set, and the middle, far and faraway cascades are drawn only
    //   every second or fourth frame: until then they keep the shadows of the hour the rounds
    //   before ended at, which at dusk or by the moon shade most of the view. After five frames
    //   of the midday each has been drawn in its light.
    btnGuiVisibleDown();
    for (int frame = 0; frame < 5; ++frame)
        mainLoopPass();
    // The screen shaders, made at start-up, light and compose the frame. The other rounds'
    // frames go without them, unlit and cheaper, and do so again after the shot.
    loadUIShaders();
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    if (!g_postEffectHDR)
        g_postEffectHDR = new PostEffectHDR();
    // Lit as a lit frame lights its G-buffer: the occlusion, the tile lights, the sun.
    uploadSunParams(device);
    device->setDepthStencilState(DepthDisabled, 0);
    if (ssaoEnabled)
        renderSSAO(renderTargets.RTAO);
    cullTileLights();
    renderSunLight();
    device->unbindRenderTargets();
    for (int step = 0; step < 24; ++step)
        g_postEffectHDR->apply(device, renderTargets.RTResult, renderTargets.RTAlbedo);
    // The exposure written last and the mean brightness it was adapted from (the frame before).
    const auto adapted = [] {
        return testsupport::readBufferFloats(g_postEffectHDR->exposure(g_postEffectHDR->exposureIndex() ? 1 : 0));
    };
    litExposures.clear();
    for (int frame = 0; frame < 24; ++frame) {
        mainLoopPass();
        const std::vector<float> exposure = adapted();
        if (exposure.size() != 2)
            break;
        litExposures += " " + std::to_string(exposure[0]) + " (" + std::to_string(exposure[1]) + ")";
        if (frame > 0 && exposure[1] > 0.3f && exposure[1] < 0.65f)
            break;
    }
    const std::string folder = "lit-capture";
    testsupport::startCaptures(folder);
    mainLoopPass();
    btnGuiVisibleDown();
    testsupport::stopCaptures();
    RendererResources& shaders = rendererResources;
    shaders.overlayPS = shaders.colorFillPS = shaders.texturePS = shaders.outlinePS = RefPtr<PixelShader>();
    shaders.overlayVS = shaders.colorFillVS = RefPtr<VertexShader>();
    std::filesystem::path last;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (last.empty() || entry.path().filename() > last.filename())
            last = entry.path();
    if (last.empty())
        return {};
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::filesystem::rename(last, file);
    std::filesystem::remove_all(folder);
    return testsupport::readCapturedPicture(file);
}

// A screenshot of the finished house, from a side where no other building stands before it:
// the scene as drawn before and after the house's materials are read (the other rounds draw
// no model's materials). Within the box where its footprint and its models' height project
// most pixels change and are not black. Then the same view lit, as the player sees it. The
// pictures stay in the working folder and beside the test report.
void NewGameXvfb::photographFinishedHouse() {
    ASSERT_EQ(house->getState(), BUILDING_BUILT);
    std::vector<BrushHandle> brushes;
    house->getBrushes(brushes);
    ASSERT_FALSE(brushes.empty());
    // The house's box on the screen: the footprint's corners at the ground and at the top
    // of its models' spheres.
    const Landscape& land = *GameMap::getInstance()->getLandscape();
    float top = -1e9f;
    for (const BrushHandle& brush : brushes)
        top = std::max(top, brush.getBoundingSphere().y + brush.getBoundingSphere().w);
    int left = 0, right = 0, upper = 0, lower = 0;
    const auto houseBox = [&] {
        left = viewWidth, right = -1, upper = viewHeight, lower = -1;
        for (const D3DXVECTOR2& corner : house->area.corners)
            for (const float y : {land.getHeight(corner.x, corner.y), top}) {
                int px = 0, py = 0;
                if (!pixelOf(D3DXVECTOR3(corner.x, y, corner.y), px, py, 1.0f))
                    return false;
                left = std::min(left, px);
                right = std::max(right, px);
                upper = std::min(upper, py);
                lower = std::max(lower, py);
            }
        return true;
    };
    // Another building's models between the eye and the house's box.
    const auto occluded = [&] {
        const Camera& camera = *renderView->getCamera();
        const D3DXVECTOR3 toHouse = D3DXVECTOR3(housePos.x, top, housePos.y) - camera.getPosition();
        const float houseDistance = std::sqrt(toHouse.x * toHouse.x + toHouse.y * toHouse.y + toHouse.z * toHouse.z);
        const float focal = float(viewHeight) * 0.5f / std::tan(43.0f * 0.5f * 3.14159265f / 180.0f);
        for (const auto& building : GameMap::getInstance()->getBuildings()) {
            if (building == house)
                continue;
            std::vector<BrushHandle> others;
            building->getBrushes(others);
            for (const BrushHandle& brush : others) {
                const D3DXVECTOR4& sphere = brush.getBoundingSphere();
                const D3DXVECTOR3 centre(sphere.x, sphere.y, sphere.z), toCentre = centre - camera.getPosition();
                const float distance = std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y + toCentre.z * toCentre.z);
                int x = 0, y = 0;
                if (distance >= houseDistance || !pixelOf(centre, x, y, 3.0f))
                    continue;
                const int radius = int(sphere.w * focal / std::max(distance, 0.5f)) + 1;
                if (x + radius >= left && x - radius <= right && y + radius >= upper && y - radius <= lower)
                    return true;
            }
        }
        return false;
    };
    // The view turns about the house by eighths until nothing stands before it.
    CameraBase& camera = *Game::instance().getCameraManager().getCamera();
    const float heading = camera.getAngleY();
    bool clear = false;
    for (int turn = 0; turn < 8 && !clear; ++turn) {
        camera.setAngleY(heading + float(turn) * 3.14159265f / 4.0f);
        camera.setCurrentAngleY(camera.getAngleY());
        ASSERT_TRUE(lookAt(housePos.x, housePos.y));
        clear = houseBox() && !occluded();
    }
    ASSERT_TRUE(clear) << "other buildings stand before the house from every side";
    const D3DXMATRIX view = renderView->getCamera()->getViewProjection();
    // The shots' frames at midday (the lit shot draws the shadow maps in its sun first).
    const MiddayHeld midday;
    // The models' materials are not mounted: the house is not drawn until its own are read.
    const testsupport::CapturedFrame withoutHouse = sceneShot("screenshots/house-not-drawn.png");
    xvfbtest::mountPack("materials.pak", L"materials");
    for (const BrushHandle& brush : brushes)
        if (ModelPrefab* prefab = brush.getPrefab())
            for (uint32_t lod = 0; lod < prefab->lodCount; ++lod)
                for (const RefPtr<Material>& material : prefab->lods[lod].lodMaterials.slots)
                    if (material)
                        material->Load(false);
    const std::string shown = "screenshots/finished-house.png";
    const testsupport::CapturedFrame withHouse = sceneShot(shown);
    const testsupport::CapturedFrame lit = litShot("screenshots/finished-house-lit.png");
    plat::testing::vfs::unmount("materials.pak");
    camera.setAngleY(heading);
    RecordProperty("screenshot", (std::filesystem::current_path() / shown).string());
    ASSERT_EQ(std::memcmp(&view, &renderView->getCamera()->getViewProjection(), sizeof view), 0) << "the camera moved";
    ASSERT_EQ(withHouse.width, viewWidth);
    ASSERT_EQ(withHouse.height, viewHeight);
    ASSERT_EQ(withoutHouse.pixels.size(), withHouse.pixels.size());
    // A pixel of two pictures: how far apart their colours lie, and how bright the first is
    // (sums over the channels).
    const auto compare = [](uint32_t a, uint32_t b) {
        int difference = 0, brightness = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            difference += std::abs(int((a >> shift) & 0xFFu) - int((b >> shift) & 0xFFu));
            brightness += int((a >> shift) & 0xFFu);
        }
        return std::make_pair(difference, brightness);
    };

    size_t inside = 0, outside = 0, bright = 0;
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x) {
            const size_t at = size_t(y) * size_t(viewWidth) + size_t(x);
            const auto [difference, brightness] = compare(withHouse.pixels[at], withoutHouse.pixels[at]);
            if (difference < 48)
                continue;
            const bool in = x >= left && x <= right && y >= upper && y <= lower;
            (in ? inside : outside) += 1;
            bright += in && brightness >= 60;
        }
    const size_t box = size_t(right - left + 1) * size_t(lower - upper + 1);
    const std::string counts = std::to_string(inside) + " of the box's " + std::to_string(box) + " pixels changed, " +
                               std::to_string(bright) + " of them not black, " + std::to_string(outside) + " outside";
    EXPECT_GE(inside * 2, box) << counts;
    EXPECT_GE(bright * 10, inside * 9) << counts;

    // The same view as the player sees it, lit: within the house's box the lit frame differs
    // from the scene as drawn and shows no black; where the house itself is drawn it keeps the
    // warm colour of its wood and thatch, red well above blue as in the scene as drawn (a house
    // whose normals the lighting misreads is a neutral grey, an over-exposed one near white).
    // Its walls in the shade take the sky's blue light: the more of them the view shows, the
    // less warm the whole.
    ASSERT_EQ(lit.pixels.size(), withHouse.pixels.size());
    size_t changed = 0, litBright = 0;
    int64_t housePixels = 0, drawnWarmth = 0, litWarmth = 0;
    const auto warmth = [](uint32_t rgba) { return int64_t(rgba & 0xFFu) - int64_t((rgba >> 16) & 0xFFu); };
    for (int y = upper; y <= lower; ++y)
        for (int x = left; x <= right; ++x) {
            const size_t at = size_t(y) * size_t(viewWidth) + size_t(x);
            const auto [difference, brightness] = compare(lit.pixels[at], withHouse.pixels[at]);
            changed += difference >= 24;
            litBright += brightness >= 60;
            if (compare(withHouse.pixels[at], withoutHouse.pixels[at]).first >= 48) {
                ++housePixels;
                drawnWarmth += warmth(withHouse.pixels[at]);
                litWarmth += warmth(lit.pixels[at]);
            }
        }
    const int64_t counted = std::max<int64_t>(housePixels, 1);
    const std::string litCounts = std::to_string(changed) + " of the box's " + std::to_string(box) +
                                  " pixels lit otherwise than drawn, " + std::to_string(litBright) +
                                  " not black; red above blue by " + std::to_string(litWarmth / counted) +
                                  " lit and " + std::to_string(drawnWarmth / counted) + " as drawn over the house's " +
                                  std::to_string(housePixels) + "; exposures" + litExposures;
    EXPECT_GE(changed * 2, box) << litCounts;
    EXPECT_GE(litBright * 10, box * 9) << litCounts;
    EXPECT_GE(drawnWarmth / counted, 40) << litCounts;
    EXPECT_GE(litWarmth / counted, 10) << litCounts;
    // Beside the test report, where they outlive the working folder.
    const std::string report = ::testing::GTEST_FLAG(output);
    if (report.rfind("xml:", 0) == 0) {
        const std::filesystem::path xml(report.substr(4));
        std::error_code ignored;
        for (const char* name : {"finished-house.png", "finished-house-lit.png"})
            std::filesystem::copy_file(std::string("screenshots/") + name,
                                       xml.parent_path() / (xml.stem().string() + "-" + name),
                                       std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

// The collection cancel key, the game paused with its key so that no settler takes a marked
// source meanwhile; a rectangle over the marked sources west of the widest gap between their
// columns takes exactly those in it out of collection, and the game log says how many. The
// others stay marked for the carriers; the pause key lets the game go on.
void NewGameXvfb::cancelCollection() {
    pressKey(SDL_SCANCODE_SPACE);
    ASSERT_TRUE(GameTime::getInstance()->isPause());
    pressKey(SDL_SCANCODE_V);
    auto* tool = currentTool<ActionResCollectCancel>();
    ASSERT_NE(tool, nullptr) << toolName();
    std::vector<uint32_t> before;
    std::vector<int> columns;
    for (size_t i = 0; i < marked.size(); ++i)
        if (CollectionAreaTool::isMarked(marked[i])) {
            before.push_back(marked[i]);
            columns.push_back(markedColumns[i]);
        }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    ASSERT_GE(columns.size(), 2u) << "the marked sources stand in one column";
    size_t gap = 1;
    for (size_t i = 2; i < columns.size(); ++i)
        if (columns[i] - columns[i - 1] > columns[gap] - columns[gap - 1])
            gap = i;
    CellRect left = grown(collectRect);
    left.x1 = (columns[gap - 1] + columns[gap]) / 2;
    int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    int32_t endRow = 0;
    ASSERT_TRUE(cornerPixels(left, px0, py0, px1, py1, &endRow));
    moveTo(px0, py0);
    leftButton(true);
    ActionController* gesture = tool->getController();
    ASSERT_TRUE(gesture && gesture->points.size() == 1u);
    moveTo((px0 + px1) / 2, (py0 + py1) / 2);
    moveTo(px1, py1);
    // As the player watching the frame, the pointer moves on until its cell ends the rectangle
    // within the gap.
    const auto inGap = [&columns, gap](int32_t x) { return x >= columns[gap - 1] && x < columns[gap]; };
    int32_t cx = 0, cy = 0;
    for (int aim = 0; aim < 3 && ActionUtils::getCursorCell(cx, cy) && !inGap(cx); ++aim) {
        int x = 0, y = 0;
        const float at = float(2 * left.x1 - cx) + 0.5f, z = float(endRow) + 0.5f;
        if (pixelOf(D3DXVECTOR3(at, GameMap::getInstance()->getLandscape()->getHeight(at, z), z), x, y))
            moveTo(x, y);
    }
    ASSERT_TRUE(ActionUtils::getCursorCell(cx, cy));
    ASSERT_TRUE(inGap(cx)) << "the pointer ends the rectangle at column " << cx << ", the gap spans "
                           << columns[gap - 1] << " to " << columns[gap];
    int32_t sx = 0, sy = 0;
    gesture->getPoint(0, sx, sy);
    // What the release cancels: every source marked in the rectangle, the player's or another's.
    std::vector<uint32_t> inside;
    for (const GameResourceSource* source : CollectionAreaTool::sourcesIn(
             ActionUtils::makeRect(sx, sy, cx, cy), CollectionAreaTool::areaResourceClasses))
        if (CollectionAreaTool::isMarked(source->getUID()))
            inside.push_back(source->getUID());
    leftButton(false);
    mainLoopPass();
    for (const uint32_t uid : inside)
        EXPECT_FALSE(CollectionAreaTool::isMarked(uid)) << uid << " in the rectangle";
    size_t cancelled = 0, kept = 0;
    for (const uint32_t uid : before) {
        const bool in = std::find(inside.begin(), inside.end(), uid) != inside.end();
        cancelled += in;
        kept += !in && CollectionAreaTool::isMarked(uid);
    }
    EXPECT_GT(cancelled, 0u);
    EXPECT_EQ(kept, before.size() - cancelled)
        << "marked sources east of the rectangle taken out of collection";
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(loggedCount(localize("@log_res_collect_cancel@")), inside.size());
    pressKey(SDL_SCANCODE_SPACE);
    EXPECT_FALSE(GameTime::getInstance()->isPause());
}

// Every tool of these rounds at the west edge of the map: a click and a drag beyond the edge,
// a drag from the land out of the window with the release outside; the game goes on and no
// building reaches off the map.
void NewGameXvfb::useToolsAtTheMapEdge() {
    const int size = GameMap::getInstance()->getLandSize();
    const float edgeZ = float(size / 2);
    ASSERT_TRUE(lookAt(6.0f, edgeZ));
    int offX = 0, offY = 0, inX = 0, inY = 0;
    ASSERT_TRUE(groundPixels(-6.0f, edgeZ, 4.0f, edgeZ + 4.0f, offX, offY, inX, inY));
    const struct {
        int key;
        const char* tool;
    } tools[] = {{SDL_SCANCODE_F, "ActionRoad"},       {SDL_SCANCODE_H, "ActionPavement"},
                 {SDL_SCANCODE_N, "ActionSizableBuilding"}, {SDL_SCANCODE_K, "ActionTerramorphing"},
                 {SDL_SCANCODE_C, "ActionResCollect"}, {SDL_SCANCODE_V, "ActionResCollectCancel"},
                 {SDL_SCANCODE_P, "ActionPriority"}};
    for (const auto& [key, name] : tools) {
        pressKey(key);
        ASSERT_EQ(toolName(), name) << "game state " << getGameState() << ", mode " << Game::instance().getGameMode()
                                    << ", deactivated "
                                    << Game::instance().deactivateMask << ", in front "
                                    << (GetForegroundWindow() == mainWindow) << ", an edit box active "
                                    << isEditboxActive();
        // Pressed beyond the edge, dragged over the land and out of the window, released there.
        moveTo(offX, offY);
        plat::testing::win::injectMouseButton(1, true);
        plat::testing::win::injectMouseMove(inX, inY, inX - offX, inY - offY);
        plat::testing::win::injectMouseMove(viewWidth + 80, inY, viewWidth + 80 - inX, 0);
        plat::testing::win::injectMouseButton(1, false);
        mainLoopPass();
        ASSERT_TRUE(playsOn()) << name << ": state " << getGameState();
    }
    rightClick();
    for (const auto& building : GameMap::getInstance()->getBuildings())
        EXPECT_TRUE(building->area.x0 >= 0 && building->area.y0 >= 0 && building->area.x1 < size && building->area.y1 < size)
            << (building->getConfig() ? building->getConfig()->name : std::string("terramorphing")) << " at "
            << building->area.x0 << ", " << building->area.y0;
}

// With the game paused, so that the citizens stand still on a slow machine, a click on a
// citizen opens its window; at normal speed the window's button takes the citizen into the
// first person with the citizen's own tool; Escape leads back. The player takes a citizen on
// the open ground of the landing, where trees may be planted.
void NewGameXvfb::takeCitizenIntoFirstPerson() {
    cameraFlightsTakeNoTime();
    Game& game = Game::instance();
    pressKey(SDL_SCANCODE_SPACE);
    ASSERT_TRUE(GameTime::getInstance()->isPause());
    Human* chosen = nullptr;
    const GameMap::StartPoint landing = GameMap::getInstance()->getStartPoint();
    const auto fromLanding = [landing](const Human* citizen) {
        const float dx = citizen->getPos().x - float(landing.x), dz = citizen->getPos().y - float(landing.y);
        return dx * dx + dz * dz;
    };
    std::vector<Human*> citizens;
    for (const auto& citizen : GameMap::getInstance()->getCitizens())
        citizens.push_back(citizen.get());
    std::sort(citizens.begin(), citizens.end(),
              [&fromLanding](const Human* a, const Human* b) { return fromLanding(a) < fromLanding(b); });
    for (int attempt = 0; attempt < 12 && !chosen; ++attempt) {
        Human* citizen = citizens[size_t(attempt) % citizens.size()];
        if (citizen->isDieingTask() || !citizen->isVisible())
            continue;
        ASSERT_TRUE(lookAt(citizen->getPos().x, citizen->getPos().y));
        int x = 0, y = 0;
        if (!pixelOf(citizen->getBodyCenterPos(), x, y))
            continue;
        moveTo(x, y);
        // It walked on meanwhile: the pointer follows it once more before the click.
        if (!pixelOf(citizen->getBodyCenterPos(), x, y))
            continue;
        moveTo(x, y);
        leftButton(true);
        leftButton(false);
        mainLoopPass();
        if (game.getSelectedObject() == citizen->getUID())
            chosen = citizen;
    }
    pressKey(SDL_SCANCODE_SPACE);
    ASSERT_FALSE(GameTime::getInstance()->isPause());
    ASSERT_NE(chosen, nullptr) << "no citizen selected by a click";
    CEGUI::Window* citizenWindow = WindowManager::getInstance()->getWindow("CitizenWindow");
    ASSERT_NE(citizenWindow, nullptr);
    ASSERT_TRUE(citizenWindow->isEffectiveVisible());
    EXPECT_EQ(std::string(citizenWindow->getText().c_str()), chosen->getName());
    click(citizenWindow->getChild("control"));
    ASSERT_EQ(game.getGameMode(), int32_t(GAME_MODE_CITIZEN));
    EXPECT_EQ(game.getWorkerControlled(), chosen);
    EXPECT_TRUE(passUntil([&game] { return game.getCameraManager().getCameraMode() == CAMERA_CITIZEN_MODE; },
                          std::chrono::seconds(30)));
    EXPECT_NE(currentTool<ActionCitizenGame>(), nullptr) << toolName();
    for (int frame = 0; frame < 5; ++frame)
        mainLoopPass();
    useCitizenTools();
    pressKey(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(game.getGameMode(), int32_t(GAME_MODE_CITY));
    EXPECT_TRUE(passUntil([&game] { return game.getCameraManager().getCameraMode() == CAMERA_CITY_MODE; },
                          std::chrono::seconds(30)));

    HotkeyTable::getInstance()->unbindKeyCallbacks();
    InputManager::getInstance()->pressedHandlers[DIK_ESCAPE] = nullptr;
}

// What the planting tool sees at the view's centre, for a failure's message.
struct PlantingView : ActionCitizenTreePlanting {
    static std::string describe(const ActionCitizenTreePlanting& tool) {
        D3DXVECTOR3 p;
        if (!(tool.*(&PlantingView::viewCentrePoint))(p))
            return "no ground at the view's centre";
        const D3DXVECTOR2 at(p.x, p.z);
        const D3DXVECTOR2 own = Game::instance().getWorkerControlled()->getPos();
        return "centre " + std::to_string(at.x) + " " + std::to_string(at.y) + " from " + std::to_string(own.x) + " " +
               std::to_string(own.y) + (tool.isInRange(at) ? ", in reach" : ", out of reach") +
               (tool.canPlantAt(at) ? ", plantable" : ", not plantable") +
               (GameMap::getInstance()->getActiveAbility() ? ", an ability cooling down" : "");
    }
};

// In the first person: key 3 takes up the bow, the left button held and let go shoots an
// arrow; key 4 takes up tree planting, and with the view turned down to the ground before
// the citizen a click plants a tree where the preview tree stands. The view turns aside
// until it does, since a spot may be taken.
void NewGameXvfb::useCitizenTools() {
    pressKey(SDL_SCANCODE_3);
    ActionCitizenBow* bow = currentTool<ActionCitizenBow>();
    ASSERT_NE(bow, nullptr) << toolName();
    const double arrowsBefore = testsupport::scriptNumber("#arrowsInFlight");
    plat::testing::win::injectMouseButton(1, true);
    for (int frame = 0; frame < 3; ++frame)
        mainLoopPass();
    EXPECT_TRUE(bow->aiming);
    leftButton(false);
    EXPECT_EQ(testsupport::scriptNumber("#arrowsInFlight"), arrowsBefore + 1) << "one arrow shot";

    // One ability at a time: planting waits for the bow's to cool down.
    GameMap* map = GameMap::getInstance();
    EXPECT_TRUE(passUntil([map] { return !map->getActiveAbility(); }, std::chrono::seconds(60)));
    pressKey(SDL_SCANCODE_4);
    ActionCitizenTreePlanting* tool = currentTool<ActionCitizenTreePlanting>();
    ASSERT_NE(tool, nullptr) << toolName();
    const std::string planted = "tree planted by";
    // The view turned down to the ground a few metres ahead.
    plat::testing::win::injectMouseMove(viewWidth / 2, viewHeight / 2, 0, 25);
    // Sunk out of sight where no tree may be planted.
    const auto previewStands = [tool] {
        return tool->preview.isValid() && tool->preview.getWorldMatrix()._42 > -100.0f;
    };
    std::string views;
    for (int turn = 0; turn < 16 && !testsupport::logContains(planted); ++turn) {
        // An eighth of a turn aside each time: the spot ahead may be taken by a building or a
        // tree. The second time round the view looks farther.
        if (turn == 8)
            plat::testing::win::injectMouseMove(viewWidth / 2, viewHeight / 2, 0, -12);
        if (turn > 0)
            plat::testing::win::injectMouseMove(viewWidth / 2, viewHeight / 2, 45, 0);
        for (int frame = 0; frame < 2; ++frame)
            mainLoopPass();
        views += "\n  " + PlantingView::describe(*tool);
        if (previewStands()) {
            leftButton(true);
            leftButton(false);
        }
    }
    EXPECT_TRUE(testsupport::logContains(planted)) << views;
    // The other button puts the tool down.
    rightClick();
    EXPECT_EQ(currentTool<ActionCitizenTreePlanting>(), nullptr) << toolName();
}

// The window under the pointer, the dialog's text when one shows, and the game log's errors.
std::string pointerReport() {
    std::string report;
    const CEGUI::Window* under = GUI::Manager::getInstance()->getGuiContext()->getWindowContainingMouse();
    report += ", under the pointer " + std::string(under ? under->getNamePath().c_str() : "nothing");
    if (WindowDialog* dialog = WindowManager::getInstance()->getDialogWindow())
        if (dialog->getRoot()->isVisible())
            report += ", dialog: " + std::string(dialog->get("text_label")->getText().c_str());
    for (const std::string& message : testsupport::logMessages())
        if (message.find("ERROR") != std::string::npos || message.find("SAVE") != std::string::npos)
            report += "\n  " + message;
    return report;
}

// For a save that left no file: what the game's log says of saving, the save folder's files
// and the writer's own log.
std::string saveFailureReport() {
    std::string report = "\ngame log:";
    for (const std::string& message : testsupport::logMessages()) {
        std::string lower = message;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // The errors, the saves started and the saves refused while another ran.
        if (message.find("ERROR") != std::string::npos || lower.find("save") != std::string::npos)
            report += "\n  " + message;
    }
    report += "\nsave folder:";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("save", error))
        report += " " + entry.path().filename().string();
    std::ifstream saverLog("saveLog.log");
    report += "\nsaveLog.log:\n";
    report.append(std::istreambuf_iterator<char>(saverLog), std::istreambuf_iterator<char>());
    return report;
}

// Save: the window opens on the new-slot row; its action saves at once under a new name. The
// new save is then the first row of the load window; in game the load asks first, and the
// game plays on.
void NewGameXvfb::saveAndLoadAgain() {
    // No building of this level is held over the load.
    house.reset();
    pavement.reset();
    pastures.clear();
    WindowMenu* menu = WindowManager::getInstance()->getMenuWindow();
    // The menu does not open while a save runs: a season's autosave started in the last
    // round's frames ends first.
    ASSERT_TRUE(passUntil([] { return !saveJob; })) << "a save still runs";
    showInGameMenu();
    mainLoopPass();
    ASSERT_TRUE(menu->getRoot()->isVisible());
    click(menu->getRoot()->getChild("Save"));
    WindowLevel* level = menu->getLevelWindow();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->getRoot()->isVisible());
    EXPECT_FALSE(level->isLoadMode());
    // A long run at the top speed may have crossed a season's start, which autosaves: this
    // save is the next one started, and its file the one not named as an autosave.
    const auto savesStarted = [] {
        const std::vector<std::string> lines = testsupport::logMessages();
        return std::count(lines.begin(), lines.end(), "START SAVE TASK");
    };
    const auto before = savesStarted();
    click(level->getRoot()->getChildRecursive("load"));
    ASSERT_TRUE(passUntil([&] { return savesStarted() > before && !saveJob; }));
    std::vector<std::string> saves;
    for (const auto& entry : std::filesystem::directory_iterator("save"))
        if (entry.path().extension() == ".lvl" && entry.path().stem().string().rfind("autosave", 0) != 0)
            saves.push_back(entry.path().stem().string());
    ASSERT_EQ(saves.size(), 1u) << saveFailureReport();
    EXPECT_EQ(saves[0].size(), 32u);

    showInGameMenu();
    mainLoopPass();
    ASSERT_TRUE(menu->getRoot()->isVisible());
    click(menu->getRoot()->getChild("Load"));
    ASSERT_TRUE(level->isLoadMode());
    // The list takes a row a frame, newest first, and a row added after the player's pick may
    // select the one picked before a refresh: the player waits for the whole list.
    const auto listed = [level, &saves]() -> CEGUI::ItemEntry* {
        for (size_t i = 0; i < level->getList()->getItemCount(); ++i)
            if (level->getList()->getItemFromIndex(i)->getUserString("file_name") == saves[0].c_str())
                return level->getList()->getItemFromIndex(i);
        return nullptr;
    };
    const auto wholeList = [&listed, level] {
        return listed() != nullptr && level->getList()->getItemCount() == size_t(countLevelFiles());
    };
    ASSERT_TRUE(passUntil(wholeList, std::chrono::seconds(60)))
        << "the player's save is not listed, or not every save";
    CEGUI::ItemEntry* ours = listed();
    // Listed first, unless a season's autosave came after it: then the player picks it.
    for (size_t i = 0; level->getList()->getItemFromIndex(i) != ours; ++i) {
        const std::string file = level->getList()->getItemFromIndex(i)->getUserString("file_name").c_str();
        EXPECT_EQ(file.rfind("autosave", 0), 0u) << file << " listed before the player's save";
    }
    if (level->getSelectedFileName() != saves[0])
        click(ours);
    EXPECT_EQ(level->getSelectedFileName(), saves[0]);
    click(level->getRoot()->getChildRecursive("load"));
    click(WindowManager::getInstance()->getConfirmationWindow()->getRoot()->getChildRecursive("btn_left"));
    mainLoopPass();
    EXPECT_EQ(Game::instance().getGameInfo().levelPath, L"save//" + std::wstring(saves[0].begin(), saves[0].end()) + L".lvl");
    ASSERT_TRUE(passUntil([] {
        const std::vector<std::string> lines = testsupport::logMessages();
        return std::count(lines.begin(), lines.end(), "End prepare to game") == 2;
    }));
    // The game plays on; only a season's autosave may take a frame or two.
    for (int frame = 0; frame < 30; ++frame) {
        mainLoopPass();
        ASSERT_TRUE(playsOn()) << "frame " << frame << " state " << getGameState();
    }
    EXPECT_EQ(logIndex("ERROR LEVEL LOAD!"), -1);
}

// One new game played through as a player, from the menu: created while frames go on; a
// house from the build menu and a dragged road; a pavement on a slope, fields of a bad and a
// good size, the field's site put first, trees marked for collection and some of the marks
// cancelled, uneven ground shaped level and two pastures laid out; the builders
// finish the pastures at top speed and each gets its sheep; a sheep sent to the other pasture
// walks there; the house, the road and the shaped ground are finished and the marked trees
// collected; a screenshot of the
// finished house; every tool pressed beyond the map's edge and dragged out of the window; a
// citizen in the first person;
// then saved from the save window, listed first, loaded again, and the game plays on. One
// test: making the level is most of its time.
TEST_F(NewGameXvfb, aNewGameIsPlayedWithThePlayersToolsSavedFromTheSaveWindowAndLoadedAgain) {
    std::filesystem::create_symlink(std::filesystem::path(plat::testing::executableFolder()) / "BrackenmoorSaver",
                                    "BrackenmoorSaver");
    // No frame of the level is read back: the pictures are not written.
    plat::testing::setConfig("BRK_D3D_CAPTURE", "");
    okCreatesTheLevelWhileFramesGoOnAndTheGameThenRunsInGameFrames();
    if (HasFatalFailure())
        return;
    size_t index = 0;
    for (const auto round :
         {&NewGameXvfb::startPlaying, &NewGameXvfb::placeHouse, &NewGameXvfb::drawRoad,
          &NewGameXvfb::layPavementOnSlope, &NewGameXvfb::layFields, &NewGameXvfb::prioritiseSite,
          &NewGameXvfb::markCollection, &NewGameXvfb::cancelCollection, &NewGameXvfb::shapeTerrain,
          &NewGameXvfb::layPastures, &NewGameXvfb::buildAtTopSpeed, &NewGameXvfb::moveSheep,
          &NewGameXvfb::finishAtTopSpeed, &NewGameXvfb::photographFinishedHouse,
          &NewGameXvfb::useToolsAtTheMapEdge, &NewGameXvfb::takeCitizenIntoFirstPerson,
          &NewGameXvfb::saveAndLoadAgain}) {
        // What each round costs, for a slow run to show where its time went.
        const auto began = std::chrono::steady_clock::now();
        const int presentsBefore = presents;
        (this->*round)();
        std::fprintf(stderr, "round %zu: %.1f s, %d frames\n", index++,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
                     presents - presentsBefore);
        if (HasFatalFailure())
            return;
    }
}

// A level that cannot be created leads back to the menu, where a message tells why.
TEST_F(NewGameXvfb, aMapThatCannotBeCreatedShowsItsReasonAtTheMenu) {
    testsupport::writeFile("bad_map.raw", std::string(1000, '\1'));
    loopPass();
    StartGameInfo start;
    start.customMapPath = "bad_map.raw";
    Game::instance().getGameInfo().setStartGameInfo(start);
    // As after "ok": the menu gone, the level thread at work.
    WindowManager::getInstance()->getMenuWindow()->getRoot()->hide();
    setGameState(GAME_STATE_CREATING);
    levelCreateThread();
    ASSERT_TRUE(passUntil([] { return getGameState() == GAME_STATE_MENU; }, std::chrono::seconds(30)));
    mainLoopPass();
    mainLoopPass();
    WindowDialog* dialog = WindowManager::getInstance()->getDialogWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->getRoot()->isVisible());
    const std::string text = dialog->get("text_label")->getText().c_str();
    EXPECT_NE(text.find(localize("@create_level_failed@")), std::string::npos) << text;
    const std::string reason = GameMap::getInstance()->getCreateLevelError();
    ASSERT_FALSE(reason.empty());
    EXPECT_NE(text.find(reason), std::string::npos) << text;
    EXPECT_TRUE(WindowManager::getInstance()->getMenuWindow()->getRoot()->isVisible());
    dialog->getRoot()->hide();
}

} // namespace
