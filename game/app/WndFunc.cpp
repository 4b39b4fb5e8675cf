#include "game/app/WndFunc.h"

#include "game/config/GameConfig.h"
#include "game/frame/GameFlow.h"
#include "game/world/GameTime.h"
#include "game/input/GameInput.h"
#include "game/render/RenderTargets.h"
#include "game/app/UserSettings.h"
#include "game/ui/WindowManager.h"

#include <engine/gui/GUIManager.h>
#include <engine/core/Guarded.h>
#include <engine/gui/InputManager.h>
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderView.h>

#include <CEGUI/GUIContext.h>
#include <CEGUI/Window.h>

#include <plat/crash.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace QNL {

HWND& mainWindow = mainWindowHandle;
HINSTANCE appInstance = nullptr;
int& viewWidth = windowClientWidth;
int& viewHeight = windowClientHeight;

namespace {

constexpr UINT titleResource = 103;
constexpr UINT classNameResource = 109;
constexpr UINT iconResource = 107;

// The outer size of a window with no usable stored placement.
constexpr int defaultWidth = 1280;
constexpr int defaultHeight = 720;

wchar_t windowTitle[100] = {};
wchar_t windowClassName[100] = {};

void shutdownStart() {
    QLOG(0) << "Deinit input";
    InputManager::getInstance()->deinit();
    exitRequested = true;
    QLOG(0) << "EXIT >> "
            << "WM_DESTROY[PostQuitMessage]";
    PostQuitMessage(0);
}

void clearInputState() {
    InputManager* input = InputManager::getInstance();
    std::memset(input->mouseButtons, 0, sizeof input->mouseButtons);
    std::memset(input->keyState, 0, sizeof input->keyState);
    std::memset(input->prevKeyState, 0, sizeof input->prevKeyState);
}

void deactivate() {
    ClipCursor(nullptr);
    if (!renderView || !renderView->isFullscreen()) {
        return;
    }
    QLOG(0) << "Window minimized";
    ShowWindow(mainWindow, SW_SHOWMINNOACTIVE);
    ChangeDisplaySettingsW(nullptr, 0);
}

void activate() {
    if (getGameState() == 2) {
        funcMouseMove(0, 0);
    }
    clipMouse();
}

void characterMessage(WPARAM wParam) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    if (!gui->getRootWindow()) {
        return;
    }
    const WORD code = LOWORD(wParam);
    if (code == 3) {
        guardedStep(QNL_HERE, "WM_CHAR(InjectCopy)", [&] {
            if (GUI::Manager::getInstance()->getRenderer()) {
                GUI::Manager::getInstance()->getGuiContext()->injectCopyRequest();
            }
        });
    } else if (code == 22) {
        try {
            GUI::Manager::getInstance()->injectPasteRequest();
        } catch (...) {
            // The context names what was on the clipboard and where it went.
            const std::exception_ptr failure = std::current_exception();
            const std::string context = "WM_CHAR(InjectPaste): " + getClipboardText() +
                                        ", active child: " + describeActiveGuiWindow();
            guardedStep(QNL_HERE, context, [&] { std::rethrow_exception(failure); });
        }
    } else if (code == 24) {
        guardedStep(QNL_HERE, "WM_CHAR(InjectCut)", [] { GUI::Manager::getInstance()->injectCutRequest(); });
    }
    guardedStep(QNL_HERE, "WM_CHAR: ", [&] {
        if (GUI::Manager::getInstance()->getRenderer()) {
            GUI::Manager::getInstance()->getGuiContext()->injectChar(
                static_cast<CEGUI::String::value_type>(wParam));
        }
    });
}

HWND createWindowAt(HINSTANCE instance, int left, int top, int width, int height) {
    return CreateWindowExW(0, windowClassName, windowTitle, WS_OVERLAPPEDWINDOW, left, top, width, height,
                           nullptr, nullptr, instance, nullptr);
}

} // namespace

ATOM registerWindowClass(HINSTANCE instance) {
    LoadStringW(instance, titleResource, windowTitle, 100);
    LoadStringW(instance, classNameResource, windowClassName, 100);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = wndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(iconResource));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = windowClassName;
    windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(iconResource));
    return RegisterClassExW(&windowClass);
}

ATOM registerMainWindowClass(HINSTANCE instance) {
    return registerWindowClass(instance);
}

int createMainWindow(HINSTANCE instance, int showCommand) {
    appInstance = instance;
    int left = UserSettings::getValue("WinLeft", 0);
    int top = UserSettings::getValue("WinTop", 0);
    int width = UserSettings::getValue("WinWidth", defaultWidth);
    int height = UserSettings::getValue("WinHeight", defaultHeight);
    // A stored edge so far out that the far edge passes the largest coordinate is no
    // placement a window can have: it opens at the default place as an empty size does.
    const bool representable = int64_t{left} + width <= INT32_MAX && int64_t{top} + height <= INT32_MAX;
    if (width <= 0 || height <= 0 || !representable) {
        left = 0;
        top = 0;
        width = defaultWidth;
        height = defaultHeight;
    }
    mainWindow = createWindowAt(instance, left, top, width, height);
    // A stored size the system cannot give (larger than any window it makes) must not end
    // every start: the window opens at the default place instead.
    if (!mainWindow && (left != 0 || top != 0 || width != defaultWidth || height != defaultHeight)) {
        QLOG(2) << "main window cannot open at [" << left << ", " << top << "] with [" << width << "x" << height
                << "], trying the default place";
        mainWindow = createWindowAt(instance, 0, 0, defaultWidth, defaultHeight);
    }
    if (!mainWindow) {
        return 0;
    }
    ShowWindow(mainWindow, showCommand);
    // On this platform the hot keys reach the window while it has the keyboard.
    RegisterHotKey(mainWindow, 1, MOD_SHIFT, VK_DELETE);
    RegisterHotKey(mainWindow, 2, MOD_SHIFT, VK_INSERT);
    return 1;
}

bool isFullscreenEnabled() {
    return UserSettings::getBool("FullscreenEnabled", false);
}

void saveWindowSettings() {
    if (IsIconic(mainWindow)) {
        return;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(mainWindow, &placement);
    if (placement.showCmd == SW_SHOWMAXIMIZED) {
        return;
    }
    RECT rect{};
    GetWindowRect(mainWindow, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    UserSettings::setValue("WinLeft", static_cast<int>(rect.left));
    UserSettings::setValue("WinTop", static_cast<int>(rect.top));
    UserSettings::setValue("WinWidth", width);
    UserSettings::setValue("WinHeight", height);
}

void clipMouse() {
    guardedStep(QNL_HERE, "clipMouse", [] {
        if (!renderView) {
            return;
        }
        if (renderView->isFullscreen()) {
            RECT rect{};
            GetWindowRect(mainWindow, &rect);
            ClipCursor(&rect);
        }
    });
}

bool isMouseOverWindow() {
    bool over = false;
    guardedStep(QNL_HERE, "isMouseOverWindow", [&] {
        if (IsIconic(mainWindow)) {
            return;
        }
        POINT point{};
        GetCursorPos(&point);
        ScreenToClient(mainWindow, &point);
        RECT client{};
        GetClientRect(mainWindow, &client);
        over = PtInRect(&client, point) != FALSE;
    });
    return over;
}

bool isWindowMaximized() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(mainWindow, &placement);
    return placement.showCmd == SW_SHOWMAXIMIZED;
}

uint32_t getAppMemUsage() {
    uint32_t megabytes = 0;
    guardedStep(QNL_HERE, "getAppMemUsage", [&] {
        // The working set is the resident set ("VmRSS", in kB). Read without the C library's
        // streams: the crash report asks too, and the faulting thread may hold their lock.
        char status[8192];
        plat::crash::ReportFile::read("/proc/self/status", status, sizeof status);
        if (const char* field = std::strstr(status, "\nVmRSS:")) {
            const uint64_t kilobytes = std::strtoull(field + 7, nullptr, 10);
            megabytes = static_cast<uint32_t>((kilobytes * 1024) >> 20);
        }
    });
    return megabytes;
}

unsigned int toGuiScanCode(WPARAM wParam, LPARAM lParam) {
    const uintptr_t flags = static_cast<uintptr_t>(lParam);
    if (flags & 0x0F000000u) {
        return (MapVirtualKeyW(static_cast<UINT>(wParam), MAPVK_VK_TO_VSC) | 0x80u) & 0xFFu;
    }
    return static_cast<unsigned int>((flags >> 16) & 0xFFu);
}

std::string describeActiveGuiWindow() {
    GUI::Manager* gui = GUI::Manager::getInstance();
    if (!gui->getGuiContext()) {
        return "";
    }
    CEGUI::Window* root = gui->getRootWindow();
    if (!root) {
        return "";
    }
    CEGUI::Window* active = root->getActiveChild();
    if (!active) {
        return "";
    }
    return std::string("type: ") + active->getType().c_str() + ", name: " + active->getName().c_str();
}

std::string getClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) {
        return text;
    }
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

LRESULT wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        guardedStep(QNL_HERE, "WM_DESTROY", [] { shutdownStart(); });
        break;
    case WM_SIZE:
        guardedStep(QNL_HERE, "WM_SIZE", [&] {
            QLOG(0) << "window resized to [" << LOWORD(static_cast<uintptr_t>(lParam)) << "x"
                    << HIWORD(static_cast<uintptr_t>(lParam)) << "]";
            if (wParam == SIZE_RESTORED) {
                updateFullscreenMode();
            }
        });
        break;
    case WM_SETFOCUS:
        SetCursor(nullptr);
        break;
    case WM_KILLFOCUS:
        guardedStep(QNL_HERE, "WM_KILLFOCUS", [] {
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            clearInputState();
        });
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        break;
    }
    case WM_ERASEBKGND:
        return 0;
    case WM_ACTIVATEAPP: {
        const WORD state = LOWORD(wParam);
        if (state == 0) {
            guardedStep(QNL_HERE, "WM_ACTIVATEAPP", [] { deactivate(); });
        } else if (state == 1 || state == 2) {
            guardedStep(QNL_HERE, "WM_ACTIVATEAPP", [] { activate(); });
        }
        break;
    }
    case WM_SETCURSOR:
        if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT) {
            if (GetFocus() == mainWindow) {
                SetCursor(nullptr);
            }
            return 1;
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        const bool down = message == WM_KEYDOWN;
        guardedStep(QNL_HERE, down ? "WM_KEYDOWN" : "WM_KEYUP", [&] {
            GUI::Manager* gui = GUI::Manager::getInstance();
            if (gui->getRootWindow()) {
                gui->injectKey(down, toGuiScanCode(wParam, lParam));
            }
        });
        break;
    }
    case WM_CHAR:
        guardedStep(QNL_HERE, "WM_CHAR", [&] { characterMessage(wParam); });
        break;
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE) {
            bool asked = false;
            guardedStep(QNL_HERE, "WM_SYSCOMMAND SC_CLOSE", [&] {
                if (getGameState() == 2 && WindowManager::getInstance()->confirmQuit()) {
                    asked = true;
                    return;
                }
                QLOG(0) << "EXIT >> WM_SYSCOMMAND";
            });
            if (asked) {
                return 0;
            }
        }
        break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMECRITICAL || wParam == PBT_APMRESUMESUSPEND ||
            wParam == PBT_APMRESUMEAUTOMATIC) {
            GameTime::getInstance()->resetFrameStamp();
        }
        break;
    case WM_EXITSIZEMOVE:
        guardedStep(QNL_HERE, "WM_EXITSIZEMOVE", [] {
            clipMouse();
            saveWindowSettings();
        });
        break;
    case WM_HOTKEY:
        guardedStep(QNL_HERE, "WM_HOTKEY", [&] {
            if (wParam == 1) {
                GUI::Manager::getInstance()->injectCutRequest();
            } else if (wParam == 2) {
                GUI::Manager::getInstance()->injectPasteRequest();
            }
        });
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void updateFullscreenMode() {
    guardedStep(QNL_HERE, "updateFullscreenMode", [] {
        if (!renderView) {
            return;
        }
        const bool wanted = isFullscreenEnabled();
        if (wanted != renderView->isFullscreen()) {
            QLOG(0) << "[GRAPHIC CHANGE] fullscreen mode change: " << (wanted ? "enabled" : "disabled");
            guardedStep(QNL_HERE, "updateFullscreenMode(setFullScreen)",
                        [&] { renderView->setFullscreen(wanted); });
        }
        SetWindowLongW(mainWindow, GWL_STYLE, static_cast<LONG>(wanted ? WS_POPUP : WS_OVERLAPPEDWINDOW));
        SetWindowLongW(mainWindow, GWL_EXSTYLE,
                       static_cast<LONG>(wanted ? WS_EX_APPWINDOW : WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));
        RECT rect{};
        GetWindowRect(mainWindow, &rect);
        SetWindowPos(mainWindow, wanted ? HWND_TOP : HWND_NOTOPMOST, rect.left, rect.top,
                     rect.right - rect.left, rect.bottom - rect.top, SWP_SHOWWINDOW);
    });
}

void updateGraphicSettings() {
    guardedStep(QNL_HERE, "updateGraphicSettings", [] {
        if (!renderView) {
            return;
        }
        QLOG(0) << "[GRAPHIC CHANGE] view resize to " << viewWidth << "x" << viewHeight;
        guardedStep(QNL_HERE, "updateGraphicSettings(resize)",
                    [] { renderView->ResizeSwapChain(); });
        guardedStep(QNL_HERE, "updateGraphicSettings(createGBuffers)", [] { createRenderTargets(); });
        if (GUI::Manager::getInstance()->getRenderer()) {
            guardedStep(QNL_HERE, "updateGraphicSettings(GUI resize)",
                        [] { GUI::Manager::getInstance()->resize(viewWidth, viewHeight); });
            guardedStep(QNL_HERE, "updateGraphicSettings(WindowManager onResize)",
                        [] { WindowManager::getInstance()->onResize(); });
        }
        guardedStep(QNL_HERE, "updateGraphicSettings(saveWindowSettings)", [] { saveWindowSettings(); });
        guardedStep(QNL_HERE, "updateGraphicSettings(clipMouse)", [] { clipMouse(); });
    });
}

void loadGraphicSettings() {
    guardedStep(QNL_HERE, "loadGraphicSettings", [] {
        updateFullscreenMode();
        if (isFullscreenEnabled()) {
            const std::string key = getSavedResolutionText(false);
            DXGI_MODE_DESC* modes = nullptr;
            const int count = Graphics::enumDisplayModes(renderView->getSwapChainDesc().BufferDesc.Format, &modes);
            for (int i = 0; i < count; ++i) {
                if (modes[i].Width < 1280) {
                    continue;
                }
                DisplayMode display;
                display.width = modes[i].Width;
                display.height = modes[i].Height;
                display.refreshNumerator = modes[i].RefreshRate.Numerator;
                display.refreshDenominator = modes[i].RefreshRate.Denominator;
                if (formatResolutionKey(display) == key) {
                    renderView->swapChain()->ResizeTarget(&modes[i]);
                    break;
                }
            }
            delete[] modes;
        }
        updateGraphicSettings();
    });
}

} // namespace QNL
