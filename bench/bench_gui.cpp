// One frame of the GUI through the engine's renderer on llvmpipe, drawn by the GUI manager
// (the off-screen room, then the screen quad) on a 1280x720 view: a frame window of the
// shipped look with a title, a text and two buttons, the main menu and the options window,
// each from the cached geometry buffers ("Cached") and with every window's geometry rebuilt
// first ("Rebuilt"). Each frame waits for the picture (one pixel read back). The counters give
// the geometry buffers and the batches (draw calls) of one frame.
#include "bench/BenchWorkFolder.h"
#include <engine/core/Log.h>
#include <engine/gui/Direct3D11GeometryBuffer.h>
#include <engine/gui/Direct3D11Renderer.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>
#include <plat/trove.h>

#include <CEGUI/CEGUI.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

struct BenchGui {
    QNL::RefPtr<QNL::Texture> target;
    ID3D11Texture2D* readback = nullptr;
    QNL_CEGUI::Direct3D11Renderer* renderer = nullptr;
    CEGUI::Window* frame = nullptr;
    std::string error;

    bool make() {
        namespace fs = std::filesystem;
        const fs::path folder = benchfolder::enter("bench_gui");
        for (const char* pack : {"gui.pak", "shaders.pak"})
            fs::copy_file(fs::path(BRK_PACKS_DIR) / pack, folder / pack, fs::copy_options::overwrite_existing);
        int checksum = 0;
        if (Trove::get()->AddFolder(L"gui.pak", L"GUI", checksum) != TROVE_OK ||
            Trove::get()->AddFolder(L"shaders.pak", L"shaders", checksum) != TROVE_OK) {
            error = "packs";
            return false;
        }
        QNL::Graphics& graphics = *QNL::Graphics::getInstance();
        QNL::RenderDevice& device = *graphics.getRenderDevice(0);
        target = graphics.CreateRenderTarget(1280, 720, DXGI_FORMAT_R8G8B8A8_UNORM);
        device.setRenderTarget(target);
        device.setDefaultSamplers();
        D3D11_TEXTURE2D_DESC one{};
        one.Width = one.Height = 1;
        one.MipLevels = one.ArraySize = 1;
        one.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        one.SampleDesc.Count = 1;
        one.Usage = D3D11_USAGE_STAGING;
        one.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        graphics.getD3DDevice()->CreateTexture2D(&one, nullptr, &readback);
        try {
            GUI::Manager* gui = GUI::Manager::getInstance();
            gui->init();
            renderer = dynamic_cast<QNL_CEGUI::Direct3D11Renderer*>(gui->getRenderer());
            if (!renderer) {
                error = "no renderer";
                return false;
            }
            gui->setViewSize(1280, 720);
            CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
            CEGUI::Window* root = gui->getLayer("main");
            frame = windows.createWindow("GameSkin1/FrameWindow", "frame");
            frame->setArea(CEGUI::URect(CEGUI::UDim(0.3f, 0), CEGUI::UDim(0.25f, 0), CEGUI::UDim(0.7f, 0),
                                        CEGUI::UDim(0.75f, 0)));
            frame->setText("Options");
            root->addChild(frame);
            CEGUI::Window* text = windows.createWindow("GameSkin1/StaticText", "text");
            text->setArea(CEGUI::URect(CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.9f, 0),
                                       CEGUI::UDim(0.5f, 0)));
            text->setText("Music volume and the size of the interface");
            frame->addChild(text);
            for (int i = 0; i < 2; ++i) {
                CEGUI::Window* button = windows.createWindow("GameSkin1/Button", "button" + std::to_string(i));
                button->setArea(CEGUI::URect(CEGUI::UDim(0.1f + 0.45f * i, 0), CEGUI::UDim(0.7f, 0),
                                             CEGUI::UDim(0.45f + 0.45f * i, 0), CEGUI::UDim(0.85f, 0)));
                button->setText(i ? "Cancel" : "OK");
                frame->addChild(button);
            }
            frame->setVisible(false);
        } catch (const CEGUI::Exception& e) {
            error = e.getMessage().c_str();
            return false;
        }
        return true;
    }

    // Draws the GUI and waits for the GPU; returns the batches drawn.
    size_t frameDraw(CEGUI::Window* shown, bool rebuild) {
        if (rebuild)
            shown->invalidate(true);
        GUI::Manager::getInstance()->render();
        QNL::RenderDevice& device = renderer->getRenderDevice();
        {
            QNL::ResourceLock lock(&device);
            D3D11_BOX box{0, 0, 0, 1, 1, 1};
            device.getContext()->CopySubresourceRegion(readback, 0, 0, 0, 0, target->getResource(), 0, &box);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            if (SUCCEEDED(device.getContext()->Map(readback, 0, D3D11_MAP_READ, 0, &mapped)))
                device.getContext()->Unmap(readback, 0);
        }
        size_t batches = 0;
        for (const QNL_CEGUI::Direct3D11GeometryBuffer* buffer : renderer->getGeometryBuffers())
            batches += buffer->getBatchCount();
        return batches;
    }
};

BenchGui& benchGui() {
    static BenchGui* gui = [] {
        QNL::openLogFile();
        auto* made = new BenchGui();
        made->make();
        return made;
    }();
    return *gui;
}

// The window alone on the GUI (a layout is loaded for the run and destroyed after it).
void guiFrame(benchmark::State& state, const char* layout, bool rebuild) {
    BenchGui& gui = benchGui();
    if (!gui.error.empty() || !gui.renderer) {
        state.SkipWithError(("GUI not started: " + gui.error).c_str());
        return;
    }
    CEGUI::Window* shown = gui.frame;
    if (layout) {
        try {
            shown = GUI::Manager::getInstance()->loadLayoutToLayer(layout, "menu");
        } catch (const CEGUI::Exception& e) {
            state.SkipWithError(e.getMessage().c_str());
            return;
        }
    }
    shown->setVisible(true);
    gui.frameDraw(shown, true);
    size_t batches = 0;
    for (auto _ : state)
        batches = gui.frameDraw(shown, rebuild);
    state.counters["batches"] = static_cast<double>(batches);
    state.counters["buffers"] = static_cast<double>(gui.renderer->getGeometryBufferCount());
    shown->setVisible(false);
    if (layout)
        CEGUI::WindowManager::getSingleton().destroyWindow(shown);
    // Destroyed windows give their buffers back at the next draw.
    gui.frameDraw(gui.frame, false);
}

void BM_GuiFrameCached(benchmark::State& state) { guiFrame(state, nullptr, false); }
void BM_GuiFrameRebuilt(benchmark::State& state) { guiFrame(state, nullptr, true); }
void BM_GuiMainMenuCached(benchmark::State& state) { guiFrame(state, "GUI/layouts/MainMenu.layout", false); }
void BM_GuiMainMenuRebuilt(benchmark::State& state) { guiFrame(state, "GUI/layouts/MainMenu.layout", true); }
void BM_GuiOptionsCached(benchmark::State& state) { guiFrame(state, "GUI/layouts/OptionsMain.layout", false); }
void BM_GuiOptionsRebuilt(benchmark::State& state) { guiFrame(state, "GUI/layouts/OptionsMain.layout", true); }

BENCHMARK(BM_GuiFrameCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuiFrameRebuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuiMainMenuCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuiMainMenuRebuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuiOptionsCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuiOptionsRebuilt)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
