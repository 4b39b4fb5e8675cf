// The swap chain of the main window with its back-buffer and depth views. (The least that
// the window code needs: the full-screen state, the buffer size, ResizeTarget and the
// output's display modes; drawing comes with the render core.)
#pragma once

#include "engine/RefPtr.h"

#include <plat/win.h>

#include <cstdint>
#include <vector>

namespace QNL {

// A display mode of the output (DXGI_MODE_DESC's first four fields).
struct ModeDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshNumerator = 0;
    uint32_t refreshDenominator = 0;
};

class RenderView : public RefCountable {
public:
    RenderView(HWND window, int width, int height);

    // The swap chain's full-screen state, asked each time.
    bool isFullscreen() const;
    // Switches the swap chain; entering lets the system choose the output.
    HRESULT setFullscreen(bool fullscreen);
    // Resizes the buffers to width x height; logs "Same size, resize not needed" when equal.
    HRESULT ResizeSwapChain(int width, int height);
    // The swap chain's ResizeTarget with a display mode.
    HRESULT ResizeTarget(const ModeDesc& mode);

    int bufferWidth() const { return bufferWidth_; }
    int bufferHeight() const { return bufferHeight_; }
    int resizeCount() const { return resizeCount_; }

    // The display modes of the first output of the first adapter, in the output's order.
    static std::vector<ModeDesc> enumDisplayModes();
    static void setDisplayModes(const std::vector<ModeDesc>& modes);

private:
    HWND window_;
    int bufferWidth_;
    int bufferHeight_;
    int resizeCount_ = 0;
};

} // namespace QNL
