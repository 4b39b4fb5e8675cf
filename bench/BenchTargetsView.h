// The set-up the post benchmarks share: the built packs mounted from the working folder, a
// window, the device and a view with the renderer's states and targets.
#pragma once

#include <game/app/Brackenmoor.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/WorldRenderer.h>

#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>

#include <plat/trove.h>
#include <plat/win.h>

#include <filesystem>

namespace benchgpu {

// A built pack, mounted from the working folder as the game finds its packs beside itself.
inline bool mountPack(const char* built, const wchar_t* name, const wchar_t* folder) {
    std::error_code copied;
    std::filesystem::copy_file(built, std::filesystem::path(name), std::filesystem::copy_options::overwrite_existing,
                               copied);
    int checksum = 0;
    return !copied && Trove::get()->AddFolder(name, folder, checksum) == TROVE_OK;
}

inline LRESULT targetsViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window and a view of its size on the device, with the renderer's states and targets;
// ready when the targets were made. Released in the reverse order.
struct TargetsView {
    HWND window = nullptr;
    bool ready = false;

    TargetsView(const wchar_t* windowClassName, int width, int height) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = targetsViewWindowProc;
        windowClass.lpszClassName = windowClassName;
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, windowClassName, L"bench", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                 nullptr, nullptr);
        QNL::Graphics& g = *QNL::Graphics::getInstance();
        if (!g.hasDevice())
            return;
        g.getRenderDevice(0)->init();
        g.getRenderDevice(0)->setDefaultSamplers();
        QNL::renderView = g.createView(window, width, height);
        QNL::createRenderStates();
        QNL::createRenderTargets();
        ready = bool(QNL::renderTargets.RTResult);
    }
    ~TargetsView() {
        QNL::releaseRenderTargets();
        QNL::releaseRender();
        QNL::renderView.reset();
        QNL::Graphics::destroyInstance();
        if (window)
            DestroyWindow(window);
    }
    TargetsView(const TargetsView&) = delete;
    TargetsView& operator=(const TargetsView&) = delete;
};

} // namespace benchgpu
