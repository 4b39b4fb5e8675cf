// The game's GUI in a real SDL window on an X server (Xvfb in CI): the frame draws the main
// menu and the options window through the engine's device; the back buffer shows them where
// their layouts put them, and a larger GUI scale shrinks what has a fixed size. Skipped
// without a display.
#include "tests/game/app/WindowTestSupport.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/MenuScreen.h"

#include <engine/gui/Room.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <game/config/LanguageManager.h>
#include <game/frame/FrameUpdate.h>
#include <game/frame/GameFlow.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowManager.h>
#include <game/ui/WindowMenu.h>
#include <game/ui/WindowOptions.h>
#include <plat/testing/gfx.h>
#include <plat/trove.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

using namespace QNL;
using namespace windowtest;

namespace {

void guixvfbMount(const char* pack, const wchar_t* packName, const wchar_t* folder) {
    std::filesystem::copy_file(std::string(BRK_PACKS_DIR) + "/" + pack, pack,
                               std::filesystem::copy_options::overwrite_existing);
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(packName, folder, checksum), TROVE_OK);
}

class GuiXvfb : public MainWindowTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        MainWindowTest::SetUp();
        plat::testing::setConfig("BRK_WINDOW", "sdl");
        // Every presented frame is also written as a picture: the screenshot.
        testsupport::startCaptures("captures");
        guixvfbMount("gui.pak", L"gui.pak", L"GUI");
        guixvfbMount("shaders.pak", L"shaders.pak", L"shaders");
        openWindow();
        ASSERT_STREQ(plat::win::windowBackend(), "sdl");
        createView();
        Graphics::getInstance()->getRenderDevice(0)->init();
        Graphics::getInstance()->getRenderDevice(0)->setDefaultSamplers();
        ASSERT_TRUE(GUI::Manager::getInstance()->init());
        GUI::Manager::getInstance()->setGuiScale(1.0f);
        GUI::Manager::getInstance()->setViewSize(viewWidth, viewHeight);
        setGameState(1);
        WindowManager::getInstance()->createWindows();
        showInGameMenu();
    }

    // One frame of the menu screen, then the presented frame as the device captured it, as
    // RGBA words (red lowest).
    void frame() {
        frameUpdate();
        pump();
        testsupport::CapturedFrame captured = testsupport::readCapturedFrame("captures", presents++);
        ASSERT_FALSE(captured.pixels.empty()) << "frame " << presents - 1;
        width = captured.width;
        height = captured.height;
        pixels = std::move(captured.pixels);
    }

    // Whether the view pixel at the window's GUI point (fractions of its outer rectangle) is lit.
    bool litIn(CEGUI::Window* window, float fx, float fy) const {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        const float scale = GUI::Manager::getInstance()->getScale();
        return lit(int((area.left() + area.getWidth() * fx) * scale), int((area.top() + area.getHeight() * fy) * scale));
    }
    // Whether the GUI drew the view pixel: it is not the menu screen's clear colour.
    bool lit(int x, int y) const { return !testsupport::isMenuClearColour(pixels[size_t(y) * width + x]); }

    void TearDown() override {
        if (IsSkipped())
            return;
        WindowManager::getInstance()->deinit();
        // The windows translated their texts: the language table goes with the test.
        LanguageManager::destroyInstance();
        // Later tests of the program start a GUI library of their own.
        GUI::Manager::getInstance()->shutdown();
        MainWindowTest::TearDown();
    }

    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    int presents = 0;
};

TEST_F(GuiXvfb, theFrameDrawsTheMenuAndTheOptionsWindowWhereTheirLayoutsPutThem) {
    frame();
    ASSERT_EQ(width, viewWidth);
    CEGUI::Window* menu = WindowManager::getInstance()->getMenuWindow()->getRoot();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(litIn(menu, 0.5f, 0.5f));
    EXPECT_TRUE(litIn(menu, 0.05f, 0.05f));
    // Beside the menu, the cleared view.
    EXPECT_FALSE(lit(width / 10, height / 2));
    EXPECT_FALSE(lit(width * 9 / 10, height / 2));

    WindowManager::getInstance()->showOptions();
    WindowOptions* options = WindowManager::getInstance()->getOptionsWindow();
    ASSERT_NE(options, nullptr);
    frame();
    EXPECT_TRUE(litIn(options->getRoot(), 0.5f, 0.5f));
    EXPECT_TRUE(litIn(options->getRoot(), 0.03f, 0.03f));
    const CEGUI::Rectf area = options->getRoot()->getUnclippedOuterRect().get();
    const float scale = GUI::Manager::getInstance()->getScale();
    if (area.left() * scale > 4) {
        EXPECT_FALSE(lit(int(area.left() * scale) - 3, int((area.top() + area.bottom()) / 2 * scale)));
    }
}

TEST_F(GuiXvfb, aLargerGuiScaleDrawsFixedSizesLargerOnTheView) {
    // A fixed-size widget: 20,20 to 120,70 GUI pixels.
    CEGUI::Window* fixed = CEGUI::WindowManager::getSingleton().createWindow("GameSkin1/Button", "guixvfbFixed");
    fixed->setArea(CEGUI::URect(CEGUI::UDim(0, 20), CEGUI::UDim(0, 20), CEGUI::UDim(0, 120), CEGUI::UDim(0, 70)));
    GUI::Manager::getInstance()->getLayer("menu")->addChild(fixed);
    GUI::Manager::getInstance()->setGuiScale(0.5f);
    frame();
    const float small = GUI::Manager::getInstance()->getScale();
    ASSERT_FLOAT_EQ(small, 0.5f);
    EXPECT_TRUE(lit(int(70 * small), int(45 * small)));
    EXPECT_FALSE(lit(int(130 * small) + 2, int(45 * small)));

    GUI::Manager::getInstance()->setGuiScale(1.0f);
    frame();
    const float large = GUI::Manager::getInstance()->getScale();
    ASSERT_GT(large, small);
    EXPECT_TRUE(lit(int(110 * large), int(45 * large)));
    EXPECT_TRUE(lit(int(130 * small) + 2, int(45 * small)));
    CEGUI::WindowManager::getSingleton().destroyWindow(fixed);
}

} // namespace
