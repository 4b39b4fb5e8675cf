// Message queues, the pump, translation and dispatch.
#include "win/WindowModel.h"

#include "base/Clock.h"
#include "base/Config.h"
#include "win/CloseSignals.h"

#include <cstdio>
#include <ctime>

namespace plat::win {

namespace {

thread_local std::shared_ptr<MessageQueue> ownQueue;
// Key state as of the last key message taken from this thread's queue, by virtual key.
thread_local bool messageKeys[256];

POINT cursorPoint() {
    POINT point{};
    GetCursorPos(&point);
    return point;
}

// The boot clock runs on through a suspend, the monotonic clock does not.
int64_t sleepOffsetNs() {
    timespec boot, mono;
    clock_gettime(CLOCK_BOOTTIME, &boot);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    return (int64_t(boot.tv_sec) - int64_t(mono.tv_sec)) * 1000000000 + (boot.tv_nsec - mono.tv_nsec);
}

void checkPowerResume(Window& window) {
    static int64_t lastOffset = sleepOffsetNs();
    int64_t offset = sleepOffsetNs();
    if (offset - lastOffset > 2000000000)
        postTo(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    lastOffset = offset;
}

void pumpBackend() {
    Window* window = liveWindow();
    if (!window || window->thread != std::this_thread::get_id())
        return;
    sdl::pump();
    window = liveWindow();
    if (!window)
        return;
    // SIGINT, SIGTERM or SIGHUP: the close path from WM_CLOSE on (DestroyWindow, WM_DESTROY), once.
    if (const int signo = takeCloseSignal()) {
        if (plat::base::config::get("BRK_PLATFORM_VERBOSE") == "1")
            std::fprintf(stderr, "window: signal %d, closing the window\n", signo);
        postTo(*window, WM_CLOSE, 0, 0);
    }
    if (sizeMoveDue(*window, plat::base::clock::nowNanoseconds()))
        postTo(*window, WM_EXITSIZEMOVE, 0, 0);
    checkPowerResume(*window);
}

bool matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
    if (window && message.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

bool isKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

void push(MessageQueue& queue, const MSG& message, bool front) {
    std::lock_guard<std::mutex> lock(queue.lock);
    if (front)
        queue.messages.push_front(message);
    else
        queue.messages.push_back(message);
}

} // namespace

std::shared_ptr<MessageQueue> threadQueue() {
    if (!ownQueue)
        ownQueue = std::make_shared<MessageQueue>();
    return ownQueue;
}

void postTo(Window& window, UINT message, WPARAM wParam, LPARAM lParam, bool front) {
    MSG posted{
        &window,      message, wParam, lParam, static_cast<DWORD>(plat::base::clock::nowMilliseconds()),
        cursorPoint()};
    push(*window.queue, posted, front);
}

} // namespace plat::win

using namespace plat::win;

BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!handle) {
        push(*threadQueue(),
             MSG{nullptr, message, wParam, lParam, static_cast<DWORD>(plat::base::clock::nowMilliseconds()),
                 cursorPoint()},
             false);
        return TRUE;
    }
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop)
        return FALSE;
    postTo(*window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    PostMessageW(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!message)
        return FALSE;
    pumpBackend();
    MessageQueue& queue = *threadQueue();
    std::lock_guard<std::mutex> lock(queue.lock);
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (!matches(*it, window, filterMin, filterMax))
            continue;
        *message = *it;
        if (remove & PM_REMOVE) {
            queue.messages.erase(it);
            if (isKeyMessage(message->message))
                messageKeys[message->wParam & 0xFF] =
                    message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
        }
        return TRUE;
    }
    return FALSE;
}

short GetKeyState(int virtualKey) {
    return messageKeys[virtualKey & 0xFF] ? static_cast<short>(0x8000) : 0;
}

// Keys that give no text from the backend get their control character here.
BOOL TranslateMessage(const MSG* message) {
    if (!message || !isKeyMessage(message->message))
        return FALSE;
    if (message->message != WM_KEYDOWN || !message->hwnd)
        return TRUE;
    Window* window = windowFromHandle(message->hwnd);
    if (!window)
        return TRUE;
    const UINT vk = static_cast<UINT>(message->wParam);
    const bool ctrl = messageKeys[VK_CONTROL], alt = messageKeys[VK_MENU];
    WPARAM character = 0;
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z')
        character = vk - 'A' + 1;
    else if (!ctrl && vk == VK_RETURN)
        character = 13;
    else if (!ctrl && vk == VK_BACK)
        character = 8;
    else if (!ctrl && vk == VK_TAB)
        character = 9;
    else if (vk == VK_ESCAPE)
        character = 27;
    if (character)
        postTo(*window, WM_CHAR, character, message->lParam, true);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message || !message->hwnd)
        return 0;
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}
