// The game's GUI in a real SDL window on an X server (Xvfb in CI): the frame draws the main
// menu and the options window through the engine's device; the back buffer shows them where
// their layouts put them, and a larger GUI scale shrinks what has a fixed size. Skipped
// without a display.
#include "tests/game/app/WindowTestSupport.h"
#include "tests/support/MenuScreen.h"

#include <engine/gui/Room.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>
#include <game/config/LanguageManager.h>
#include <game/frame/FrameUpdate.h>
#include <game/frame/GameFlow.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowManager.h>
#include <game/ui/WindowMenu.h>
#include <game/ui/WindowOptions.h>
#include <plat/testing/gfx.h>
#include <plat/texload.h>
#include <plat/trove.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>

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
        plat::testing::setConfig("BRK_D3D_CAPTURE", "captures");
        std::filesystem::remove_all("captures");
        std::filesystem::create_directories("captures");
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
        char name[64];
        std::snprintf(name, sizeof name, "captures/frame-%05d.png", presents++);
        std::ifstream file(name, std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(png.empty()) << name;
        const boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
        ID3D11Device* d3d = Graphics::getInstance()->getD3DDevice();
        ID3D11Resource* texture = nullptr;
        ASSERT_TRUE(SUCCEEDED(DirectX::CreateWICTextureFromMemory(d3d, reinterpret_cast<const uint8_t*>(png.data()),
                                                                  png.size(), &texture, nullptr)));
        D3D11_TEXTURE2D_DESC description{};
        static_cast<ID3D11Texture2D*>(texture)->GetDesc(&description);
        width = static_cast<int>(description.Width);
        height = static_cast<int>(description.Height);
        description.Usage = D3D11_USAGE_STAGING;
        description.BindFlags = 0;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        description.MipLevels = 1;
        description.MiscFlags = 0;
        ID3D11Texture2D* staging = nullptr;
        ASSERT_TRUE(SUCCEEDED(d3d->CreateTexture2D(&description, nullptr, &staging)));
        pixels.assign(size_t(width) * height, 0);
        {
            ResourceLock lock(device.get());
            ID3D11DeviceContext* context = device->getContext();
            context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            ASSERT_TRUE(SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)));
            for (int row = 0; row < height; ++row)
                std::memcpy(&pixels[size_t(row) * width],
                            static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch, size_t(width) * 4);
            context->Unmap(staging, 0);
        }
        staging->Release();
        texture->Release();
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
