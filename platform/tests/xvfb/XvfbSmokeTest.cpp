// A real SDL window on an X server (Xvfb in CI): client size, the clipboard through the X
// selection, full screen on and off, the close path, and the mouse's motion beside the
// program's own cursor moves. Skipped without a display.
#include <plat/d3d11.h>
#include <plat/dinput.h>
#include <plat/testing/config.h>
#include <plat/testing/gfx.h>
#include <plat/win.h>

#include "platform/win/WindowModel.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// SDL's X11 video keeps a D-Bus connection whose buffer LeakSanitizer reports at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> seen;

LRESULT proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back({message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

class Xvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        plat::testing::setConfig("BRK_WINDOW", "sdl");
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = proc;
        windowClass.lpszClassName = L"XVFBTEST";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"XVFBTEST", L"Xvfb smoke", WS_OVERLAPPEDWINDOW, 40, 30, 656, 519,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_STREQ(plat::win::windowBackend(), "sdl");
        ShowWindow(window, SW_SHOWDEFAULT);
        pump();
    }
    void TearDown() override {
        if (window && IsWindow(window))
            DestroyWindow(window);
        pump();
        plat::testing::resetConfig();
    }
    void pump() {
        MSG message;
        // Let the X server answer: a few bounded rounds, no sleeping for correctness.
        for (int round = 0; round < 20; ++round) {
            SDL_PumpEvents();
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            SDL_Delay(5);
        }
    }
    HWND window = nullptr;
};

SDL_Window* sdlWindow() {
    return SDL_GetWindowFromID(plat::win::sdl::windowId());
}

TEST_F(Xvfb, ClientSizeIsTheSdlWindowSize) {
    RECT client;
    GetClientRect(window, &client);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow(), &w, &h);
    EXPECT_EQ(client.right, w);
    EXPECT_EQ(client.bottom, h);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_GE(outer.right - outer.left, client.right);
}

TEST_F(Xvfb, ClipboardRoundTripsThroughTheXSelection) {
    const std::wstring text = L"xvfb clipboard \u00e9\u4e2d";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();

    char* fromX = SDL_GetClipboardText();
    ASSERT_NE(fromX, nullptr);
    EXPECT_STREQ(fromX, "xvfb clipboard \xC3\xA9\xE4\xB8\xAD");
    SDL_free(fromX);

    ASSERT_EQ(SDL_SetClipboardText("from the selection"), 0);
    ASSERT_TRUE(OpenClipboard(window));
    HANDLE narrow = GetClipboardData(CF_TEXT);
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(narrow)), "from the selection");
    GlobalUnlock(narrow);
    CloseClipboard();
}

TEST_F(Xvfb, FullScreenOnAndOffGivesSize) {
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    RECT before;
    GetClientRect(window, &before);
    seen.clear();
    plat::win::setFullscreenState(window, true);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, UINT(WM_SIZE));
    EXPECT_EQ(LOWORD(seen.back().lParam), display.w);
    EXPECT_EQ(HIWORD(seen.back().lParam), display.h);
    pump();
    seen.clear();
    plat::win::setFullscreenState(window, false);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, UINT(WM_SIZE));
    EXPECT_EQ(LOWORD(seen.back().lParam), before.right);
    EXPECT_EQ(HIWORD(seen.back().lParam), before.bottom);
}

TEST_F(Xvfb, CloseRequestEndsInDestroy) {
    seen.clear();
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = plat::win::sdl::windowId();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    pump();
    std::vector<UINT> messages;
    for (const Seen& s : seen)
        if (s.message == WM_SYSCOMMAND || s.message == WM_CLOSE || s.message == WM_DESTROY)
            messages.push_back(s.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
}

// The mouse as the game reads it, while the program puts the cursor back to the window's
// centre as the first-person view does every frame. The X server reports each of the
// program's moves as a motion; none of them is a movement of the mouse.
TEST_F(Xvfb, TheProgramsCursorMovesAreNoMouseMotion) {
    IDirectInput8W* input = nullptr;
    ASSERT_EQ(
        DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8W, reinterpret_cast<void**>(&input), nullptr),
        DI_OK);
    IDirectInputDevice8W* mouse = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
    ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
    ASSERT_EQ(mouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    RECT client;
    GetClientRect(window, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(window, &centre);
    // The motion since the last read.
    auto motion = [&] {
        pump();
        DIMOUSESTATE state{};
        EXPECT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
        return std::vector<LONG>{state.lX, state.lY};
    };
    // The player's hand: the pointer moved by someone else than the program.
    auto handMoves = [&](int dx, int dy) { SDL_WarpMouseGlobal(centre.x + dx, centre.y + dy); };

    SetCursorPos(centre.x + 60, centre.y - 40);
    EXPECT_EQ(motion(), (std::vector<LONG>{0, 0})) << "a move from elsewhere into the window";
    SetCursorPos(centre.x, centre.y);
    EXPECT_EQ(motion(), (std::vector<LONG>{0, 0}));
    handMoves(0, 25);
    EXPECT_EQ(motion(), (std::vector<LONG>{0, 25}));
    SetCursorPos(centre.x, centre.y);
    EXPECT_EQ(motion(), (std::vector<LONG>{0, 0})) << "the cursor put back undid the player's move";
    handMoves(-30, 0);
    SetCursorPos(centre.x, centre.y);
    EXPECT_EQ(motion(), (std::vector<LONG>{-30, 0})) << "a move and the cursor put back in one pump";
    SetCursorPos(centre.x + 10, centre.y + 10);
    SetCursorPos(centre.x, centre.y);
    EXPECT_EQ(motion(), (std::vector<LONG>{0, 0})) << "two moves of the program in one pump";
    // Where the program's moves once went, the player's hand is a motion again.
    handMoves(10, 10);
    EXPECT_EQ(motion(), (std::vector<LONG>{10, 10}));
    SetCursorPos(centre.x + 10, centre.y + 10);
    EXPECT_EQ(motion(), (std::vector<LONG>{0, 0})) << "a move to where the pointer is";
    handMoves(0, 0);
    EXPECT_EQ(motion(), (std::vector<LONG>{-10, -10}));
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(std::vector<LONG>({at.x, at.y}), (std::vector<LONG>{centre.x, centre.y}));
    mouse->Release();
    input->Release();
}

} // namespace

// Frames reach the window through the device's own window surface, or with BRK_PRESENT=cpu
// through a copy in main memory; both show the frame scaled, top row first.
class XvfbPresent : public Xvfb, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Paths, XvfbPresent, ::testing::Values("gl", "cpu"));

TEST_P(XvfbPresent, FramesAreShownInTheWindowTopRowFirst) {
    if (::testing::Test::IsSkipped())
        return;
    plat::testing::setConfig("BRK_PRESENT", GetParam());
    plat::testing::gfx::clearJournal();
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                &device, nullptr, &context),
              S_OK);
    EXPECT_EQ(plat::testing::gfx::drawsIntoWindows(device), std::string(GetParam()) == "gl");
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc = {64, 48, {60, 1}, DXGI_FORMAT_R8G8B8A8_UNORM, {}, {}};
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    IDXGISwapChain* swapChain = nullptr;
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    ID3D11Texture2D* backBuffer = nullptr;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer)), S_OK);

    // Top half red, bottom half blue.
    std::vector<uint8_t> red(64 * 24 * 4), blue(64 * 24 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        const uint8_t r[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 255};
        std::memcpy(&red[i], r, 4);
        std::memcpy(&blue[i], b, 4);
    }
    const D3D11_BOX top{0, 0, 0, 64, 24, 1}, bottom{0, 24, 0, 64, 48, 1};
    std::vector<uint8_t> shown;
    int width = 0, height = 0;
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &shown[(size_t(y) * width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> redPixel{255, 0, 0}, bluePixel{0, 0, 255};
    // The second frame is upside down and shown after the window has shrunk.
    for (int frame = 0; frame < 2; ++frame) {
        if (frame == 1) {
            SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
            pump();
        }
        context->UpdateSubresource(backBuffer, 0, &top, (frame ? blue : red).data(), 64 * 4, 0);
        context->UpdateSubresource(backBuffer, 0, &bottom, (frame ? red : blue).data(), 64 * 4, 0);
        ASSERT_EQ(swapChain->Present(0, 0), S_OK);
        const std::vector<int>& up = frame ? bluePixel : redPixel;
        const std::vector<int>& down = frame ? redPixel : bluePixel;

        RECT client;
        GetClientRect(window, &client);
        // The window's X server may draw another client's request later: look until it has.
        for (int attempt = 0; attempt < 100; ++attempt) {
            ASSERT_TRUE(plat::win::sdl::readFrame(shown, width, height));
            if (width == client.right && height == client.bottom && pixel(width / 2, height / 8) == up)
                break;
            SDL_Delay(20);
        }
        ASSERT_EQ(width, client.right);
        ASSERT_EQ(height, client.bottom);
        // The 64x48 frame is scaled to the whole client area.
        EXPECT_EQ(pixel(width / 2, height / 8), up) << "frame " << frame;
        EXPECT_EQ(pixel(width / 2, height * 7 / 8), down) << "frame " << frame;
        EXPECT_EQ(pixel(width - 1, 0), up) << "frame " << frame;
        EXPECT_EQ(pixel(0, height - 1), down) << "frame " << frame;
    }
    EXPECT_EQ(plat::testing::gfx::journal(), std::vector<std::string>{});

    // A window that goes before its swap chain takes the window surface's X window with it.
    DestroyWindow(window);
    pump();
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    backBuffer->Release();
    swapChain->Release();
    factory->Release();
    context->Release();
    device->Release();
}
