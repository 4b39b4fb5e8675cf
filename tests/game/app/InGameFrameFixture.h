// A new game's in-game frames through the game's own frame driver in a main window, set up as
// the start-up sets it up: the render device and view, the shaders, the shipped scripts,
// configuration and packs, the post effects, the GUI with the game's windows and the status
// icons; a new game on a prepared coast, and the citizens it brings.
#pragma once

#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/app/FrameTime.h"
#include "game/app/RenderDetails.h"
#include "game/app/WndFunc.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/StartGameInfo.h"
#include "game/frame/FrameUpdate.h"
#include "game/frame/GameFlow.h"
#include "game/frame/InterframeUpdate.h"
#include "game/input/CameraManager.h"
#include "game/input/GameInput.h"
#include "game/map/GameMap.h"
#include "game/render/RenderStates.h"
#include "game/render/WorldRenderer.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"
#include "game/world/StatusIcons.h"

#include "GameSessionSupport.h"
#include "WindowTestSupport.h"
#include "plat/testing/copies.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/InGameFrameSupport.h"
#include "tests/support/ViewPixels.h"

#include <engine/gui/GUIManager.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderOptions.h>

#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace windowtest {

class InGameFrameTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // As the start-up: the material shaders write world normals, which the lighting reads.
        QNL::setShaderOption("normals", "world");
        openWindow();
        resizeView(320, 240);
        createView();
        testsupport::readyDeviceForFrames();
        if (HasFatalFailure())
            return;
        // As the start-up does: the shared pipeline states first (blending, depth), then the
        // interface shaders.
        QNL::createRenderStates();
        QNL::loadUIShaders();
        for (const char* folder : {"cfg", "scripts", "materials"})
            plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/" + folder, folder);
        testsupport::mountPackCopies(BRK_PACKS_DIR, {"models", "textures", "anim", "msm"});
        if (HasFatalFailure())
            return;
        QNL::GameConfig::getInstance();
        QNL::g_postEffectBloom = new QNL::PostEffectBloom();
        // The GUI and the game's windows as the start-up makes them: the frame draws the HUD.
        guitest::mountGuiPack();
        QNL::Graphics::getInstance()->getRenderDevice(0)->setDefaultSamplers();
        ASSERT_TRUE(GUI::Manager::getInstance()->init());
        GUI::Manager::getInstance()->setGuiScale(1.0f);
        GUI::Manager::getInstance()->setViewSize(QNL::viewWidth, QNL::viewHeight);
        QNL::WindowManager::getInstance()->createWindows();
        // The buildings' status icons, made at start-up: a new game's houses have residents.
        QNL::initBuildingStatusIcons();
        // Dry weather, as the scripts leave it: no rain over the frames.
        QNL::GameTime::getInstance()->scriptWeather = true;
        QNL::setGameState(QNL::GAME_STATE_MENU);
        QNL::prepareToGameStart();
    }
    void TearDown() override {
        if (QNL::WindowManager::hasInstance()) {
            QNL::WindowManager::getInstance()->deinit();
            QNL::WindowManager::destroyInstance();
        }
        GUI::Manager::getInstance()->shutdown();
        plat::testing::vfs::unmount("gui.pak");
        testsupport::endGameSession();
        QNL::releaseRenderStates();
        QNL::setShaderOption("normals", "default");
        MainWindowTest::TearDown();
        QNL::GameConfig::destroyInstance();
        for (const char* made : {"cfg", "scripts", "materials", "captures"})
            std::filesystem::remove_all(made);
    }

    // The window's client area at the size; the frame around it stays as it is.
    static void resizeWindow(int width, int height) {
        const RECT client = windowtest::clientRect();
        RECT outer{};
        GetWindowRect(QNL::mainWindow, &outer);
        const int frameWidth = (outer.right - outer.left) - client.right,
                  frameHeight = (outer.bottom - outer.top) - client.bottom;
        SetWindowPos(QNL::mainWindow, nullptr, 0, 0, width + frameWidth, height + frameHeight,
                     SWP_NOMOVE | SWP_NOZORDER);
        windowtest::pump();
    }

    // The window's client area and the view's buffers and targets at the size, as the
    // window's resize does it.
    void resizeView(int width, int height) {
        resizeWindow(width, height);
        QNL::windowClientWidth = width;
        QNL::windowClientHeight = height;
        QNL::viewWidth = width;
        QNL::viewHeight = height;
        if (QNL::renderView)
            QNL::updateGraphicSettings();
    }

    // A new game on a prepared land of the side (128 by default) that falls from hills in the
    // east into the sea in the west, run until the level is prepared; the frame that prepares
    // it draws its first world frame.
    void startNewGame(uint32_t side = 128) {
        QNL::StartGameInfo start;
        start.customMapPath = "coast.raw";
        std::string bytes(size_t(side) * side * 4, '\0');
        for (uint32_t z = 0; z < side; ++z)
            for (uint32_t x = 0; x < side; ++x) {
                const float height =
                    std::min(12.0f, (float(x) - 0.3125f * float(side)) * 0.2f + 2.0f * std::sin(float(z) * 0.15f));
                std::memcpy(&bytes[(size_t(z) * side + x) * 4], &height, 4);
            }
        std::ofstream(start.customMapPath, std::ios::binary) << bytes;
        start.customMapInfo.format = QNL::HEIGHTMAP_FORMAT_FLOAT;
        start.customMapInfo.scale = 1.0f;
        start.customMapInfo.offset = 0.0f;
        // Also from a level in game: the new one is prepared once more.
        const int preparedBefore = QNL::gameStartPreparationCount();
        ASSERT_TRUE(QNL::startNewGame(start));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // The log is read only once the level is in game.
        while ((QNL::getGameState() != QNL::GAME_STATE_GAME || windowtest::logIndex("End prepare to game") < 0 ||
                QNL::gameStartPreparationCount() == preparedBefore) &&
               std::chrono::steady_clock::now() < deadline) {
            QNL::frameTimeStep();
            QNL::frameUpdate();
            QNL::interframeUpdate();
        }
        ASSERT_EQ(QNL::getGameState(), QNL::GAME_STATE_GAME);
    }

    void frame() {
        QNL::frameTimeStep();
        QNL::frameUpdate();
        QNL::interframeUpdate();
    }

    // Frames until the camera manager is in the mode; false when it does not get there within
    // the frames.
    bool framesUntilCameraMode(int32_t mode, int frames) {
        for (int i = 0; i < frames && QNL::Game::instance().getCameraManager().getCameraMode() != mode; ++i)
            frame();
        return QNL::Game::instance().getCameraManager().getCameraMode() == mode;
    }

    // A citizen of the settlement who is not dying, or null.
    static QNL::Human* livingCitizen(size_t skip = 0) {
        std::vector<QNL::Human*> living;
        for (const auto& citizen : QNL::GameMap::getInstance()->getCitizens())
            if (!citizen->isDieingTask())
                living.push_back(citizen.get());
        return living.empty() ? nullptr : living[skip % living.size()];
    }

    // The newest picture of the capture folder.
    static testsupport::CapturedFrame lastCapture() {
        int last = -1;
        for (const auto& entry : std::filesystem::directory_iterator("captures"))
            last = std::max(last, std::stoi(entry.path().stem().string().substr(6)));
        return testsupport::readCapturedFrame("captures", last);
    }

    static int channel(uint32_t pixel, int c) { return testsupport::channel(pixel, c); }
    static double differingShare(const testsupport::CapturedFrame& a, const testsupport::CapturedFrame& b,
                                 const std::vector<CEGUI::Rectf>& areas, bool outside) {
        return testsupport::differingShare(a, b, areas, outside);
    }

    // A window's area in view pixels: the GUI is laid out at its scale.
    static CEGUI::Rectf viewArea(const CEGUI::Window* window) {
        CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        const float scale = GUI::Manager::getInstance()->getScale();
        return CEGUI::Rectf(area.left() * scale, area.top() * scale, area.right() * scale,
                            area.bottom() * scale);
    }

    // Not black, many colours, lit ground below: the world of a frame without the HUD. The
    // same frame with the HUD shows the city panel where its layout puts it.
    void checkTheLitWorldUnderTheHud() {
        testsupport::startCaptures("captures");
        for (int i = 0; i < 3; ++i)
            frame();
        const testsupport::CapturedFrame withHud = lastCapture();
        // The GUI key hides the interface for one frame.
        QNL::btnGuiVisibleDown();
        frame();
        const testsupport::CapturedFrame picture = lastCapture();
        QNL::btnGuiVisibleDown();
        frame();
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 240);
        ASSERT_EQ(withHud.pixels.size(), picture.pixels.size());
        std::set<uint32_t> colours;
        size_t dark = 0;
        for (const uint32_t pixel : picture.pixels) {
            // Colours at 5 bits a channel: light noise does not count as a colour of its own.
            colours.insert((pixel >> 3 & 0x1F) | (pixel >> 11 & 0x1F) << 5 | (pixel >> 19 & 0x1F) << 10);
            if (channel(pixel, 0) + channel(pixel, 1) + channel(pixel, 2) < 24)
                ++dark;
        }
        EXPECT_LT(dark, picture.pixels.size() / 4) << "not black";
        // The landing house, sand, stones, trees and the sea in the fog give some 160 colours
        // here; a flat or unlit picture gives a handful.
        EXPECT_GE(colours.size(), 120u)
            << "a textured, lit world has many colours; the first pixel is " << std::hex << picture.pixels[0];
        // The ground fills the lower half of the city camera's view.
        const auto at = [&picture](double x, double y) {
            return picture.pixels[size_t(y * picture.height) * picture.width + size_t(x * picture.width)];
        };
        int ground = 0;
        for (const double x : {0.2, 0.4, 0.6, 0.8}) {
            const uint32_t pixel = at(x, 0.8);
            ground += channel(pixel, 0) + channel(pixel, 1) + channel(pixel, 2) > 60;
        }
        EXPECT_GE(ground, 3) << "lit ground below";

        // The HUD of a new game: the city panel top left, the minimap and the game log. The city
        // panel covers the world where its layout puts it; elsewhere outside the HUD the two
        // frames show the same world.
        QNL::WindowManager* windows = QNL::WindowManager::getInstance();
        std::vector<CEGUI::Rectf> hud;
        for (const char* name : {"WindowCity", "WindowMiniMap", "WindowLogs"}) {
            const CEGUI::Window* window = windows->getFixedWindow(name);
            ASSERT_NE(window, nullptr) << name;
            EXPECT_TRUE(window->isEffectiveVisible()) << name;
            hud.push_back(viewArea(window));
        }
        const CEGUI::Rectf city = hud[0];
        EXPECT_LT(city.left(), 0.1f * picture.width);
        EXPECT_LT(city.top(), 0.1f * picture.height);
        EXPECT_GT(differingShare(withHud, picture, {city}, false), 0.6) << "the city panel over the world";
        EXPECT_LT(differingShare(withHud, picture, hud, true), 0.2) << "the world beside the HUD";
    }
};

} // namespace windowtest
