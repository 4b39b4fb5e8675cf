// The cursor: shape (shown or hidden), position, clip rectangle.
#include "win/WindowModel.h"

#include <algorithm>

namespace plat::win {

namespace {

std::mutex cursorLock;
POINT position{0, 0};
bool clipped = false;
RECT clip{};
HCURSOR current = nullptr;
bool visible = true;

Cursor* systemCursor(uintptr_t id) {
    static std::map<uintptr_t, Cursor*> cursors;
    Cursor*& cursor = cursors[id];
    if (!cursor)
        cursor = new Cursor{static_cast<int>(id)};
    return cursor;
}

// Windows keeps the cursor inside [left, right) x [top, bottom).
POINT clamped(POINT point) {
    if (!clipped)
        return point;
    point.x = std::clamp(point.x, clip.left, std::max(clip.left, clip.right - 1));
    point.y = std::clamp(point.y, clip.top, std::max(clip.top, clip.bottom - 1));
    return point;
}

} // namespace

void setCursorFromClient(Window& window, int clientX, int clientY) {
    RECT client = clientRectOnScreen(window);
    std::lock_guard<std::mutex> lock(cursorLock);
    position = clamped({client.left + clientX, client.top + clientY});
}

bool cursorVisible() {
    std::lock_guard<std::mutex> lock(cursorLock);
    return visible;
}

} // namespace plat::win

using namespace plat::win;

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (instance || id >= 0x10000) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(cursorLock);
    return systemCursor(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous;
    bool show;
    {
        std::lock_guard<std::mutex> lock(cursorLock);
        previous = current;
        current = cursor;
        show = cursor != nullptr;
        if (show == visible)
            return previous;
        visible = show;
    }
    sdl::applyCursorVisible(show);
    return previous;
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    std::lock_guard<std::mutex> lock(cursorLock);
    *point = position;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    POINT moved;
    {
        std::lock_guard<std::mutex> lock(cursorLock);
        position = clamped({x, y});
        moved = position;
    }
    sdl::warpCursor(moved.x, moved.y);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    {
        std::lock_guard<std::mutex> lock(cursorLock);
        clipped = rect != nullptr;
        if (rect) {
            clip = {std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                    std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
            position = clamped(position);
        }
    }
    if (Window* window = liveWindow())
        sdl::applyClip(*window, rect ? &clip : nullptr);
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect)
        return FALSE;
    std::lock_guard<std::mutex> lock(cursorLock);
    *rect = clipped ? clip : desktopRect();
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
    Window* window = windowFromHandle(handle);
    if (!window || !point)
        return FALSE;
    RECT client = clientRectOnScreen(*window);
    point->x -= client.left;
    point->y -= client.top;
    return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
    Window* window = windowFromHandle(handle);
    if (!window || !point)
        return FALSE;
    RECT client = clientRectOnScreen(*window);
    point->x += client.left;
    point->y += client.top;
    return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID value, UINT) {
    if (action == SPI_GETWHEELSCROLLLINES && value) {
        *static_cast<UINT*>(value) = 3;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
