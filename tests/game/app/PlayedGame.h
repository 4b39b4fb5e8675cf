// A game played as a person plays it, in new processes of the test program: each session
// runs the game's own start-up, its main-loop passes and its shutdown, and the player's input
// reaches the game only through the window layer (pointer, buttons, keys, typed text).
// The first session starts a new game from the main menu, builds from the build menu, sets a
// profession and a limit, runs days at the top speed, saves and quits through the menu; the
// second starts the game again, loads the save and plays on. The clock is the test's: every
// pass is a frame of a fixed length, so days of play take a fixed number of frames.
// Screenshots of the steps are checked where they are taken and kept in "shots".
#pragma once

#include "game/app/Brackenmoor.h"
#include "game/app/UserSettings.h"
#include "game/app/WndFunc.h"
#include "game/actions/ActionBuilding.h"
#include "game/actions/ActionManager.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameInfo.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/script/ShareToScripts.h"
#include "game/ui/WindowConfirmation.h"
#include "game/ui/WindowLevel.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowMenu.h"
#include "game/ui/WindowNewGame.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include "tests/support/ViewPixels.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/LogMessages.h"
#include "tests/support/MenuScreen.h"
#include "tests/support/SlowMachineGraphics.h"

#include <engine/core/Log.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <plat/testing/Isolation.h>
#include <plat/testing/clock.h>
#include <plat/testing/config.h>
#include <plat/testing/window.h>
#include <plat/win.h>

#include <CEGUI/CEGUI.h>
#include <CEGUI/widgets/ItemListbox.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define BRK_PLAYED_GAME_LEAK_CHECK 1
#endif
#endif

namespace playedgame {

namespace fs = std::filesystem;

// The window size and the GUI scale the player chose in an earlier run: a small, wide window
// whose build menu (fourteen buttons a row, above the minimap) lies clear of the city panel.
constexpr int windowWidth = 960;
constexpr int windowHeight = 360;
constexpr const char* guiScale = "90%";
// The length of a frame on the test's clock while the player uses the interface, and while
// the game runs at its top speed: a frame of 0.99 s (the frame time counts up to a second) is
// 9.9 s of game time there, a game day 61 frames.
constexpr uint64_t frameMs = 50;
constexpr uint64_t topSpeedFrameMs = 990;
// A fixed map code: the same land every run.
constexpr const char* mapCode = "20261217";
// The buildings the player places from the build menu, by their buttons.
const char* const placedBuildings[] = {"Barn", "House", "House", "Woodcutter"};

// The working folder as a player's machine has it: the built packs and sounds beside the
// game, the save writer, and the settings of an earlier run.
inline void prepareInstallation(const std::string& packsDir, const std::string& soundsDir) {
    for (const auto& entry : fs::directory_iterator(packsDir))
        fs::create_symlink(entry.path(), entry.path().filename());
    if (!soundsDir.empty() && fs::exists(soundsDir))
        fs::create_directory_symlink(soundsDir, "sounds");
    fs::create_symlink(fs::path(plat::testing::executableFolder()) / "BrackenmoorSaver", "BrackenmoorSaver");
    QNL::UserSettings::setValue("WinWidth", windowWidth);
    QNL::UserSettings::setValue("WinHeight", windowHeight);
    QNL::UserSettings::setValue("GuiScale", guiScale);
    // That player's machine is slow: the lowest graphics options.
    for (const auto& [name, value] : testsupport::slowMachineGraphics())
        QNL::UserSettings::setValue(name, value);
    // The options were written before: the first start does not reset them to the defaults.
    QNL::UserSettings::setValue("InitDefault", std::string("true"));
}

// Log lines that tell of a fault.
inline std::vector<std::string> errorLines(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        // A machine without that maker's card; the map's counters with their error counts.
        if (line == "NvAPI_Initialize failed" || line.rfind("OBJECTS COUNTERS:", 0) == 0)
            continue;
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        for (const char* marker : {"error", "fail", "not found", "can't", "cannot", "exception", "invalid"})
            if (lower.find(marker) != std::string::npos) {
                found.push_back(line);
                break;
            }
        if (line == "STOP")
            found.push_back(line);
    }
    return found;
}

// The game's log panel lines, oldest first.
inline std::vector<std::string> gameLogLines() {
    std::vector<std::string> lines;
    if (QNL::WindowLogs* logs = QNL::WindowLogs::getInstance())
        for (const QNL::WindowLogs::Entry& entry : logs->entries())
            lines.emplace_back(entry.text.begin(), entry.text.end());
    return lines;
}

inline bool gameLogHas(const std::string& part) {
    const std::vector<std::string> lines = gameLogLines();
    return std::any_of(lines.begin(), lines.end(), [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

inline size_t countInLog(const std::string& exact) {
    const std::vector<std::string> lines = testsupport::logMessages();
    return size_t(std::count(lines.begin(), lines.end(), exact));
}

using testsupport::channel;

// The share of the pixels in the rectangle that differ between two pictures.
inline double differingShare(const testsupport::CapturedFrame& a, const testsupport::CapturedFrame& b,
                             const CEGUI::Rectf& area, bool outside) {
    return testsupport::differingShare(a, b, {area}, outside);
}

// A lit, textured world: not dark, many colours, lit ground in the lower part.
inline void expectLitWorld(const testsupport::CapturedFrame& picture, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(picture.width, QNL::viewWidth);
    ASSERT_EQ(picture.height, QNL::viewHeight);
    std::set<uint32_t> colours;
    size_t dark = 0;
    for (const uint32_t pixel : picture.pixels) {
        colours.insert((pixel >> 3 & 0x1F) | (pixel >> 11 & 0x1F) << 5 | (pixel >> 19 & 0x1F) << 10);
        dark += channel(pixel, 0) + channel(pixel, 1) + channel(pixel, 2) < 24;
    }
    EXPECT_LT(dark, picture.pixels.size() / 4) << "not black";
    EXPECT_GE(colours.size(), 120u) << "a lit, textured world has many colours";
    int ground = 0;
    for (const double x : {0.2, 0.4, 0.6, 0.8}) {
        const uint32_t pixel = picture.pixels[size_t(0.75 * picture.height) * size_t(picture.width) + size_t(x * picture.width)];
        ground += channel(pixel, 0) + channel(pixel, 1) + channel(pixel, 2) > 60;
    }
    EXPECT_GE(ground, 3) << "lit ground below";
}

// The player: input through the window layer between the main loop's passes, a look at the
// screen where a person would look.
class Player {
public:
    explicit Player(plat::testing::ManualClock& clock) : clock_(clock) {}

    // One pass of the game's main loop, a frame later on the clock; false once the game quit.
    bool pass(uint64_t ms = frameMs) {
        clock_.advance(ms);
        if (quit_)
            return false;
        quit_ = !QNL::runMainLoopPass(quitMessage_);
        return !quit_;
    }
    void passes(int count) {
        for (int i = 0; i < count && pass(); ++i) {
        }
    }
    // Passes until done answers true, at most limit of them; done's last answer.
    bool passUntil(const std::function<bool()>& done, int limit, uint64_t ms = frameMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        for (int i = 0; i < limit && !done() && std::chrono::steady_clock::now() < deadline && pass(ms); ++i) {
        }
        return done();
    }
    bool quit() const { return quit_; }
    const MSG& quitMessage() const { return quitMessage_; }

    // The pointer to client pixel (x, y), then a pass.
    void moveTo(int x, int y) {
        plat::testing::win::injectMouseMove(x, y, x - pointerX_, y - pointerY_);
        pointerX_ = x;
        pointerY_ = y;
        pass();
    }
    void button(int which, bool down) {
        plat::testing::win::injectMouseButton(which, down);
        pass();
    }
    // A short click where the pointer is: pressed and released within a frame.
    void clickHere(int which = 1) {
        plat::testing::win::injectMouseButton(which, true);
        plat::testing::win::injectMouseButton(which, false);
        pass();
        pass();
    }
    // The window's centre in client pixels: the GUI lays out at its scale.
    static void centreOf(const CEGUI::Window* window, int& x, int& y) {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        const float scale = GUI::Manager::getInstance()->getScale();
        x = int((area.left() + area.right()) * 0.5f * scale);
        y = int((area.top() + area.bottom()) * 0.5f * scale);
    }
    // A left click on the middle of a GUI window, which must be the one under the pointer.
    void click(CEGUI::Window* window) {
        ASSERT_NE(window, nullptr);
        int x = 0, y = 0;
        centreOf(window, x, y);
        // A pointer already there moves off and back: the GUI sees it arrive.
        if (x == pointerX_ && y == pointerY_)
            moveTo(x + 1, y);
        moveTo(x, y);
        const CEGUI::Window* under = GUI::Manager::getInstance()->getGuiContext()->getWindowContainingMouse();
        ASSERT_TRUE(under == window || (under && under->isAncestor(window)))
            << "the click on " << window->getNamePath() << " at " << x << ", " << y << " reaches "
            << (under ? under->getNamePath().c_str() : "nothing");
        clickHere();
    }
    // A key pressed and released, a pass apart.
    void pressKey(const char* sdlName) {
        const int scancode = plat::testing::win::keyScancode(sdlName);
        ASSERT_NE(scancode, 0) << sdlName;
        plat::testing::win::injectKey(scancode, true);
        pass();
        plat::testing::win::injectKey(scancode, false);
        pass();
    }
    // A click into an edit field, its text deleted with the keys, the new text typed.
    void typeInto(CEGUI::Window* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        click(field);
        pressKey("End");
        for (size_t shown = std::string(field->getText().c_str()).size(); shown > 0; --shown)
            pressKey("Backspace");
        plat::testing::win::injectText(text);
        pass();
        // A field that never stands empty shows "0" once cleared, after the typed text.
        if (std::string(field->getText().c_str()) == text + "0")
            pressKey("Delete");
    }
    // A drag with the left button from (x0, y0) to (x1, y1) in steps; before the release,
    // held tells whether the drag would be accepted.
    void drag(int x0, int y0, int x1, int y1, const std::function<void()>& held = {}) {
        moveTo(x0, y0);
        button(1, true);
        for (int step = 1; step <= 2; ++step)
            moveTo(x0 + (x1 - x0) * step / 2, y0 + (y1 - y0) * step / 2);
        if (held)
            held();
        button(1, false);
        pass();
    }

    // Passes until the camera has held still for that many of them.
    bool waitStill(int frames, int limit) {
        int still = 0;
        D3DXVECTOR3 last(0.0f, 0.0f, 0.0f);
        return passUntil(
            [&] {
                const QNL::Camera* camera = QNL::renderView ? QNL::renderView->getCamera() : nullptr;
                const D3DXVECTOR3 eye = camera ? camera->getPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
                still = eye == last ? still + 1 : 0;
                last = eye;
                return still >= frames;
            },
            limit);
    }

    // The next presented frame captured, kept as shots/<name>.png and read back.
    testsupport::CapturedFrame screenshot(const std::string& name) {
        testsupport::startCaptures("capture");
        pass();
        testsupport::stopCaptures();
        fs::create_directories("shots");
        const std::string file = "shots/" + std::to_string(++shots_) + "-" + name + ".png";
        for (const auto& entry : fs::directory_iterator("capture"))
            fs::rename(entry.path(), file);
        fs::remove_all("capture");
        return testsupport::readCapturedPicture(file);
    }

    // The client pixel where a world point is drawn; false outside the middle of the view.
    static bool pixelOf(const D3DXVECTOR3& point, int& x, int& y, float limit = 0.9f) {
        return testsupport::pixelOf(point, x, y, limit);
    }

private:
    plat::testing::ManualClock& clock_;
    MSG quitMessage_{};
    bool quit_ = false;
    int pointerX_ = 0;
    int pointerY_ = 0;
    int shots_ = 0;
};

// The checks of a session process, kept here: a death test's child forwards no events, so
// they reach the parent through standard error at the session's end.
inline ::testing::TestPartResultArray& sessionResults() {
    static ::testing::TestPartResultArray results;
    return results;
}

// Whether a check of the session failed (fatally).
inline bool sessionFailed(bool fatal = false) {
    const ::testing::TestPartResultArray& results = sessionResults();
    for (int i = 0; i < results.size(); ++i)
        if (fatal ? results.GetTestPartResult(i).fatally_failed() : results.GetTestPartResult(i).failed())
            return true;
    return false;
}

// ---- the steps of the sessions ----

inline QNL::WindowManager* windows() {
    return QNL::WindowManager::getInstance();
}

inline bool pointerOverWorld() {
    return GUI::Manager::getInstance()->getGuiContext()->getWindowContainingMouse() ==
           GUI::Manager::getInstance()->getRootWindow();
}

inline size_t buildingsNamed(const std::string& name, bool builtOnly) {
    size_t count = 0;
    for (const auto& building : QNL::GameMap::getInstance()->getBuildings())
        count += building->getConfig() && building->getConfig()->name == name &&
                 (!builtOnly || building->getState() == QNL::BUILDING_BUILT);
    return count;
}

inline size_t citizensWithRole(const std::string& role) {
    size_t count = 0;
    for (const auto& citizen : QNL::GameMap::getInstance()->getCitizens())
        count += citizen->getWorkRole() == role;
    return count;
}

// The main menu of the start, the new-game window with the map code typed in, "ok", and the
// frames until the level is made and its camera has flown in.
inline void startNewGameFromTheMenu(Player& player) {
    player.passes(3);
    QNL::WindowMenu* menu = windows()->getMenuWindow();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->getRoot()->isEffectiveVisible());
    {
        // The menu's frame in the middle of the screen, the clear colour beside it.
        const testsupport::CapturedFrame shot = player.screenshot("main-menu");
        ASSERT_EQ(shot.width, QNL::viewWidth);
        const auto at = [&shot](double x, double y) {
            return shot.pixels[size_t(y * shot.height) * size_t(shot.width) + size_t(x * shot.width)];
        };
        EXPECT_FALSE(testsupport::isMenuClearColour(at(0.5, 0.5)));
        EXPECT_TRUE(testsupport::isMenuClearColour(at(0.15, 0.5)));
    }
    player.click(menu->getRoot()->getChild("New"));
    QNL::WindowNewGame* window = menu->getNewGameWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->getRoot()->isEffectiveVisible());
    player.typeInto(window->get("code_edit"), mapCode);
    EXPECT_EQ(window->getCode(), std::stoul(mapCode));
    player.passes(2);
    player.screenshot("new-game");
    player.click(window->getRoot()->getChildRecursive("ok"));
    ASSERT_TRUE(player.passUntil(
        [] { return QNL::getGameState() == QNL::GAME_STATE_GAME && countInLog("End prepare to game") == 1; }, 100000))
        << "the level was not made";
    EXPECT_EQ(QNL::GameMap::getInstance()->getLandSize(), 512);
    ASSERT_TRUE(player.waitStill(8, 600)) << "the camera still flies";
    // The wheel draws the camera back over the settlement.
    for (int notch = 0; notch < 5; ++notch) {
        plat::testing::win::injectWheel(-1);
        player.pass();
    }
    ASSERT_TRUE(player.waitStill(4, 200));
}

// The lit world under the HUD, and the same frame without it: the GUI key hides the HUD.
inline void lookAtTheSettlement(Player& player, const std::string& name) {
    const testsupport::CapturedFrame withHud = player.screenshot(name);
    if (sessionFailed(true))
        return;
    player.pressKey("F11");
    const testsupport::CapturedFrame world = player.screenshot(name + "-no-hud");
    player.pressKey("F11");
    expectLitWorld(world, name);
    const CEGUI::Window* city = windows()->getFixedWindow("WindowCity");
    ASSERT_NE(city, nullptr);
    ASSERT_TRUE(city->isEffectiveVisible()) << "the panel " << (city->isVisible() ? "shown" : "hidden") << " on a "
                                            << (city->getParent() && city->getParent()->isVisible() ? "shown" : "hidden")
                                            << " layer";
    const CEGUI::Rectf area = city->getUnclippedOuterRect().get();
    const float scale = GUI::Manager::getInstance()->getScale();
    const CEGUI::Rectf panel(area.left() * scale, area.top() * scale, area.right() * scale, area.bottom() * scale);
    EXPECT_GT(differingShare(withHud, world, panel, false), 0.6) << "the city panel over the world";
}

// A building picked from the build menu, its site placed where the preview is accepted.
inline std::shared_ptr<QNL::Building> placeFromTheBuildMenu(Player& player, const std::string& name) {
    player.pressKey("B");
    CEGUI::Window* menu = windows()->getWindow("BuildMenu");
    EXPECT_TRUE(menu && menu->isEffectiveVisible());
    if (!menu)
        return nullptr;
    player.click(menu->getChild("bm_" + name));
    player.pressKey("B");
    EXPECT_FALSE(menu->isVisible());
    auto* tool = dynamic_cast<QNL::ActionBuilding*>(QNL::Game::instance().getActionManager().getAction());
    EXPECT_NE(tool, nullptr) << name;
    if (!tool)
        return nullptr;
    EXPECT_EQ(tool->getConfig()->name, name);
    const size_t before = QNL::GameMap::getInstance()->getBuildings().size();
    // The pointer searches the view right of the HUD's panels for a place the preview accepts.
    for (int row = 2; row < 7 && QNL::GameMap::getInstance()->getBuildings().size() == before; ++row)
        for (int column = 5; column < 8 && QNL::GameMap::getInstance()->getBuildings().size() == before; ++column) {
            const int x = QNL::viewWidth * column / 9, y = QNL::viewHeight * row / 8;
            player.moveTo(x, y);
            if (!pointerOverWorld() || !tool->panel.shown || tool->panel.infoShown || !tool->getPreviewBuilding())
                continue;
            player.clickHere();
        }
    EXPECT_EQ(QNL::GameMap::getInstance()->getBuildings().size(), before + 1) << "no place in view for " << name;
    std::shared_ptr<QNL::Building> site;
    for (const auto& building : QNL::GameMap::getInstance()->getBuildings())
        if (building->getConfig() && building->getConfig()->name == name)
            site = building;
    if (site) {
        EXPECT_TRUE(gameLogHas(QNL::localize(site->getConfig()->getVisibleName()) + QNL::localize("@log_new_bld@")))
            << name;
    }
    // A short right click ends the tool.
    player.clickHere(3);
    return site;
}

// A tool of the build menu's tools, by its button.
inline void pickTool(Player& player, const std::string& button) {
    player.pressKey("B");
    CEGUI::Window* menu = windows()->getWindow("BuildMenu");
    ASSERT_TRUE(menu && menu->isEffectiveVisible());
    player.click(menu->getChild(button));
    player.pressKey("B");
}

// A road dragged across the view, and a field dragged over level land.
inline void drawRoadAndField(Player& player) {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    pickTool(player, "bm_road");
    const size_t roads = map->getRoads().size();
    for (int row = 2; row < 6 && map->getRoads().size() == roads; ++row)
        player.drag(QNL::viewWidth * 5 / 10, QNL::viewHeight * row / 10, QNL::viewWidth * 8 / 10, QNL::viewHeight * row / 10);
    EXPECT_GT(map->getRoads().size(), roads) << "no road planned";
    player.clickHere(3);

    pickTool(player, "bm_field");
    const size_t fields = buildingsNamed("Field", false);
    for (int row = 1; row < 6 && buildingsNamed("Field", false) == fields; ++row)
        for (int column = 4; column < 8 && buildingsNamed("Field", false) == fields; ++column) {
            const int x = QNL::viewWidth * column / 9, y = QNL::viewHeight * row / 8;
            player.drag(x, y, x + QNL::viewWidth / 8, y + QNL::viewHeight / 6);
        }
    EXPECT_EQ(buildingsNamed("Field", false), fields + 1) << "no field laid";
    EXPECT_TRUE(gameLogHas(QNL::localize("@bld_Field@")));
    player.clickHere(3);
}

// The profession's number typed into its spinner of the professions window, opened and closed
// from the city panel.
inline void setProfession(Player& player, const std::string& profession, int wanted) {
    CEGUI::Window* city = windows()->getFixedWindow("WindowCity");
    ASSERT_NE(city, nullptr);
    player.click(city->getChildRecursive("btn_professions"));
    CEGUI::Window* window = windows()->getFixedWindow("WindowProfessions");
    ASSERT_TRUE(window && window->isEffectiveVisible());
    CEGUI::Window* spinner = window->getChildRecursive(profession + "_spin");
    ASSERT_NE(spinner, nullptr) << profession;
    player.typeInto(spinner->getChild("__auto_editbox__"), std::to_string(wanted));
    player.passes(3);
    EXPECT_EQ(citizensWithRole(profession), size_t(wanted)) << profession;
    player.screenshot("professions");
    player.click(city->getChildRecursive("btn_professions"));
    EXPECT_FALSE(window->isVisible());
}

// The food limit typed into the limits window, opened and closed from the city panel.
inline void setFoodLimit(Player& player, uint32_t limit) {
    CEGUI::Window* city = windows()->getFixedWindow("WindowCity");
    ASSERT_NE(city, nullptr);
    player.click(city->getChildRecursive("btn_limits"));
    CEGUI::Window* window = windows()->getFixedWindow("WindowLimits");
    ASSERT_TRUE(window && window->isEffectiveVisible());
    CEGUI::Window* spinner = window->getChildRecursive("food_spinner");
    ASSERT_NE(spinner, nullptr);
    player.typeInto(spinner->getChild("__auto_editbox__"), std::to_string(limit));
    player.pass();
    EXPECT_EQ(QNL::Game::instance().getGameInfo().getCategoryLimit("food"), limit);
    player.click(city->getChildRecursive("btn_limits"));
    EXPECT_FALSE(window->isVisible());
}

// The top speed for that many game seconds (and until done, when given, answers true), then
// the normal speed again.
inline void playAtTopSpeed(Player& player, uint32_t seconds, const std::function<bool()>& done = {}) {
    player.pressKey("4");
    EXPECT_EQ(QNL::GameTime::getInstance()->getSpeedMultiplier(), 10u);
    const uint32_t until = QNL::GameTime::getInstance()->getTotalSecs() + seconds;
    player.passUntil([&] { return QNL::GameTime::getInstance()->getTotalSecs() >= until && (!done || done()); },
                     int(seconds * 1000 / topSpeedFrameMs / 10 + 100), topSpeedFrameMs);
    EXPECT_GE(QNL::GameTime::getInstance()->getTotalSecs(), until);
    player.pressKey("1");
}

// The in-game menu with Escape, once a season's autosave that runs has ended: the menu does
// not open during a save.
inline QNL::WindowMenu* openInGameMenu(Player& player) {
    EXPECT_TRUE(player.passUntil([] { return !QNL::saveJob; }, 4000)) << "a save still runs";
    player.pressKey("Escape");
    QNL::WindowMenu* menu = windows()->getMenuWindow();
    EXPECT_TRUE(menu->getRoot()->isEffectiveVisible());
    return menu;
}

// Saved from the save window under a new name; the name of the save.
inline std::string saveFromTheMenu(Player& player) {
    QNL::WindowMenu* menu = openInGameMenu(player);
    player.click(menu->getRoot()->getChild("Save"));
    QNL::WindowLevel* level = menu->getLevelWindow();
    EXPECT_TRUE(level && level->getRoot()->isEffectiveVisible() && !level->isLoadMode());
    if (!level)
        return {};
    const size_t before = countInLog("START SAVE TASK");
    player.click(level->getRoot()->getChildRecursive("load"));
    EXPECT_TRUE(player.passUntil([&] { return countInLog("START SAVE TASK") > before && !QNL::saveJob; }, 4000))
        << "the save did not end";
    std::vector<std::string> saves;
    if (fs::exists("save"))
        for (const auto& entry : fs::directory_iterator("save"))
            if (entry.path().extension() == ".lvl" && entry.path().stem().string().rfind("autosave", 0) != 0)
                saves.push_back(entry.path().stem().string());
    EXPECT_EQ(saves.size(), 1u);
    return saves.empty() ? std::string() : saves.front();
}

// Exit from the menu and yes to the question: the game quits.
inline void quitFromTheMenu(Player& player) {
    QNL::WindowMenu* menu = windows()->getMenuWindow();
    if (!menu->getRoot()->isEffectiveVisible())
        menu = openInGameMenu(player);
    player.click(menu->getRoot()->getChild("Exit"));
    QNL::WindowConfirmation* question = windows()->getConfirmationWindow();
    ASSERT_NE(question, nullptr);
    if (question->getRoot()->isEffectiveVisible())
        player.click(question->getRoot()->getChildRecursive("btn_left"));
    player.passUntil([] { return false; }, 20);
    EXPECT_TRUE(player.quit()) << "the game did not quit";
}

// The first session: a new game, built up, played for days, saved, quit.
inline void playFirstSession(Player& player) {
    startNewGameFromTheMenu(player);
    if (sessionFailed(true))
        return;
    lookAtTheSettlement(player, "new-settlement");
    const testsupport::CapturedFrame before = player.screenshot("before-building");
    std::vector<std::shared_ptr<QNL::Building>> sites;
    for (const char* name : placedBuildings)
        if (std::shared_ptr<QNL::Building> site = placeFromTheBuildMenu(player, name))
            sites.push_back(site);
    drawRoadAndField(player);
    player.screenshot("sites");
    setProfession(player, "builder", 3);
    setFoodLimit(player, 1200);
    if (sessionFailed(true))
        return;
    const uint32_t firstDay = QNL::GameTime::getInstance()->getCurrentDay();
    const std::string houseBuilt = QNL::localize("@bld_House@") + QNL::localize("@log_bld_build@");
    playAtTopSpeed(player, uint32_t(QNL::GameTime::dayMs / 1000), [&] { return gameLogHas(houseBuilt); });
    EXPECT_TRUE(gameLogHas(houseBuilt)) << "no house built";
    const testsupport::CapturedFrame built = player.screenshot("buildings-going-up");
    // Where a built house stands the picture has changed: the first house, or the other when
    // the first is not built yet.
    std::shared_ptr<QNL::Building> house;
    for (const std::shared_ptr<QNL::Building>& site : sites)
        if (site->getConfig() && site->getConfig()->name == "House" && (!house || house->getState() != QNL::BUILDING_BUILT))
            house = site;
    if (house) {
        const D3DXVECTOR2 at = house->getPos();
        const float ground = QNL::GameMap::getInstance()->getLandscape()->getHeight(at.x, at.y);
        int x = 0, y = 0;
        // Right of the HUD's panels.
        if (Player::pixelOf(D3DXVECTOR3(at.x, ground + 1.0f, at.y), x, y) && x > QNL::viewWidth / 2) {
            EXPECT_GT(differingShare(before, built, CEGUI::Rectf(float(x - 6), float(y - 6), float(x + 6), float(y + 6)), false), 0.3)
                << "the house at " << x << ", " << y;
        }
    }
    playAtTopSpeed(player, uint32_t(QNL::GameTime::dayMs / 1000));
    EXPECT_GE(QNL::GameTime::getInstance()->getCurrentDay(), firstDay + 2);
    lookAtTheSettlement(player, "days-later");
    if (sessionFailed(true))
        return;
    saveFromTheMenu(player);
    quitFromTheMenu(player);
}

// The second session: the save loaded from the main menu, the settlement found as it was
// left, played on at the top speed, quit.
inline void playSecondSession(Player& player) {
    player.passes(3);
    QNL::WindowMenu* menu = windows()->getMenuWindow();
    ASSERT_TRUE(menu->getRoot()->isEffectiveVisible());
    player.click(menu->getRoot()->getChild("Load"));
    QNL::WindowLevel* level = menu->getLevelWindow();
    ASSERT_TRUE(level && level->isLoadMode());
    ASSERT_TRUE(player.passUntil([level] { return level->getList()->getItemCount() > 0; }, 400));
    player.screenshot("load-window");
    player.click(level->getRoot()->getChildRecursive("load"));
    QNL::WindowConfirmation* question = windows()->getConfirmationWindow();
    if (question && question->getRoot()->isEffectiveVisible())
        player.click(question->getRoot()->getChildRecursive("btn_left"));
    ASSERT_TRUE(player.passUntil(
        [] { return QNL::getGameState() == QNL::GAME_STATE_GAME && countInLog("End prepare to game") == 1; }, 100000))
        << "the save was not loaded";
    ASSERT_TRUE(player.waitStill(8, 600));
    for (const char* name : {"House", "Barn", "Woodcutter", "Field"})
        EXPECT_GE(buildingsNamed(name, false), 1u) << name;
    EXPECT_GE(buildingsNamed("House", true), 1u) << "the built house";
    EXPECT_EQ(QNL::Game::instance().getGameInfo().getCategoryLimit("food"), 1200u);
    EXPECT_FALSE(QNL::GameMap::getInstance()->getCitizens().empty());
    lookAtTheSettlement(player, "loaded");
    // A building may burn down meanwhile: the settlement lives on.
    playAtTopSpeed(player, uint32_t(QNL::GameTime::dayMs / 2000));
    player.screenshot("played-on");
    EXPECT_FALSE(QNL::GameMap::getInstance()->getCitizens().empty());
    quitFromTheMenu(player);
}

// Where a session's process writes its failed checks for the test that started it.
inline const char* const sessionFailuresFile = "session-failures.txt";

// The failed checks a session's process wrote, reported here; the file goes.
inline void reportSessionFailures(const char* session) {
    std::ifstream file(sessionFailuresFile);
    if (!file)
        return;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    fs::remove(sessionFailuresFile);
    if (!text.empty())
        ADD_FAILURE() << "the " << session << " session failed:\n" << text;
}

// The start-up of the game in this process, the session, then the shutdown through the
// game's own quit; exits the process with the shutdown's code (1 after a failed check).
template <class Session> [[noreturn]] void runSession(bool realWindow, Session session) {
    ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                        &sessionResults());
    if (realWindow)
        plat::testing::setConfig("BRK_WINDOW", "sdl");
    plat::testing::ManualClock clock;
    QNL::openLogFile();
    int exitCode = 0;
    if (!QNL::startUpGame(nullptr, SW_SHOWNORMAL, exitCode)) {
        std::fprintf(stderr, "the start-up failed with %d\n", exitCode);
        std::exit(2);
    }
    Player player(clock);
    session(player);
    if (!player.quit()) {
        ADD_FAILURE() << "the session ended without the game's quit";
        // The game's own way out: the window closed.
        PostQuitMessage(0);
        player.passes(10);
    }
    const int code = QNL::shutdownGame(player.quitMessage());
    const ::testing::TestPartResultArray& results = sessionResults();
    // The parent reads the failures from a file: a death test's output reaches its report
    // only when the exit itself is not as expected.
    std::ofstream failures(sessionFailuresFile, std::ios::app);
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                     result.message());
        if (result.failed())
            failures << (result.file_name() ? result.file_name() : "?") << ":" << result.line_number() << ": "
                     << result.message() << "\n";
    }
    failures.close();
#ifdef BRK_PLAYED_GAME_LEAK_CHECK
    // As the test programs do: while the workers wait, before the static objects go.
    __lsan_do_leak_check();
#endif
    std::exit(sessionFailed() ? 1 : code);
}

// The pictures of the session beside the test report, where they outlive the working folder.
inline void keepShotsBesideTheReport(const std::string& prefix) {
    const std::string report = ::testing::GTEST_FLAG(output);
    if (report.rfind("xml:", 0) != 0 || !fs::exists("shots"))
        return;
    const fs::path xml(report.substr(4));
    std::error_code made;
    fs::create_directories(xml.parent_path(), made);
    for (const auto& entry : fs::directory_iterator("shots")) {
        std::error_code ignored;
        fs::copy_file(entry.path(), xml.parent_path() / (xml.stem().string() + "-" + prefix + "-" + entry.path().filename().string()),
                      fs::copy_options::overwrite_existing, ignored);
    }
    fs::remove_all("shots");
}

// The log of an ended session: its steps in order and no line of a fault.
inline void checkSessionLog(const std::vector<std::string>& steps) {
    const std::vector<std::string> lines = testsupport::logMessages();
    size_t at = 0;
    for (const std::string& step : steps) {
        const auto found = std::find_if(lines.begin() + long(std::min(at, lines.size())), lines.end(),
                                        [&step](const std::string& line) { return line.rfind(step, 0) == 0; });
        EXPECT_NE(found, lines.end()) << "missing, or out of order: " << step;
        if (found != lines.end())
            at = size_t(found - lines.begin()) + 1;
    }
    const std::vector<std::string> errors = errorLines(lines);
    EXPECT_TRUE(errors.empty()) << errors.size() << " lines of faults, the first: " << errors.front();
}

// The two sessions take many minutes on two cores, more than the test run's budget leaves:
// they run where BRK_WHOLE_GAME_TESTS is set.
inline bool wholeGameRunsHere() {
    const char* wanted = std::getenv("BRK_WHOLE_GAME_TESTS");
    return wanted && *wanted && std::string(wanted) != "0";
}

// Both sessions, each in a new process of this program, and the checks of what each left.
inline void playTheGameTwice(bool realWindow, const std::string& packsDir, const std::string& soundsDir) {
    const bool child = ::testing::internal::InDeathTestChild();
    if (!child) {
        prepareInstallation(packsDir, soundsDir);
        fs::remove(sessionFailuresFile);
    }
    EXPECT_EXIT(runSession(realWindow, playFirstSession), ::testing::ExitedWithCode(0), "");
    if (!child) {
        reportSessionFailures("first");
        checkSessionLog({"start!!!", "Start prepare to game", "End prepare to game", "START SAVE TASK",
                         "Deinit finished"});
        keepShotsBesideTheReport("first");
        fs::copy_file("log.log", "first-session.log", fs::copy_options::overwrite_existing);
        size_t saves = 0;
        if (fs::exists("save"))
            for (const auto& entry : fs::directory_iterator("save"))
                saves += entry.path().extension() == ".lvl";
        ASSERT_GE(saves, 1u) << "no save";
    }
    EXPECT_EXIT(runSession(realWindow, playSecondSession), ::testing::ExitedWithCode(0), "");
    if (!child) {
        reportSessionFailures("second");
        checkSessionLog({"start!!!", "Start prepare to game", "End prepare to game", "Deinit finished"});
        keepShotsBesideTheReport("second");
    }
}

} // namespace playedgame
