// A new game set up in a real SDL window on an X server (Xvfb in CI): the pointer and the
// button go through the window layer and the input manager into the GUI; "New" opens the
// new-game window with its defaults, a valid map code and the terrain preview drawn on the
// presented frame; "ok" requests the level and the loading screen shows its tip and bar; the
// level is created while the frames go on and the game then runs its in-game frames.
// Skipped without a display.
#include "tests/game/app/WindowTestSupport.h"
#include "tests/game/app/xvfb/MenuWindowXvfb.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/TestFiles.h"

#include <engine/gui/InputManager.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/Camera.h>
#include <engine/scene/PrefabManager.h>
#include <game/actions/ActionBuilding.h>
#include <game/actions/ActionCitizenGame.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionRoad.h>
#include <game/app/Brackenmoor.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/BuildingConfig.h>
#include <game/render/Landscape.h>
#include <game/ui/HotkeyTable.h>
#include <game/ui/WindowBuildingInfo.h>
#include <game/ui/WindowLogs.h>
#include <game/ui/WindowDialog.h>
#include <game/app/FrameTime.h>
#include <game/app/RenderDetails.h>
#include <game/app/UserSettings.h>
#include <game/config/GameConfig.h>
#include <game/config/LanguageManager.h>
#include <game/config/StartGameInfo.h>
#include <game/frame/Coroutines.h>
#include <game/frame/FrameUpdate.h>
#include <game/frame/GameFlow.h>
#include <game/frame/InterframeUpdate.h>
#include <game/frame/LoadingBackground.h>
#include <game/map/GameMap.h>
#include <game/script/GameLuaMachine.h>
#include <game/script/ShareToScripts.h>
#include <game/input/CameraManager.h>
#include <game/input/GameInput.h>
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
#include <game/world/GameTime.h>
#include <plat/testing/Isolation.h>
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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <functional>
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
        LanguageManager::destroyInstance();
        GameConfig::getInstance()->settlementTitles = {"Heidekamp"};
        GameConfig::getInstance()->tips = {{"GameSkin1/tip_winter", "@tip_winter@"}};
        // The buildings' status icons, made at start-up: a new game's houses have residents.
        initBuildingStatusIcons();
        openMenuWindow();
    }
    void TearDown() override {
        if (IsSkipped())
            return;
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
        delete hdrEffect;
        hdrEffect = nullptr;
        delete bloomEffect;
        bloomEffect = nullptr;
        frameQuery.reset();
        for (const char* pack : {"gui.pak", "shaders.pak", "cfg.pak", "scripts.pak", "models.pak", "textures.pak",
                                 "anim.pak"})
            plat::testing::vfs::unmount(pack);
        Game& game = Game::instance();
        game.getGameInfo().setStartGameInfo(StartGameInfo());
        game.getGameInfo().transferData.clear();
        game.deactivateMask = DEACTIVATE_PREPARE;
        setGameState(1);
        MainWindowTest::TearDown();
    }

    // One pass of the loop: the frame's texture upload, the frame, the messages and the poll.
    void loopPass() {
        WindowManager::getInstance()->realUpdateTexture();
        frameUpdate();
        ++presents;
        pump();
        InputManager::getInstance()->processInput();
    }

    // The last presented frame as the device captured it, RGBA words (red lowest).
    std::vector<uint32_t> lastFrame() {
        testsupport::CapturedFrame captured = testsupport::readCapturedFrame("captures", presents - 1);
        frameWidth = captured.width;
        return std::move(captured.pixels);
    }

    // A whole pass of the main loop: the frame time, the pass above, then between frames.
    void mainLoopPass() {
        frameTimeStep();
        loopPass();
        interframeUpdate();
    }

    int presents = 0;
    int frameWidth = 0;

    // Main-loop passes until done answers true or the time is up; done's last answer.
    bool passUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(300)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            mainLoopPass();
        return done();
    }
    // A key pressed and released as a player would, a pass apart.
    void pressKey(int sdlScancode) {
        plat::testing::win::injectKey(sdlScancode, true);
        mainLoopPass();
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
    click(window->getRoot()->getChildRecursive("ok"));
    ASSERT_EQ(getGameState(), GAME_STATE_CREATE_REQUESTED);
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
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "STOP"), 0);
    const auto endCreate = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("END CREATE LEVEL (mem: ", 0) == 0;
    });
    ASSERT_NE(endCreate, lines.end());
    EXPECT_LT(endCreate - lines.begin(), logIndex("Start prepare to game"));
}

// The whole round from the menu: a new game, created while frames go on, saved from the save
// window under a new name, is listed first, loaded from the load window, and the game plays on.
// One test: making the level is most of its time.
TEST_F(NewGameXvfb, aNewGameIsCreatedWhileFramesGoOnSavedFromTheSaveWindowListedFirstAndLoadedAgain) {
    std::filesystem::create_symlink(std::filesystem::path(plat::testing::executableFolder()) / "BrackenmoorSaver",
                                    "BrackenmoorSaver");
    okCreatesTheLevelWhileFramesGoOnAndTheGameThenRunsInGameFrames();
    if (HasFatalFailure())
        return;
    WindowMenu* menu = WindowManager::getInstance()->getMenuWindow();

    // Save: the window opens on the new-slot row; its action saves at once under a new name.
    showInGameMenu();
    mainLoopPass();
    click(menu->getRoot()->getChild("Save"));
    WindowLevel* level = menu->getLevelWindow();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->getRoot()->isVisible());
    EXPECT_FALSE(level->isLoadMode());
    click(level->getRoot()->getChildRecursive("load"));
    ASSERT_TRUE(passUntil([] { return logIndex("START SAVE TASK") >= 0 && !saveJob; }));
    std::vector<std::string> saves;
    for (const auto& entry : std::filesystem::directory_iterator("save"))
        if (entry.path().extension() == ".lvl")
            saves.push_back(entry.path().stem().string());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].size(), 32u);

    // Load: the new save is the first row; in game the load asks first.
    showInGameMenu();
    mainLoopPass();
    click(menu->getRoot()->getChild("Load"));
    ASSERT_TRUE(level->isLoadMode());
    ASSERT_TRUE(passUntil([level] { return level->getList()->getItemCount() > 0; }));
    EXPECT_EQ(std::string(level->getList()->getItemFromIndex(0)->getUserString("file_name").c_str()), saves[0]);
    EXPECT_EQ(level->getSelectedFileName(), saves[0]);
    click(level->getRoot()->getChildRecursive("load"));
    click(WindowManager::getInstance()->getConfirmationWindow()->getRoot()->getChildRecursive("btn_left"));
    mainLoopPass();
    EXPECT_EQ(Game::instance().getGameInfo().levelPath, L"save//" + std::wstring(saves[0].begin(), saves[0].end()) + L".lvl");
    ASSERT_TRUE(passUntil([] {
        const std::vector<std::string> lines = testsupport::logMessages();
        return std::count(lines.begin(), lines.end(), "End prepare to game") == 2;
    }));
    for (int frame = 0; frame < 30; ++frame) {
        mainLoopPass();
        ASSERT_EQ(getGameState(), GAME_STATE_GAME) << "frame " << frame;
    }
    EXPECT_EQ(logIndex("ERROR LEVEL LOAD!"), -1);
}

// The game log's lines, oldest first, as UTF-8.
std::vector<std::string> gameLogLines() {
    std::vector<std::string> lines;
    if (WindowLogs* logs = WindowLogs::getInstance())
        for (const WindowLogs::Entry& entry : logs->entries())
            lines.emplace_back(entry.text.begin(), entry.text.end());
    return lines;
}

bool gameLogHas(const std::string& part) {
    const std::vector<std::string> lines = gameLogLines();
    return std::any_of(lines.begin(), lines.end(), [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

// The client pixel where a world point is drawn; false when it lies outside the view.
bool pixelOf(const D3DXVECTOR3& point, int& x, int& y) {
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    if (!camera)
        return false;
    D3DXVECTOR3 device;
    D3DXVec3TransformCoord(&device, &point, &camera->getViewProjection());
    if (device.z < 0.0f || device.z > 1.0f || std::fabs(device.x) > 0.8f || std::fabs(device.y) > 0.8f)
        return false;
    x = int((device.x + 1.0f) * 0.5f * float(viewWidth));
    y = int((1.0f - device.y) * 0.5f * float(viewHeight));
    return true;
}

// The lowest and highest ground within 3 cells of cell (x, z).
std::pair<float, float> groundRange(const Landscape& land, int x, int z) {
    float low = 1e9f, high = -1e9f;
    for (int dz = -3; dz <= 3; ++dz)
        for (int dx = -3; dx <= 3; ++dx) {
            const float h = land.getHeight(float(x + dx), float(z + dz));
            low = std::min(low, h);
            high = std::max(high, h);
        }
    return {low, high};
}

// As a player in a new game: the build menu opens with its key and a house is picked from it;
// over land the preview shows with its overlay, the panel above it; a click places a building
// site. Clicks on the taken place, on water, on a steep slope and off the map place nothing,
// and the panel refuses the taken place, the water and the slope. A short right click ends the
// tool; the road key starts the road tool and a road dragged with the mouse is planned. At top
// speed the builders then finish the house and the road. Back at normal speed a click on a
// citizen opens its window, whose button takes the citizen into the first person; Escape
// leads back to the city.
TEST_F(NewGameXvfb, aHouseFromTheBuildMenuIsPlacedWhereTheGroundAllowsAndADraggedRoadIsBuilt) {
    loopPass();
    WindowMenu* mainMenu = WindowManager::getInstance()->getMenuWindow();
    click(mainMenu->getRoot()->getChild("New"));
    click(mainMenu->getNewGameWindow()->getRoot()->getChildRecursive("ok"));
    ASSERT_TRUE(passUntil([] { return logIndex("End prepare to game") >= 0; }));
    // No frame of the level is read back: the pictures are not written.
    plat::testing::setConfig("BRK_D3D_CAPTURE", "");
    // What the start-up wires: Escape, the tools' keys and the clicks that no window takes.
    InputManager::getInstance()->pressedHandlers[DIK_ESCAPE] = fixedPressedHandler(DIK_ESCAPE);
    HotkeyTable::getInstance()->bindKeyCallbacks();
    CEGUI::Window* root = GUI::Manager::getInstance()->getRootWindow();
    root->subscribeEvent(CEGUI::Window::EventMouseButtonDown, &onNonGuiMouseDown);
    root->subscribeEvent(CEGUI::Window::EventMouseButtonUp, &onNonGuiMouseUp);
    root->subscribeEvent(CEGUI::Window::EventMouseClick, &onNonGuiClick);
    mainLoopPass();
    ASSERT_EQ(Game::instance().deactivateMask, 0u);
    // The camera flies in at the start: the player waits until the view holds still.
    const auto waitStill = [this](int frames) {
        int still = 0;
        D3DXVECTOR3 lastEye(0.0f, 0.0f, 0.0f);
        return passUntil([&still, &lastEye, frames] {
            const Camera* camera = renderView ? renderView->getCamera() : nullptr;
            const D3DXVECTOR3 eye = camera ? camera->getPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            still = eye == lastEye ? still + 1 : 0;
            lastEye = eye;
            return still >= frames;
        }, std::chrono::seconds(120));
    };
    ASSERT_TRUE(waitStill(8));
    // The view scrolled over ground point (x, z), as the player does.
    const auto lookAt = [&waitStill](float x, float z) {
        Game::instance().getCameraManager().getCamera()->setPos(x, z);
        return waitStill(3);
    };

    pressKey(SDL_SCANCODE_B);
    CEGUI::Window* menu = WindowManager::getInstance()->getWindow("BuildMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isEffectiveVisible());
    click(menu->getChild("bm_House"));
    auto* tool = dynamic_cast<ActionBuilding*>(Game::instance().getActionManager().getAction());
    ASSERT_NE(tool, nullptr) << (Game::instance().getActionManager().getAction()
                                     ? Game::instance().getActionManager().getAction()->getName()
                                     : std::string("no tool"))
                             << " under the pointer: "
                             << (GUI::Manager::getInstance()->getGuiContext()->getWindowContainingMouse()
                                     ? GUI::Manager::getInstance()->getGuiContext()->getWindowContainingMouse()->getNamePath().c_str()
                                     : "nothing");
    EXPECT_EQ(tool->getConfig()->name, "House");
    pressKey(SDL_SCANCODE_B);
    EXPECT_FALSE(menu->isVisible());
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
    std::shared_ptr<Building> house;
    for (const auto& building : GameMap::getInstance()->getBuildings())
        if (building->getConfig() && building->getConfig()->name == "House" && building->getState() != BUILDING_BUILT)
            house = building;
    ASSERT_NE(house, nullptr);
    EXPECT_TRUE(house->isBuildNow()) << "a building site for the builders";
    const std::string houseName = localize(house->getConfig()->getVisibleName());
    EXPECT_TRUE(gameLogHas(houseName + localize("@log_new_bld@")));
    const D3DXVECTOR2 housePos = house->getPos();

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
        if (places == &water || reached)
            EXPECT_TRUE(refused) << (places == &water ? "water" : "slope") << " not refused";
    }
    // Off the map: beyond the west edge, and a footprint over it.
    const float edgeZ = float(size / 2);
    ASSERT_TRUE(lookAt(6.0f, edgeZ));
    for (const float x : {-6.0f, 0.6f}) {
        int px = 0, py = 0;
        EXPECT_TRUE(pixelOf(D3DXVECTOR3(x, land->getHeight(0.0f, edgeZ), edgeZ), px, py)) << x;
        refusedClickAt(px, py);
    }

    // Back at the house: a short right click ends the tool; the road key starts the road tool.
    ASSERT_TRUE(lookAt(housePos.x, housePos.y));
    plat::testing::win::injectMouseButton(3, true);
    plat::testing::win::injectMouseButton(3, false);
    mainLoopPass();
    mainLoopPass();
    pressKey(SDL_SCANCODE_F);
    auto* road = dynamic_cast<ActionRoad*>(Game::instance().getActionManager().getAction());
    ASSERT_NE(road, nullptr);

    // A road dragged with the left button across the view beside the house: its cells are planned.
    const auto roadSites = [&road] {
        size_t count = 0;
        for (const auto& site : GameMap::getInstance()->getRoads())
            count += site->getConfig() && site->getConfig()->name == road->name;
        return count;
    };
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
    ASSERT_TRUE(planned) << "no road planned; tool " << (Game::instance().getActionManager().getAction()
                                                             ? Game::instance().getActionManager().getAction()->getName()
                                                             : std::string("none"));
    EXPECT_TRUE(gameLogHas(localize(GameConfig::getInstance()->getBuildingVisibleName(road->name)) +
                           localize("@log_new_bld@")));

    // A short right click ends the road tool; the speed key runs the game at top speed until
    // the builders have finished the house and the road.
    plat::testing::win::injectMouseButton(3, true);
    plat::testing::win::injectMouseButton(3, false);
    mainLoopPass();
    mainLoopPass();
    EXPECT_EQ(dynamic_cast<ActionRoad*>(Game::instance().getActionManager().getAction()), nullptr);
    pressKey(SDL_SCANCODE_4);
    ASSERT_EQ(GameTime::getInstance()->getSpeedMultiplier(), 10u);
    const std::string houseBuilt = houseName + localize("@log_bld_build@");
    const std::string roadBuilt = localize("@log_road_build@");
    const uint32_t started = GameTime::getInstance()->getTotalSecs();
    passUntil([&] { return gameLogHas(houseBuilt) && gameLogHas(roadBuilt); }, std::chrono::seconds(240));
    EXPECT_TRUE(gameLogHas(houseBuilt)) << "house " << house->getBuildTime() << " of " << house->getBuildTimeMax()
                                        << " after " << GameTime::getInstance()->getTotalSecs() - started << " s";
    EXPECT_TRUE(gameLogHas(roadBuilt)) << roadSites() << " road sites left after "
                                       << GameTime::getInstance()->getTotalSecs() - started << " s";

    // Back at normal speed, a click on a citizen opens its window; the window's button takes
    // the citizen into the first person with the citizen's own tool; Escape leads back.
    pressKey(SDL_SCANCODE_1);
    cameraFlightsTakeNoTime();
    Game& game = Game::instance();
    Human* chosen = nullptr;
    for (int attempt = 0; attempt < 12 && !chosen; ++attempt) {
        const auto& citizens = GameMap::getInstance()->getCitizens();
        Human* citizen = citizens[size_t(attempt) % citizens.size()].get();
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
    EXPECT_NE(dynamic_cast<ActionCitizenGame*>(game.getActionManager().getAction()), nullptr)
        << (game.getActionManager().getAction() ? game.getActionManager().getAction()->getName() : std::string("no tool"));
    for (int frame = 0; frame < 5; ++frame)
        mainLoopPass();
    pressKey(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(game.getGameMode(), int32_t(GAME_MODE_CITY));
    EXPECT_TRUE(passUntil([&game] { return game.getCameraManager().getCameraMode() == CAMERA_CITY_MODE; },
                          std::chrono::seconds(30)));

    HotkeyTable::getInstance()->unbindKeyCallbacks();
    InputManager::getInstance()->pressedHandlers[DIK_ESCAPE] = nullptr;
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
