// The game flow through real frames: a new game's request becomes the creation thread while
// the frames keep presenting the loading screen; the thread's height generation and the
// level's preparation run on the main thread, the preparation once; the world renderer, the sky,
// the particle and the post effects' shaders are made by the level thread, so the first world
// frame compiles none. The cursor goes to the middle of the
// screen in GUI pixels, whatever the GUI scale. The images a level's scripts loaded go when the
// next level starts. The loading background covers the captured
// frame while a level is made, and not in the menu. The current tool gets the skeleton hook
// once per in-game frame.
#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/app/FrameTime.h"
#include "game/app/RenderDetails.h"
#include "game/actions/Action.h"
#include "game/config/GameConfig.h"
#include "game/frame/Coroutines.h"
#include "game/frame/FrameJobs.h"
#include "game/frame/FrameUpdate.h"
#include "game/frame/GameFlow.h"
#include "game/frame/InterframeUpdate.h"
#include "game/frame/LoadingBackground.h"
#include "game/render/RenderStates.h"
#include "game/render/ShadowCascades.h"
#include "game/render/WorldRenderer.h"
#include "game/map/GameMap.h"
#include "game/script/GameLuaMachine.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include "GameSessionSupport.h"
#include "WindowTestSupport.h"
#include "plat/testing/copies.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/InGameFrameSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/MenuScreen.h"
#include "tests/support/TestFiles.h"

#include <engine/gui/GUIManager.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/Sky.h>

#include <CEGUI/CEGUI.h>

#include <plat/testing/config.h>
#include <plat/testing/shader.h>
#include <plat/testing/vfs.h>
#include <plat/texload.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <thread>

namespace {

// Counts the frame's skeleton hooks and whether the skeleton jobs were joined by then.
class SkeletonHookTool : public QNL::Action {
public:
    SkeletonHookTool(int& calls, int& early) : QNL::Action(9001), calls(calls), early(early) {}
    void onUpdateSkeleton() override {
        ++calls;
        if (!QNL::skeletonJobs.empty())
            ++early;
    }
    int& calls;
    int& early;
};

class WorldStartFrameTest : public windowtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openWindow();
        createView();
        testsupport::readyDeviceForFrames();
        if (HasFatalFailure())
            return;
        // The screen shaders, made at start-up as the program does.
        QNL::loadUIShaders();
        ASSERT_TRUE(QNL::texturePixelShader());
        plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
        // The creation's script session runs the shipped scripts; the level gets the models of
        // what it scatters and the birds their characters; the loading screen draws one of the
        // shipped backgrounds.
        plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/scripts", "scripts");
        testsupport::mountPackCopies(BRK_PACKS_DIR, {"models", "textures", "anim"});
        if (HasFatalFailure())
            return;
        QNL::GameConfig::getInstance();
        QNL::g_postEffectBloom = new QNL::PostEffectBloom();
        QNL::GameTime::getInstance()->scriptWeather = true;
        QNL::setGameState(QNL::GAME_STATE_MENU);
        QNL::prepareToGameStart();
        // As the creation leaves its state, the weather comes from the clock's own values
        // again rather than from the scripts (the creation resets them).
        weatherHandlers().push_back([](QNL::FSM<int32_t, int32_t, 1>::StateNotification n) {
            if (*n.state == QNL::GAME_STATE_CREATING)
                QNL::GameTime::getInstance()->scriptWeather = true;
        });
    }
    static std::vector<std::function<void(QNL::FSM<int32_t, int32_t, 1>::StateNotification)>>& weatherHandlers() {
        return QNL::Game::instance().fsm.globalExit[0].functions;
    }
    void TearDown() override {
        weatherHandlers().pop_back();
        testsupport::endGameSession();
        MainWindowTest::TearDown();
        QNL::GameConfig::destroyInstance();
    }
};

TEST_F(WorldStartFrameTest, aNewGameIsCreatedWhileTheFramesGoOnAndPreparedOnce) {
    // The world renderer, the sky and the post effects that earlier tests' frames made, as at
    // the program's first level: not made yet.
    QNL::releaseRender();
    QNL::Sky::destroyInstance();
    delete QNL::g_postEffectHDR;
    QNL::g_postEffectHDR = nullptr;
    delete QNL::g_postEffectColorGrading;
    QNL::g_postEffectColorGrading = nullptr;
    // A small prepared map keeps the creation short.
    QNL::StartGameInfo start;
    start.customMapPath = "start_frame.raw";
    testsupport::writeFlatMap(start.customMapPath, 64, 2.0f, start.customMapInfo);
    ASSERT_TRUE(QNL::startNewGame(start));
    ASSERT_EQ(QNL::getGameState(), QNL::GAME_STATE_CREATE_REQUESTED);
    int creatingFrames = 0;
    bool prepared = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The main thread's compiles in the frame that prepares the level and draws the world first.
    int preparingFrameCompiles = 0;
    while (!prepared && std::chrono::steady_clock::now() < deadline) {
        QNL::frameTimeStep();
        preparingFrameCompiles = plat::testing::shader::compilesOnThisThread();
        QNL::frameUpdate();
        preparingFrameCompiles = plat::testing::shader::compilesOnThisThread() - preparingFrameCompiles;
        if (QNL::getGameState() == QNL::GAME_STATE_CREATING)
            ++creatingFrames;
        QNL::interframeUpdate();
        prepared = windowtest::logIndex("End prepare to game") >= 0;
    }
    ASSERT_TRUE(prepared);
    EXPECT_EQ(QNL::getGameState(), QNL::GAME_STATE_GAME);
    EXPECT_GE(creatingFrames, 1) << "frames go on while the level thread works";
    EXPECT_EQ(QNL::GameMap::getInstance()->getLandSize(), 64);
    // The renderer was made by the level thread before its hand-back, and the world's frames
    // use what it made.
    EXPECT_TRUE(QNL::worldRendererState().initRenderDone);
    // The world's, the sky's and the particles' shaders and the level's ground-patch shaders:
    // compiled, or found compiled, before the preparation.
    const auto made = testsupport::logMessages();
    for (const std::string shader :
         {"Rain PS, ps_rain", "Ground patch VS, vs_patch", "SkyBox PS, PSSky", "Particles VS, vs_main",
          "Particles GS, gs_main", "Particles PS, ps_main", "Particles PS NoZ, ps_mainNoZ", "bloom_blur_ps, ps_blur", "CS HDR, cs_hdr", "ColorGrading PS, ps_main"}) {
        const auto line = std::find_if(made.begin(), made.end(), [&shader](const std::string& text) {
            return text.rfind("Create Shader [" + shader, 0) == 0 || text.rfind("shader [" + shader, 0) == 0;
        });
        ASSERT_NE(line, made.end()) << shader;
        EXPECT_LT(line - made.begin(), windowtest::logIndex("Start prepare to game")) << shader;
    }
    const QNL::PixelShader* const rain = QNL::rendererResources.rainPS.get();
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(preparingFrameCompiles, 0) << "the first world frame compiles nothing on the main thread";
    QNL::frameUpdate();
    EXPECT_EQ(QNL::rendererResources.rainPS.get(), rain);
    // Two more frames in game: the preparation is not repeated, and the current tool gets
    // the skeleton hook once in each, after the poses are joined.
    int hooks = 0, beforeJoin = 0;
    QNL::Game::instance().getActionManager().setAction(std::make_unique<SkeletonHookTool>(hooks, beforeJoin));
    QNL::frameUpdate();
    QNL::frameUpdate();
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(beforeJoin, 0);
    QNL::Game::instance().getActionManager().resetAction();
    int starts = 0, ends = 0, create = -1, start_ = -1, end = -1, levelScript = -1;
    const auto lines = testsupport::logMessages();
    for (size_t i = 0; i < lines.size(); ++i) {
        // The shipped level script's start, run by the preparation.
        if (lines[i].rfind("level ready: ", 0) == 0)
            levelScript = static_cast<int>(i);
        if (lines[i] == "Start prepare to game") {
            ++starts;
            start_ = static_cast<int>(i);
        }
        if (lines[i] == "End prepare to game") {
            ++ends;
            end = static_cast<int>(i);
        }
        const std::string head = "********** CREATING GAME LEVEL ********** id=";
        if (lines[i].rfind(head, 0) == 0) {
            create = static_cast<int>(i);
            EXPECT_EQ(lines[i].size() - head.size(), sizeof(std::thread::native_handle_type) * 2) << lines[i];
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_LT(create, start_);
    EXPECT_LT(start_, levelScript);
    EXPECT_LT(levelScript, end);
    EXPECT_EQ(QNL::levelThreadsRunning(), 0);
    EXPECT_EQ(QNL::prepareGameStage.load(), 5);
    EXPECT_EQ(QNL::Game::instance().getGameMode(), QNL::GAME_MODE_CITY);
    EXPECT_FALSE(QNL::Game::instance().isDeactivateMode(QNL::DEACTIVATE_PREPARE));
}

// The images a level's scripts loaded go when the next level starts, so that its scripts can
// load them again (a second load of the same images would fail).
TEST_F(WorldStartFrameTest, theImagesALevelsScriptsLoadedGoWhenTheNextLevelStarts) {
    startGui();
    // A picture for the images: the skin's own.
    testsupport::mountPackCopies(BRK_PACKS_DIR, {"gui"});
    std::vector<uint8_t> png(size_t(Trove::get()->GetFileSize(L"/GUI/imagesets/GameSkin1.png", nullptr)));
    ASSERT_FALSE(png.empty());
    Trove::get()->GetFileData(L"/GUI/imagesets/GameSkin1.png", png.data());
    std::filesystem::create_directories("GUI/level");
    std::ofstream("GUI/level/Dots.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                               std::streamsize(png.size()));
    for (const char* name : {"LevelDots", "KeptDots"})
        std::ofstream(std::string("GUI/level/") + name + ".imageset")
            << "<?xml version=\"1.0\" ?>\n<Imageset version=\"2\" name=\"" << name
            << "\" imagefile=\"GUI/level/Dots.png\" autoScaled=\"false\">\n<Image name=\"Dot\" xPos=\"0\" "
               "yPos=\"0\" width=\"1\" height=\"1\" />\n</Imageset>\n";
    // Images the GUI loaded itself are not the level's.
    CEGUI::ImageManager::getSingleton().loadImageset("GUI/level/KeptDots.imageset");
    GUI::Manager* gui = GUI::Manager::getInstance();
    const auto loadDots = [gui] {
        gui->queueImageset("GUI/level/LevelDots.imageset");
        gui->checkImagesetsToLoad();
        return CEGUI::ImageManager::getSingleton().isDefined("LevelDots/Dot");
    };
    ASSERT_TRUE(loadDots());
    QNL::StartGameInfo start;
    start.customMapPath = "images_start.raw";
    testsupport::writeFlatMap(start.customMapPath, 64, 2.0f, start.customMapInfo);
    ASSERT_TRUE(QNL::startNewGame(start));
    QNL::frameTimeStep();
    QNL::frameUpdate();
    ASSERT_EQ(QNL::getGameState(), QNL::GAME_STATE_CREATING);
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined("LevelDots/Dot"));
    EXPECT_TRUE(gui->getLoadedImageNames().empty());
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined("KeptDots/Dot"));
    EXPECT_TRUE(loadDots());
    // The level is made to its end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (windowtest::logIndex("End prepare to game") < 0 && std::chrono::steady_clock::now() < deadline) {
        QNL::frameTimeStep();
        QNL::frameUpdate();
        QNL::interframeUpdate();
    }
    EXPECT_EQ(QNL::getGameState(), QNL::GAME_STATE_GAME);
}

TEST_F(WorldStartFrameTest, thePreparationCentresTheCursorInGuiPixels) {
    startGui();
    testsupport::defineMapFrameCallbacks();
    GUI::Manager* gui = GUI::Manager::getInstance();
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        gui->setViewSize(1600, 1200);
        gui->setScale(scale);
        const CEGUI::Sizef root = gui->getRootWindow()->getPixelSize();
        QNL::setGameState(QNL::GAME_STATE_LOADING);
        QNL::prepareToGameStart();
        QNL::setGameState(QNL::GAME_STATE_GAME);
        QNL::prepareToGameStart();
        const CEGUI::Vector2f cursor =
            CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().getPosition();
        EXPECT_FLOAT_EQ(cursor.d_x, root.d_width * 0.5f);
        EXPECT_FLOAT_EQ(cursor.d_y, root.d_height * 0.5f);
    }
    gui->setScale(1.0f);
    testsupport::releaseMapFrameCallbacks();
}

// The menu's frame draws without depth or culling and blends over what it drew, whatever the
// frame before left bound.
TEST_F(WorldStartFrameTest, theMenuFrameDrawsWithoutDepthOrCullingAndBlendsOverWhatItDrew) {
    QNL::createRenderStates();
    const boost::shared_ptr<QNL::RenderDevice> device = QNL::Graphics::getInstance()->getRenderDevice(0);
    device->setBlendState(QNL::BlendOpaque);
    device->setDepthStencilState(QNL::DepthLessWrite, 0);
    device->setRasterState(QNL::RasterCullBack);
    QNL::setGameState(QNL::GAME_STATE_MENU);
    QNL::frameUpdate();
    ID3D11DeviceContext* context = device->getContext();
    ID3D11BlendState* blend = nullptr;
    ID3D11DepthStencilState* depth = nullptr;
    ID3D11RasterizerState* raster = nullptr;
    UINT stencil = 1;
    context->OMGetBlendState(&blend, nullptr, nullptr);
    context->OMGetDepthStencilState(&depth, &stencil);
    context->RSGetState(&raster);
    EXPECT_EQ(blend, QNL::BlendAlpha->get());
    EXPECT_EQ(depth, QNL::DepthDisabled->get());
    EXPECT_EQ(stencil, 0u);
    EXPECT_EQ(raster, QNL::RasterNoCull->get());
    for (IUnknown* state : std::initializer_list<IUnknown*>{blend, depth, raster})
        if (state)
            state->Release();
}

// The one frame captured into the emptied folder "captures", RGBA words (red lowest).
std::vector<uint32_t> capturedFrame(unsigned& width) {
    std::vector<uint32_t> pixels;
    for (const auto& entry : std::filesystem::directory_iterator("captures")) {
        const std::string png = testsupport::readFile(entry.path().string());
        ID3D11Resource* texture = nullptr;
        if (FAILED(DirectX::CreateWICTextureFromMemory(QNL::Graphics::getInstance()->getD3DDevice(),
                                                       reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                                       &texture, nullptr)))
            return pixels;
        pixels = guitest::readPixels(QNL::Graphics::getInstance()->getRenderDevice(0).get(), texture, &width);
        texture->Release();
    }
    return pixels;
}

TEST_F(WorldStartFrameTest, theLoadingBackgroundCoversTheFrameWhileALevelIsMadeAndNotInTheMenu) {
    // The first background: a blue sky over green hills.
    QNL::loadLoadingBackground(L"textures/loadingBG/bg1.dds");
    ASSERT_TRUE(QNL::loadingBackgroundTexture());
    plat::testing::setConfig("BRK_D3D_CAPTURE", "captures");
    struct Case {
        int state;
        bool picture;
    };
    for (const Case c : {Case{QNL::GAME_STATE_CREATING, true}, Case{QNL::GAME_STATE_MENU, false},
                         Case{QNL::GAME_STATE_LOADING, true}}) {
        SCOPED_TRACE(c.state);
        std::filesystem::remove_all("captures");
        QNL::setGameState(c.state);
        QNL::frameUpdate();
        unsigned width = 0;
        const std::vector<uint32_t> pixels = capturedFrame(width);
        ASSERT_GT(width, 0u);
        const size_t height = pixels.size() / width;
        const auto at = [&](double x, double y) { return pixels[size_t(y * height) * width + size_t(x * width)]; };
        const auto channel = [](uint32_t pixel, int c) { return int((pixel >> (8 * c)) & 0xFFu); };
        for (const double x : {0.02, 0.5, 0.98}) {
            const uint32_t sky = at(x, 0.03), hills = at(x, 0.97);
            EXPECT_EQ(testsupport::isMenuClearColour(sky), !c.picture) << x;
            EXPECT_EQ(testsupport::isMenuClearColour(hills), !c.picture) << x;
            if (c.picture) {
                EXPECT_GT(channel(sky, 2), channel(sky, 0)) << x << ": blue over red in the sky";
                EXPECT_GT(channel(hills, 1), channel(hills, 2)) << x << ": green over blue on the hills";
            }
        }
    }
    // A picture that did not load: the triangle still covers the frame, without a picture.
    QNL::loadLoadingBackground(L"textures/loadingBG/bg0.dds");
    ASSERT_FALSE(QNL::loadingBackgroundTexture());
    std::filesystem::remove_all("captures");
    QNL::setGameState(QNL::GAME_STATE_LOADING);
    QNL::frameUpdate();
    unsigned width = 0;
    const std::vector<uint32_t> pixels = capturedFrame(width);
    ASSERT_GT(width, 0u);
    const size_t height = pixels.size() / width;
    for (const double x : {0.02, 0.5, 0.98})
        for (const double y : {0.03, 0.97}) {
            const uint32_t pixel = pixels[size_t(y * double(height)) * width + size_t(x * width)];
            EXPECT_FALSE(testsupport::isMenuClearColour(pixel)) << x << " " << y;
            EXPECT_EQ(pixel & 0xFFFFFFu, 0u) << x << " " << y;
        }
    QNL::setGameState(QNL::GAME_STATE_MENU);
}

TEST_F(WorldStartFrameTest, aPendingMessageWaitsWhileALevelIsMadeAndTheNextOtherFrameShowsIt) {
    QNL::WindowManager* windows = QNL::WindowManager::getInstance();
    windows->setPendingMessage("@save_error@");
    for (const int state : {QNL::GAME_STATE_CREATING, QNL::GAME_STATE_LOADING}) {
        QNL::setGameState(state);
        QNL::frameUpdate();
        EXPECT_EQ(windows->getPendingMessage(), "@save_error@") << state;
    }
    // The menu's frame hands it to the one-button dialog (here without a GUI to show it in).
    QNL::setGameState(QNL::GAME_STATE_MENU);
    QNL::frameUpdate();
    EXPECT_EQ(windows->getPendingMessage(), "");
}

} // namespace
