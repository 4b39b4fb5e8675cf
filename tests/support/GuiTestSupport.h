// The GUI started the way the first pass starts it, over the built gui.pak and shaders.pak, on
// the engine's device with a view target bound, and mouse clicks injected at a window's
// centre. The GUI library and the device live for the whole test program, as in the game;
// each test starts at the view size 1280 x 720 and the scale 1.
#pragma once

#include "tests/support/LandPacks.h"
#include <engine/core/Log.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>
#include <plat/trove.h>

#include "LogMessages.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace guitest {

// Mounts the built GUI pack, put beside the game as the start-up finds it, over the folder
// "GUI" of the test's working folder.
inline void mountGuiPack() {
    std::filesystem::copy_file(BRK_PACKS_DIR "/gui.pak", "gui.pak",
                               std::filesystem::copy_options::overwrite_existing);
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(L"gui.pak", L"GUI", checksum), TROVE_OK);
}

// Mounts the built shader pack over "shaders" once per process.
inline void mountShaders() {
    static bool mounted = false;
    if (mounted)
        return;
    std::filesystem::copy_file(BRK_PACKS_DIR "/shaders.pak", "shaders.pak",
                               std::filesystem::copy_options::overwrite_existing);
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(L"shaders.pak", L"shaders", checksum), TROVE_OK);
    mounted = true;
}

// Mounts the built texture pack (the layer arrays, water and grass images) over "textures"
// while its files are not reachable: the mount keeps reading its file after the test's folder
// is emptied, and a game session's end unmounts it.
inline void mountTextures() {
    testsupport::mountBuiltTextures(BRK_PACKS_DIR);
}

// The RGBA pixels (red lowest) of a 2D texture, rows packed; its width through width.
inline std::vector<uint32_t> readPixels(QNL::RenderDevice* device, ID3D11Resource* resource,
                                        unsigned* width = nullptr) {
    D3D11_TEXTURE2D_DESC description{};
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&description);
    if (width)
        *width = description.Width;
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    EXPECT_TRUE(SUCCEEDED(
        QNL::Graphics::getInstance()->getD3DDevice()->CreateTexture2D(&description, nullptr, &staging)));
    std::vector<uint32_t> pixels(size_t(description.Width) * description.Height);
    if (!staging)
        return pixels;
    {
        QNL::ResourceLock lock(device);
        ID3D11DeviceContext* context = device->getContext();
        context->CopyResource(staging, resource);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_TRUE(SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)));
        for (uint32_t row = 0; row < description.Height; ++row)
            std::memcpy(&pixels[size_t(row) * description.Width],
                        static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch,
                        description.Width * 4);
        context->Unmap(staging, 0);
    }
    staging->Release();
    return pixels;
}

// The render target the GUI draws on in tests: the view the screen quad covers.
inline QNL::RefPtr<QNL::Texture>& viewTarget() {
    static QNL::RefPtr<QNL::Texture> target;
    return target;
}

// Binds a view target of that size (and its viewport) on render device 0.
inline void bindViewTarget(int width, int height) {
    QNL::Graphics* graphics = QNL::Graphics::getInstance();
    viewTarget() = graphics->CreateRenderTarget(width, height, DXGI_FORMAT_R8G8B8A8_UNORM);
    ASSERT_TRUE(viewTarget());
    graphics->getRenderDevice(0)->setRenderTarget(viewTarget());
}

// Starts the GUI once per process on the engine's device, then gives it the view size
// 1280 x 720 at the user scale 1.
// Whether the GUI's start wrote "CEGUI.log" into the folder it started in.
inline bool& guiLogMadeAtStart() {
    static bool made = false;
    return made;
}

inline void startGui() {
    // Started while the manager holds its renderer: a test may have shut the GUI down.
    const bool started = GUI::Manager::getInstance()->getRenderer() != nullptr;
    if (started) {
        // The library's log goes on in this test's folder, as a fresh start would have it.
        CEGUI::Logger::getSingleton().setLogFilename("CEGUI.log", false);
    } else {
        mountGuiPack();
        // The device stays for the whole program: a landscape that a later test builds on it
        // loads its layer arrays, grass blades and grass shader from the built packs.
        mountShaders();
        mountTextures();
        QNL::Graphics* graphics = QNL::Graphics::getInstance();
        ASSERT_TRUE(graphics->hasDevice());
        bindViewTarget(64, 36);
        graphics->getRenderDevice(0)->setDefaultSamplers();
        ASSERT_TRUE(GUI::Manager::getInstance()->init());
        ASSERT_NE(GUI::Manager::getInstance()->getRenderer(), nullptr);
        guiLogMadeAtStart() = std::filesystem::exists("CEGUI.log");
    }
    GUI::Manager::getInstance()->setGuiScale(1.0f);
    // The view size that the graphics settings give the GUI right after its start.
    GUI::Manager::getInstance()->setViewSize(1280, 720);
}

inline bool logHas(const std::string& message) {
    const auto lines = testsupport::logMessages();
    return std::find(lines.begin(), lines.end(), message) != lines.end();
}

// The context that takes the GUI's input (the off-screen room's).
inline CEGUI::GUIContext& context() {
    return *GUI::Manager::getInstance()->getGUIContext();
}

// Moves the mouse over the window's centre and clicks there with the button.
inline void clickOn(CEGUI::Window* window, CEGUI::MouseButton button = CEGUI::LeftButton) {
    const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
    context().injectMousePosition((area.left() + area.right()) / 2.0f, (area.top() + area.bottom()) / 2.0f);
    CEGUI::Window* hit = context().getWindowContainingMouse();
    ASSERT_EQ(hit, window) << "the click at " << context().getMouseCursor().getPosition().d_x << ","
                           << context().getMouseCursor().getPosition().d_y << " would reach "
                           << (hit ? hit->getNamePath().c_str() : "nothing") << " instead of "
                           << window->getNamePath();
    context().injectMouseButtonClick(button);
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::openLogFile();
        startGui();
    }
    // The widgets a test added go with it, and every window the test destroyed is deleted, as
    // the next frame would: each window holds a connection to a global event until then, and
    // deleting many at once costs the square of their number.
    void TearDown() override {
        for (CEGUI::Window* window : added_)
            CEGUI::WindowManager::getSingleton().destroyWindow(window);
        added_.clear();
        CEGUI::WindowManager::getSingleton().cleanDeadPool();
    }

    CEGUI::Window* layer(const std::string& name) { return GUI::Manager::getInstance()->getLayer(name); }
    // A widget of the shipped look on a layer.
    CEGUI::Window* addWidget(const std::string& type, const std::string& name, const std::string& layerName,
                             const CEGUI::URect& area) {
        CEGUI::Window* window = CEGUI::WindowManager::getSingleton().createWindow(type, name);
        window->setArea(area);
        layer(layerName)->addChild(window);
        added_.push_back(window);
        return window;
    }

private:
    std::vector<CEGUI::Window*> added_;
};

inline CEGUI::URect box(float left, float top, float right, float bottom) {
    return CEGUI::URect(CEGUI::UDim(left, 0), CEGUI::UDim(top, 0), CEGUI::UDim(right, 0),
                        CEGUI::UDim(bottom, 0));
}

} // namespace guitest
