// The swap chain of the main window with its back-buffer and depth views. (The least that
// the shell and the window code need: the full-screen state, the buffer size, ResizeTarget,
// the output's display modes, present, the depth-stencil texture, the back-buffer copy and
// the scene camera; drawing comes with the render core.)
#pragma once

#include "engine/scene/Camera.h"
#include "engine/core/RefPtr.h"
#include "engine/render/LogHRESULT.h"
#include "engine/render/Texture.h"

#include <plat/win.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct IDXGISwapChain;
struct ID3D11RenderTargetView;
struct ID3D11DepthStencilView;
struct ID3D11Texture2D;

namespace QNL {

// A display mode of the output (DXGI_MODE_DESC's first four fields).
struct ModeDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshNumerator = 0;
    uint32_t refreshDenominator = 0;
};

// The save preview: 412 x 319 pixels of 4 bytes, made with the process and never freed.
constexpr size_t previewBufferSize = 525712;
extern uint8_t* const previewBuffer;

class RenderView : public RefCountable {
public:
    // Makes the swap chain on the window with the graphics object's device, the back-buffer
    // view and the depth-stencil texture "ViewDepthStencil". Logs its failure and stays
    // invalid when one of them cannot be made.
    RenderView(HWND window, int width, int height);
    ~RenderView() override;

    bool isValid() const { return swapChain_ != nullptr; }

    // The swap chain's full-screen state, asked each time (windowed when the query fails).
    bool isFullscreen() const;
    // Switches the swap chain; entering lets the system choose the output.
    HRESULT setFullscreen(bool fullscreen);
    // Resizes the buffers to width x height; logs "Same size, resize not needed" when equal.
    HRESULT ResizeSwapChain(int width, int height);
    // The swap chain's ResizeTarget with a display mode.
    HRESULT ResizeTarget(const ModeDesc& mode);

    // Presents with the sync interval and no flags. A failure other than "still drawing"
    // logs "present FAILED!" and the code's name.
    HRESULT present(UINT syncInterval);

    // The depth-stencil texture; the returned reference counts.
    RefPtr<Texture> getDepthStencil() const { return depthStencil_; }
    // Copies the back buffer's rows, 4 bytes a pixel, into dest; never more than
    // previewBufferSize bytes. Returns the bytes copied (0 on failure).
    size_t copyBackBuffer(uint8_t* dest = previewBuffer);

    IDXGISwapChain* swapChain() const { return swapChain_; }
    ID3D11RenderTargetView* backBufferView() const { return backBufferView_; }
    ID3D11DepthStencilView* depthStencilView() const { return depthStencilView_; }

    // The scene camera the view is drawn with.
    Camera* getCamera() { return &camera_; }

    int bufferWidth() const { return bufferWidth_; }
    int bufferHeight() const { return bufferHeight_; }
    int resizeCount() const { return resizeCount_; }
    // The window the swap chain presents to.
    HWND window() const { return window_; }

    // The display modes of the first output of the first adapter, in the output's order,
    // unless setDisplayModes gave a list.
    static std::vector<ModeDesc> enumDisplayModes();
    static void setDisplayModes(const std::vector<ModeDesc>& modes);

private:
    bool createViews();
    void releaseViews();

    HWND window_;
    int bufferWidth_;
    int bufferHeight_;
    int resizeCount_ = 0;
    IDXGISwapChain* swapChain_ = nullptr;
    ID3D11RenderTargetView* backBufferView_ = nullptr;
    ID3D11DepthStencilView* depthStencilView_ = nullptr;
    RefPtr<Texture> depthStencil_;
    Camera camera_;
};

} // namespace QNL
