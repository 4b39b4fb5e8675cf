#include "RenderView.h"

#include "Log.h"

#include <mutex>

namespace QNL {

namespace {
std::mutex modesMutex;
std::vector<ModeDesc>& outputModes() {
    static std::vector<ModeDesc> modes;
    return modes;
}
} // namespace

RenderView::RenderView(HWND window, int width, int height)
    : window_(window), bufferWidth_(width), bufferHeight_(height) {}

bool RenderView::isFullscreen() const {
    return plat::win::fullscreenState(window_);
}

HRESULT RenderView::setFullscreen(bool fullscreen) {
    if (!fullscreen || !isFullscreen()) {
        plat::win::setFullscreenState(window_, fullscreen);
    }
    return S_OK;
}

HRESULT RenderView::ResizeSwapChain(int width, int height) {
    QLOG(0) << "RenderDevice ResizeSwapChain to [" << width << "x" << height << "]";
    if (width == bufferWidth_ && height == bufferHeight_) {
        QLOG(0) << "Same size, resize not needed";
        return S_OK;
    }
    QLOG(0) << "m_pSwapChain->ResizeBuffers(2, " << width << ", " << height << ")";
    bufferWidth_ = width;
    bufferHeight_ = height;
    ++resizeCount_;
    QLOG(0) << "RenderDevice ResizeSwapChain DONE";
    return S_OK;
}

HRESULT RenderView::ResizeTarget(const ModeDesc& mode) {
    plat::win::resizeTarget(window_, static_cast<int>(mode.width), static_cast<int>(mode.height));
    return S_OK;
}

std::vector<ModeDesc> RenderView::enumDisplayModes() {
    std::lock_guard<std::mutex> lock(modesMutex);
    return outputModes();
}

void RenderView::setDisplayModes(const std::vector<ModeDesc>& modes) {
    std::lock_guard<std::mutex> lock(modesMutex);
    outputModes() = modes;
}

} // namespace QNL
