// The SDL2 backend: mirrors the window model into an SDL window and feeds SDL's events back.
#include "win/SdlAdapter.h"

#include "base/Config.h"
#include "win/DisplayLoss.h"

#include "plat/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace plat::win::sdl {

namespace {

bool videoStarted = false;
bool inUse = false;
SDL_Window* sdlWindow = nullptr;
// Where the layer's own warps put the pointer, in window coordinates, until SDL reports the
// pointer there. X reports a warp as a motion like any other; that one moved no mouse, so it
// carries no relative movement (a program's SetCursorPos gives DirectInput no motion). SDL
// has the report of a warp by the next pump, so a pump forgets the warps made before it.
struct Warp {
    SDL_Point at;
    uint64_t pump; // pumps begun before the warp
};
std::vector<Warp> warpsPending;
uint64_t pumpsBegun = 0;
// SetCursorPos may come from any thread.
std::mutex warpsLock;

bool framedStyle(const Window& window) {
    return (window.style & (WS_CAPTION | WS_THICKFRAME)) != 0;
}

bool startVideo() {
    if (videoStarted)
        return true;
    // SIGINT and SIGTERM belong to the layer (CloseSignals.cpp). SDL's own handlers would make
    // them SDL_QUIT, the close button's path, where the game may stop to ask whether to quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Frames reach the window through the X server's own images, not through a GL renderer
    // of SDL's, whose context would take the thread from the device's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    endOnDisplayLoss();
    videoStarted = true;
    return true;
}

} // namespace

bool start() {
    const std::string mode = plat::base::config::get("BRK_WINDOW");
    inUse = false;
    if (mode == "headless")
        return false;
    if (!startVideo()) {
        if (mode == "sdl")
            std::fprintf(stderr, "window: SDL video did not start (%s); headless instead\n", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (mode != "sdl" && driver && (!std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen")))
        return false;
    inUse = true;
    return true;
}

bool active() {
    return inUse;
}

uint32_t windowId() {
    return sdlWindow ? SDL_GetWindowID(sdlWindow) : 0;
}

bool showFrame(const void* pixels, int width, int height, int pitch, bool bgra) {
    if (!inUse || !sdlWindow || !pixels || width <= 0 || height <= 0)
        return false;
    SDL_Surface* target = SDL_GetWindowSurface(sdlWindow);
    if (!target)
        return false;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32, pitch,
                                                            bgra ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGBA32);
    if (!frame)
        return false;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    const bool sameSize = frame->w == target->w && frame->h == target->h;
    const int blitted = sameSize ? SDL_BlitSurface(frame, nullptr, target, nullptr)
                                 : SDL_BlitScaled(frame, nullptr, target, nullptr);
    SDL_FreeSurface(frame);
    return blitted == 0 && SDL_UpdateWindowSurface(sdlWindow) == 0;
}

namespace {

bool x11Info(SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return inUse && sdlWindow && SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11;
}

} // namespace

std::string x11Display() {
    SDL_SysWMinfo info;
    if (x11Info(info))
        return XDisplayString(info.info.x11.display);
    // No window yet: the display SDL's video would open.
    const char* driver = inUse ? SDL_GetCurrentVideoDriver() : nullptr;
    const char* name = std::getenv("DISPLAY");
    return driver && !std::strcmp(driver, "x11") && name ? name : "";
}

unsigned long x11Window() {
    SDL_SysWMinfo info;
    return x11Info(info) ? info.info.x11.window : 0;
}

bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    rgba.clear();
    SDL_SysWMinfo info;
    if (!x11Info(info))
        return false;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes))
        return false;
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, attributes.width, attributes.height, AllPlanes,
                              ZPixmap);
    if (!image)
        return false;
    width = attributes.width;
    height = attributes.height;
    rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &rgba[(size_t(y) * width + x) * 4];
            out[0] = uint8_t((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = uint8_t((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = uint8_t((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            out[3] = 255;
        }
    XDestroyImage(image);
    return true;
}

bool createWindow(Window& window) {
    RECT client = clientRectOnScreen(window);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (!framedStyle(window))
        flags |= SDL_WINDOW_BORDERLESS;
    sdlWindow = SDL_CreateWindow(plat::base::wideToUtf8(window.title).c_str(), client.left, client.top,
                                 std::max(1, int(client.right - client.left)),
                                 std::max(1, int(client.bottom - client.top)), flags);
    if (!sdlWindow) {
        std::fprintf(stderr, "window: SDL_CreateWindow failed: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void destroyWindow() {
    if (sdlWindow)
        SDL_DestroyWindow(sdlWindow);
    sdlWindow = nullptr;
}

void applyGeometry(const Window& window) {
    if (!inUse || !sdlWindow || window.fullscreen)
        return;
    RECT client = clientRectOnScreen(window);
    SDL_SetWindowBordered(sdlWindow, framedStyle(window) ? SDL_TRUE : SDL_FALSE);
    if (window.show == ShowState::Normal) {
        SDL_SetWindowPosition(sdlWindow, client.left, client.top);
        if (client.right > client.left && client.bottom > client.top)
            SDL_SetWindowSize(sdlWindow, client.right - client.left, client.bottom - client.top);
    }
    if (window.visible)
        SDL_ShowWindow(sdlWindow);
    else
        SDL_HideWindow(sdlWindow);
}

void applyShow(const Window& window) {
    if (!inUse || !sdlWindow)
        return;
    if (!window.visible) {
        SDL_HideWindow(sdlWindow);
        return;
    }
    SDL_ShowWindow(sdlWindow);
    switch (window.show) {
    case ShowState::Minimised:
        SDL_MinimizeWindow(sdlWindow);
        break;
    case ShowState::Maximised:
        SDL_MaximizeWindow(sdlWindow);
        break;
    case ShowState::Normal:
        SDL_RestoreWindow(sdlWindow);
        applyGeometry(window);
        break;
    }
}

void applyFullscreen(const Window& window) {
    if (!inUse || !sdlWindow)
        return;
    if (window.fullscreen) {
        RECT full = outerRect(window);
        SDL_SetWindowSize(sdlWindow, full.right - full.left, full.bottom - full.top);
        SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(sdlWindow, 0);
        applyGeometry(window);
    }
}

void applyCursorVisible(bool visible) {
    if (inUse)
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void applyClip(const Window& window, const RECT* clip) {
    if (!inUse || !sdlWindow)
        return;
    if (!clip) {
        SDL_SetWindowMouseRect(sdlWindow, nullptr);
        return;
    }
    RECT client = clientRectOnScreen(window);
    SDL_Rect inside;
    inside.x = std::max(clip->left, client.left) - client.left;
    inside.y = std::max(clip->top, client.top) - client.top;
    inside.w = std::max(0, int(std::min(clip->right, client.right) - std::max(clip->left, client.left)));
    inside.h = std::max(0, int(std::min(clip->bottom, client.bottom) - std::max(clip->top, client.top)));
    SDL_SetWindowMouseRect(sdlWindow, &inside);
}

void warpCursor(int x, int y) {
    if (!inUse)
        return;
    int fromX = 0, fromY = 0;
    SDL_GetGlobalMouseState(&fromX, &fromY);
    SDL_WarpMouseGlobal(x, y);
    // A warp to where the pointer is reports nothing.
    if (sdlWindow && (fromX != x || fromY != y)) {
        int left = 0, top = 0;
        SDL_GetWindowPosition(sdlWindow, &left, &top);
        std::lock_guard<std::mutex> lock(warpsLock);
        warpsPending.push_back({{x - left, y - top}, pumpsBegun});
    }
}

bool desktopRect(RECT& rect) {
    SDL_Rect bounds;
    if (!inUse || SDL_GetDisplayBounds(0, &bounds) != 0)
        return false;
    rect = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    return true;
}

bool queryBorders(FrameMetrics& frame) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!sdlWindow || SDL_GetWindowBordersSize(sdlWindow, &top, &left, &bottom, &right) != 0 ||
        (top | left | bottom | right) == 0)
        return false;
    frame = {left, top, right, bottom};
    return true;
}

void setClipboardText(const std::string& utf8) {
    if (inUse)
        SDL_SetClipboardText(utf8.c_str());
}

bool clipboardText(std::string& utf8) {
    if (!inUse || !SDL_HasClipboardText())
        return false;
    char* text = SDL_GetClipboardText();
    if (!text)
        return false;
    utf8 = text;
    SDL_free(text);
    return true;
}

bool translateEvent(const SDL_Event& event, InputEvent& out) {
    using Kind = InputEvent::Kind;
    out = InputEvent{};
    out.timeNs = 0;
    switch (event.type) {
    case SDL_QUIT:
        out.kind = Kind::Close;
        return true;
    case SDL_WINDOWEVENT:
        if (!sdlWindow || event.window.windowID != SDL_GetWindowID(sdlWindow))
            return false;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.kind = Kind::Close;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.kind = Kind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.kind = Kind::FocusLost;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.kind = Kind::Resized;
            out.x = event.window.data1;
            out.y = event.window.data2;
            return true;
        case SDL_WINDOWEVENT_MOVED:
            out.kind = Kind::Moved;
            out.x = event.window.data1;
            out.y = event.window.data2;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            out.kind = Kind::Minimised;
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
            out.kind = Kind::Maximised;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            out.kind = Kind::Restored;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out.kind = Kind::Exposed;
            return true;
        default:
            return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.kind = Kind::Key;
        out.scancode = event.key.keysym.scancode;
        out.down = event.type == SDL_KEYDOWN;
        out.repeat = event.key.repeat != 0;
        return true;
    case SDL_TEXTINPUT:
        out.kind = Kind::Text;
        out.text = event.text.text;
        return true;
    case SDL_MOUSEMOTION: {
        out.kind = Kind::MouseMove;
        out.x = event.motion.x;
        out.y = event.motion.y;
        std::lock_guard<std::mutex> lock(warpsLock);
        const auto warp = std::find_if(warpsPending.begin(), warpsPending.end(), [&](const Warp& w) {
            return w.at.x == event.motion.x && w.at.y == event.motion.y;
        });
        if (warp != warpsPending.end()) {
            // The report of a warp (and of the earlier ones, which reported nothing here).
            warpsPending.erase(warpsPending.begin(), warp + 1);
            return true;
        }
        out.xrel = event.motion.xrel;
        out.yrel = event.motion.yrel;
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = Kind::MouseButton;
        out.button = event.button.button;
        out.down = event.type == SDL_MOUSEBUTTONDOWN;
        out.x = event.button.x;
        out.y = event.button.y;
        return true;
    case SDL_MOUSEWHEEL:
        out.kind = Kind::Wheel;
        out.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        return true;
    default:
        return false;
    }
}

void pump() {
    if (!inUse)
        return;
    uint64_t begun = 0;
    {
        std::lock_guard<std::mutex> lock(warpsLock);
        begun = ++pumpsBegun;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        InputEvent neutral;
        if (translateEvent(event, neutral))
            deliverInput(neutral);
    }
    // Warps made while the events were delivered are reported by the next pump.
    std::lock_guard<std::mutex> lock(warpsLock);
    warpsPending.erase(std::remove_if(warpsPending.begin(), warpsPending.end(),
                                      [begun](const Warp& w) { return w.pump < begun; }),
                       warpsPending.end());
}

} // namespace plat::win::sdl
