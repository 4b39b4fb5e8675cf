#include "game/app/FrameTime.h"

#include "game/app/Brackenmoor.h"
#include "game/world/GameTime.h"
#include "game/app/InitBase.h"
#include "game/app/WndFunc.h"

#include <engine/core/Log.h>
#include <engine/render/RenderView.h>

#include <algorithm>
#include <mutex>

namespace QNL {

namespace {

std::mutex originLock;
bool originTaken = false;
uint32_t firstCallTime = 0;

uint32_t firstCall() {
    std::lock_guard<std::mutex> lock(originLock);
    if (!originTaken) {
        firstCallTime = timeGetTime();
        originTaken = true;
    }
    return firstCallTime;
}

} // namespace

void resetFrameTimeOrigin() {
    std::lock_guard<std::mutex> lock(originLock);
    originTaken = false;
}

void frameTimeStep() {
    const uint32_t origin = firstCall();
    appTimeMs = timeGetTime() - origin;

    GameTime* clock = GameTime::getInstance();
    const uint32_t delta = appTimeMs - clock->realStamp;
    clock->frameTime = delta < 1000 ? delta : 0;
    clock->realStamp = appTimeMs;

    RECT client{};
    GetClientRect(mainWindow, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    if (width == 0 || height == 0) {
        if (!IsIconic(mainWindow) || viewWidth == 0 || viewHeight == 0)
            return;
        width = viewWidth;
        height = viewHeight;
    }

    // The pass that makes the view also fits the window it opened with: a stored size larger
    // than the desktop would otherwise stay until the size changed.
    const bool starting = !renderView;
    if (starting)
        initBase();
    // Nothing to resize without a view; the next pass tries the initialisation again.
    if (!renderView)
        return;
    const bool resized = width != viewWidth || height != viewHeight;
    if (!resized && !starting)
        return;

    if (!renderView->isFullscreen()) {
        RECT desktop{};
        RECT outer{};
        GetWindowRect(GetDesktopWindow(), &desktop);
        GetWindowRect(mainWindow, &outer);
        const int dw = desktop.right - desktop.left;
        const int dh = desktop.bottom - desktop.top;
        const int ww = outer.right - outer.left;
        const int wh = outer.bottom - outer.top;
        if ((ww > dw || wh > dh) && !isWindowMaximized()) {
            const int fitW = std::min(ww, dw);
            const int fitH = std::min(wh, dh);
            QLOG(0) << "[GRAPHIC CHANGE] window to bigger, resize from [" << ww << "x" << wh << "] to [" << fitW
                    << "x" << fitH << "]";
            SetWindowPos(mainWindow, HWND_NOTOPMOST, 0, 0, fitW, fitH, SWP_SHOWWINDOW);
            return;
        }
    }
    if (!resized)
        return;

    QLOG(0) << "[GRAPHIC CHANGE] change cache size from " << viewWidth << "x" << viewHeight << " to " << width << "x"
            << height;
    viewWidth = width;
    viewHeight = height;
    updateGraphicSettings();
}

} // namespace QNL
