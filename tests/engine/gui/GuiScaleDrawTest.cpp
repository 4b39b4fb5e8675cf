// The GUI drawn through the engine: the off-screen room at the virtual size, stretched over
// the view by the screen quad; the GUI scale rule and the view-to-GUI mouse positions.
#include "tests/support/GuiTestSupport.h"

#include <engine/gui/Direct3D11Texture.h>
#include <engine/gui/Room.h>
#include <engine/render/ResourceLock.h>

#include <CEGUI/BasicImage.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

using namespace guitest;

namespace {

// The RGBA pixels (red lowest) of the bound view target, rows packed.
std::vector<uint32_t> guiscaleViewPixels(int& width) {
    unsigned columns = 0;
    std::vector<uint32_t> pixels = readPixels(QNL::Graphics::getInstance()->getRenderDevice(0).get(),
                                              viewTarget()->getResource(), &columns);
    width = static_cast<int>(columns);
    return pixels;
}

class GuiScaleDraw : public GuiTest {
protected:
    // A view of width x height on the device: the target cleared black, the GUI told its size.
    void useView(int width, int height) {
        bindViewTarget(width, height);
        QNL::Graphics::getInstance()->getRenderDevice(0)->clearTexture(viewTarget(), D3DXVECTOR4(0, 0, 0, 1));
        GUI::Manager::getInstance()->setViewSize(width, height);
    }

    // Draws the GUI over the cleared view and reads it back.
    void draw() {
        QNL::RenderDevice* device = QNL::Graphics::getInstance()->getRenderDevice(0).get();
        device->setRenderTarget(viewTarget());
        device->clearTexture(viewTarget(), D3DXVECTOR4(0, 0, 0, 1));
        GUI::Manager::getInstance()->render();
        pixels = guiscaleViewPixels(width);
    }

    bool lit(int x, int y) const { return (pixels[size_t(y) * width + x] & 0x00FFFFFFu) != 0; }

    std::vector<uint32_t> pixels;
    int width = 0;
};

TEST_F(GuiScaleDraw, theEffectiveScaleIsTheSmallerOfViewHeightOver500AndTheUserScale) {
    const struct {
        int width, height;
        float user, scale, virtualWidth, virtualHeight, displayWidth, displayHeight;
    } cases[] = {
        {1920, 1080, 1.0f, 1.0f, 1920, 1080, 1920, 1080},
        {1920, 1080, 1.5f, 1.5f, 1280, 720, 1920, 1080},
        {800, 400, 1.0f, 0.8f, 1000, 500, 1000, 500},
        {800, 400, 2.0f, 0.8f, 1000, 500, 1000, 500},
        {1280, 720, 0.5f, 0.5f, 2560, 1440, 2560, 1440},
    };
    GUI::Manager* gui = GUI::Manager::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.user));
        gui->setGuiScale(c.user);
        gui->setViewSize(c.width, c.height);
        EXPECT_FLOAT_EQ(gui->getScale(), c.scale);
        EXPECT_FLOAT_EQ(gui->getRoom()->getWidth(), c.virtualWidth);
        EXPECT_FLOAT_EQ(gui->getRoom()->getHeight(), c.virtualHeight);
        const CEGUI::Sizef rootSize = gui->getRootWindow()->getPixelSize();
        EXPECT_FLOAT_EQ(rootSize.d_width, c.virtualWidth);
        EXPECT_FLOAT_EQ(rootSize.d_height, c.virtualHeight);
        const CEGUI::Sizef display = gui->getRenderer()->getDisplaySize();
        EXPECT_FLOAT_EQ(display.d_width, c.displayWidth);
        EXPECT_FLOAT_EQ(display.d_height, c.displayHeight);
        // The image shows the used part of the room's texture, the quad covers the view.
        EXPECT_FLOAT_EQ(gui->getRoom()->getImage().getRenderedSize().d_width, c.virtualWidth);
        EXPECT_FLOAT_EQ(gui->getRoom()->getImage().getRenderedSize().d_height, c.virtualHeight);
        EXPECT_FLOAT_EQ(gui->getScreenQuad()->getPixelSize().d_width, float(c.width));
        EXPECT_FLOAT_EQ(gui->getScreenQuad()->getPixelSize().d_height, float(c.height));
    }
}

// A user scale so small (a damaged setting) that the virtual GUI would not fit one texture is
// raised until it does: a larger room texture is refused by the device and no GUI is drawn.
TEST(GuiScaleRule, theScaleKeepsTheVirtualGuiWithinOneTextureAndStaysPositive) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int width, height;
        float user, previous, scale;
    } cases[] = {
        {1920, 1080, 1.0f, 0.7f, 1.0f},
        {1280, 720, 0.5f, 0.7f, 0.5f},
        {1920, 1080, 0.001f, 0.7f, 1920.0f / 16384.0f},
        {1080, 1920, 1e-30f, 0.7f, 1920.0f / 16384.0f},
        {400, 250, 1e-9f, 0.7f, 400.0f / 16384.0f},
        {1920, 1080, 0.0f, 0.7f, 0.7f},
        {1920, 1080, -2.0f, 0.7f, 0.7f},
        {0, 0, 1.0f, 0.7f, 0.7f},
        {1920, 1080, nan, 0.7f, 1080.0f / 500.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.user));
        const float scale = GUI::Manager::scaleFor(c.width, c.height, c.user, c.previous);
        EXPECT_FLOAT_EQ(scale, c.scale);
        EXPECT_LE(static_cast<float>(std::max(c.width, c.height)) / scale, 16384.0f * 1.0001f);
    }
}

TEST_F(GuiScaleDraw, theScaleBeforeAViewAndAMinimisedViewKeepThePreviousScalePositive) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    gui->setGuiScale(1.25f);
    gui->setViewSize(1920, 1080);
    EXPECT_FLOAT_EQ(gui->getScale(), 1.25f);
    gui->setViewSize(0, 0);
    EXPECT_GT(gui->getScale(), 0.0f);
    EXPECT_FLOAT_EQ(gui->getScale(), 1.25f);
    gui->setViewSize(1920, 1080);
    EXPECT_FLOAT_EQ(gui->getRoom()->getWidth(), 1920.0f / 1.25f);
}

TEST_F(GuiScaleDraw, theSameViewSizeAgainLeavesTheRoomTextureAsItIs) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    gui->setViewSize(1600, 900);
    auto& texture = static_cast<QNL_CEGUI::Direct3D11Texture&>(gui->getRoom()->getTarget().getTexture());
    ID3D11Texture2D* before = texture.getDirect3DTexture();
    gui->setViewSize(1600, 900);
    EXPECT_EQ(texture.getDirect3DTexture(), before);
    // A smaller virtual size keeps the larger texture too.
    gui->setViewSize(800, 600);
    EXPECT_EQ(texture.getDirect3DTexture(), before);
    EXPECT_FLOAT_EQ(gui->getRoom()->getWidth(), 800.0f);
}

TEST_F(GuiScaleDraw, mousePositionsInViewPixelsReachTheGuiDividedByTheScale) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    gui->setGuiScale(1.5f);
    gui->setViewSize(1920, 1080);
    gui->injectMousePosition(300.0f, 150.0f);
    const CEGUI::Vector2f position = context().getMouseCursor().getPosition();
    EXPECT_FLOAT_EQ(position.d_x, 200.0f);
    EXPECT_FLOAT_EQ(position.d_y, 100.0f);
}

TEST_F(GuiScaleDraw, theMainMenuIsDrawnWhereItsLayoutPutsItAndFixedSizesFollowTheScale) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    CEGUI::Window* menu = gui->loadLayoutToLayer("GUI/layouts/MainMenu.layout", "menu");
    menu->setVisible(true);
    // A widget of fixed size: 20,20 to 120,70 virtual pixels.
    CEGUI::Window* fixed = addWidget("GameSkin1/Button", "guiscaleFixed", "main",
                                     CEGUI::URect(CEGUI::UDim(0, 20), CEGUI::UDim(0, 20), CEGUI::UDim(0, 120),
                                                  CEGUI::UDim(0, 70)));
    // 400 x 250: scale 0.5, a virtual GUI of 800 x 500.
    useView(400, 250);
    ASSERT_FLOAT_EQ(gui->getScale(), 0.5f);
    draw();
    // The menu spans 35%-65% of the width and 15%-85% of the height of the view.
    EXPECT_TRUE(lit(200, 125));
    EXPECT_TRUE(lit(145, 45));
    EXPECT_FALSE(lit(130, 125));
    EXPECT_FALSE(lit(270, 125));
    EXPECT_FALSE(lit(200, 30));
    EXPECT_FALSE(lit(200, 220));
    // The fixed widget: 10,10 to 60,35 in the view.
    EXPECT_TRUE(lit(50, 30));
    EXPECT_FALSE(lit(65, 30));

    // A user scale of 0.25: a virtual GUI of 1600 x 1000; the fixed widget halves on the view,
    // the menu's relative area stays.
    gui->setGuiScale(0.25f);
    draw();
    EXPECT_TRUE(lit(20, 12));
    EXPECT_FALSE(lit(50, 30));
    EXPECT_TRUE(lit(200, 125));
    EXPECT_FALSE(lit(130, 125));

    gui->getLayer("menu")->removeChild(menu);
    CEGUI::WindowManager::getSingleton().destroyWindow(menu);
    (void)fixed;
}

} // namespace
