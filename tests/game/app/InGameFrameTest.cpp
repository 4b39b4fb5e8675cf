// A new game's whole in-game frame through the game's own frame driver, captured headless as
// the presented picture: the lit world through the post effects under the HUD; and a run of
// frames that switch the camera modes, resize the window and enter and leave the first
// person while the simulation runs beside the rendering.
#include "game/app/BloomConfig.h"
#include "game/app/FrameTime.h"
#include "game/app/Brackenmoor.h"
#include "game/app/RenderDetails.h"
#include "game/app/WndFunc.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/frame/Coroutines.h"
#include "game/frame/FrameUpdate.h"
#include "game/frame/GameFlow.h"
#include "game/frame/InterframeUpdate.h"
#include "game/frame/LoadingBackground.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/render/RenderStates.h"
#include "game/render/WorldRenderer.h"
#include "game/script/GameLuaMachine.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include "GameSessionSupport.h"
#include "WindowTestSupport.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/InGameFrameSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/TestFiles.h"

#include <engine/post/PostEffectBloom.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/scene/PrefabManager.h>

#include <plat/testing/config.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

class InGameFrame : public windowtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openWindow();
        resizeView(320, 240);
        createView();
        QNL::Graphics::getInstance()->getRenderDevice(0)->init();
        QNL::frameQuery = QNL::Graphics::getInstance()->CreateQuery(D3D11_QUERY_EVENT);
        ASSERT_TRUE(QNL::frameQuery);
        QNL::Graphics::getInstance()->getDevice(0)->endFrameQuery();
        guitest::mountShaders();
        // As the start-up does: the shared pipeline states first (blending, depth), then the
        // interface shaders.
        QNL::createRenderStates();
        QNL::loadUIShaders();
        for (const char* folder : {"cfg", "scripts", "materials"})
            std::filesystem::create_directory_symlink(std::string(BRK_SOURCE_DIR) + "/data/" + folder, folder);
        for (const char* pack : {"models", "textures", "anim", "msm"}) {
            const std::string file = std::string(pack) + ".pak";
            std::filesystem::copy_file(std::string(BRK_PACKS_DIR) + "/" + file, file);
            int checksum = 0;
            ASSERT_EQ(Trove::get()->AddFolder(std::wstring(file.begin(), file.end()),
                                              std::wstring(pack, pack + std::strlen(pack)), checksum),
                      TROVE_OK);
        }
        QNL::GameConfig::getInstance();
        QNL::bloomEffect = new QNL::PostEffectBloom();
        // Dry weather, as the scripts leave it: no rain over the frames.
        QNL::GameTime::getInstance()->scriptWeather = true;
        QNL::setGameState(QNL::GAME_STATE_MENU);
        QNL::prepareToGameStart();
    }
    void TearDown() override {
        testsupport::endGameSession();
        QNL::releaseRenderStates();
        MainWindowTest::TearDown();
        QNL::GameConfig::destroyInstance();
        for (const char* made : {"cfg", "scripts", "materials", "captures"})
            std::filesystem::remove_all(made);
    }

    // The window's client area and the view's buffers and targets at the size, as the
    // window's resize does it.
    void resizeView(int width, int height) {
        // The frame around the client area stays as it is.
        const RECT client = windowtest::clientRect();
        RECT outer{};
        GetWindowRect(QNL::mainWindow, &outer);
        const int frameWidth = (outer.right - outer.left) - client.right,
                  frameHeight = (outer.bottom - outer.top) - client.bottom;
        SetWindowPos(QNL::mainWindow, nullptr, 0, 0, width + frameWidth, height + frameHeight,
                     SWP_NOMOVE | SWP_NOZORDER);
        windowtest::pump();
        QNL::windowClientWidth = width;
        QNL::windowClientHeight = height;
        QNL::viewWidth = width;
        QNL::viewHeight = height;
        if (QNL::renderView)
            QNL::updateGraphicSettings();
    }

    // A new game on a prepared 128 land that falls from hills in the east into the sea in the
    // west, run until the level is prepared.
    void startNewGame() {
        QNL::StartGameInfo start;
        start.customMapPath = "coast.raw";
        const uint32_t side = 128;
        std::string bytes(size_t(side) * side * 4, '\0');
        for (uint32_t z = 0; z < side; ++z)
            for (uint32_t x = 0; x < side; ++x) {
                const float height = std::min(12.0f, (float(x) - 40.0f) * 0.2f + 2.0f * std::sin(float(z) * 0.15f));
                std::memcpy(&bytes[(size_t(z) * side + x) * 4], &height, 4);
            }
        std::ofstream(start.customMapPath, std::ios::binary) << bytes;
        start.customMapInfo.format = QNL::HEIGHTMAP_FORMAT_FLOAT;
        start.customMapInfo.scale = 1.0f;
        start.customMapInfo.offset = 0.0f;
        ASSERT_TRUE(QNL::startNewGame(start));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (windowtest::logIndex("End prepare to game") < 0 && std::chrono::steady_clock::now() < deadline) {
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

    // Not black, many colours, lit ground below: the captured picture of a few frames.
    void checkTheLitWorldUnderTheHud();
    // Frames that resize the window and switch between the city, first-person and follow
    // cameras count each frame and never touch the renderer from another thread.
    void checkFramesThatSwitchCamerasResizeAndEnterTheFirstPerson();
};

int channel(uint32_t pixel, int c) {
    return int((pixel >> (8 * c)) & 0xFFu);
}

// One new game for both checks: making it is most of the time these frames take.
TEST_F(InGameFrame, aNewGamesFrameShowsTheLitWorldAndLaterFramesSwitchCamerasResizeAndStayOnTheMainThread) {
    startNewGame();
    checkTheLitWorldUnderTheHud();
    checkFramesThatSwitchCamerasResizeAndEnterTheFirstPerson();
}

void InGameFrame::checkTheLitWorldUnderTheHud() {
    testsupport::startCaptures("captures");
    for (int i = 0; i < 3; ++i)
        frame();
    int last = -1;
    for (const auto& entry : std::filesystem::directory_iterator("captures"))
        last = std::max(last, std::stoi(entry.path().stem().string().substr(6)));
    const testsupport::CapturedFrame picture = testsupport::readCapturedFrame("captures", last);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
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
    EXPECT_GE(colours.size(), 120u) << "a textured, lit world has many colours";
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
}

void InGameFrame::checkFramesThatSwitchCamerasResizeAndEnterTheFirstPerson() {
    testsupport::stopCaptures();
    QNL::Game& game = QNL::Game::instance();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    const uint32_t counterBefore = QNL::frameCounter;
    const int sizes[][2] = {{320, 240}, {200, 300}, {256, 144}};
    int frames = 0;
    for (int round = 0; round < 4; ++round) {
        resizeView(sizes[round % 3][0], sizes[round % 3][1]);
        QNL::Human* citizen = map->getCitizens().empty() ? nullptr : map->getCitizens().front().get();
        // The first person needs the map script's window for it.
        const bool firstPerson = map->hasLuaMethod("initFirstPersonWindow");
        if (round % 2 == 1 && citizen && firstPerson) {
            game.setWorkerControlled(citizen);
            game.setGameMode(QNL::GAME_MODE_CITIZEN);
        } else if (round % 3 == 2 && citizen) {
            game.setWorkerFollow(citizen);
        } else {
            game.setGameMode(QNL::GAME_MODE_CITY);
        }
        for (int i = 0; i < 2; ++i, ++frames)
            frame();
        EXPECT_EQ(QNL::renderView->bufferWidth(), sizes[round % 3][0]);
    }
    game.setGameMode(QNL::GAME_MODE_CITY);
    frame();
    ++frames;
    EXPECT_EQ(QNL::frameCounter - counterBefore, uint32_t(frames));
    EXPECT_LT(windowtest::logIndex("Multithreading - access to render not from main thread! ERROR!"), 0);
    EXPECT_LT(windowtest::logIndex("STOP"), 0);
}

} // namespace
