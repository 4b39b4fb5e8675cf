// DXGI: the swap chain on a window-layer window (creation, back-buffer rules, full screen
// and ResizeTarget through the window model, presents), the output's modes, live objects.
#include <plat/d3d11.h>
#include <plat/testing/config.h>
#include <plat/testing/faults.h>
#include <plat/testing/gfx.h>
#include <plat/win.h>

#include "platform/tests/support/ComRef.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using Ref = testsupport::ComRef<T>;

struct Size {
    WPARAM kind;
    int width, height;
    bool operator==(const Size& other) const {
        return kind == other.kind && width == other.width && height == other.height;
    }
};
std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << "{" << size.kind << ", " << size.width << "x" << size.height << "}";
}

std::vector<Size> sizes;
std::vector<UINT> posted;

LRESULT sizeRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE)
        sizes.push_back({wParam, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam))});
    return DefWindowProcW(window, message, wParam, lParam);
}

class GfxSwapChain : public ::testing::Test {
protected:
    void SetUp() override {
        tg::clearJournal();
        tg::setLatency(1);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = sizeRecorder;
        windowClass.lpszClassName = L"GFXSWAPTEST";
        RegisterClassExW(&windowClass);
        // 320x240 client area inside the 8/31-pixel frame.
        window = CreateWindowExW(0, L"GFXSWAPTEST", L"", WS_OVERLAPPEDWINDOW, 10, 10, 336, 279, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    device.out(), nullptr, context.out()),
                  S_OK);
        ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, factory.outVoid()), S_OK);
        sizes.clear();
    }
    void TearDown() override {
        swapChain.reset();
        factory.reset();
        context.reset();
        device.reset();
        if (IsWindow(window))
            DestroyWindow(window);
        EXPECT_EQ(tg::liveObjects(), 0);
        plat::testing::clearFaults();
        plat::testing::resetConfig();
        tg::setModes({});
        tg::removeDevice(S_OK);
    }

    DXGI_SWAP_CHAIN_DESC describe(HWND output, BOOL windowed = TRUE) {
        DXGI_SWAP_CHAIN_DESC desc{};
        desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 2;
        desc.OutputWindow = output;
        desc.Windowed = windowed;
        desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
        return desc;
    }

    HWND window = nullptr;
    Ref<ID3D11Device> device;
    Ref<ID3D11DeviceContext> context;
    Ref<IDXGIFactory> factory;
    Ref<IDXGISwapChain> swapChain;
};

} // namespace

TEST_F(GfxSwapChain, CreationNeedsAWindowOfTheWindowLayer) {
    const HWND notWindows[] = {nullptr, GetDesktopWindow(), reinterpret_cast<HWND>(uintptr_t(0x1000))};
    for (HWND output : notWindows) {
        DXGI_SWAP_CHAIN_DESC desc = describe(output);
        swapChain.p = reinterpret_cast<IDXGISwapChain*>(uintptr_t(1)); // must be cleared
        EXPECT_EQ(factory->CreateSwapChain(device, &desc, &swapChain.p), DXGI_ERROR_INVALID_CALL);
        EXPECT_EQ(swapChain.p, nullptr);
    }
    tg::clearJournal();
    DXGI_SWAP_CHAIN_DESC desc = describe(window);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    DXGI_SWAP_CHAIN_DESC got{};
    ASSERT_EQ(swapChain->GetDesc(&got), S_OK);
    EXPECT_EQ(got.BufferDesc.Width, 320u); // size 0 takes the client area
    EXPECT_EQ(got.BufferDesc.Height, 240u);
    EXPECT_EQ(got.Windowed, TRUE);
    Ref<ID3D11Texture2D> buffer;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, buffer.outVoid()), S_OK);
    D3D11_TEXTURE2D_DESC texture{};
    buffer->GetDesc(&texture);
    EXPECT_EQ(texture.Width, 320u);
    EXPECT_EQ(texture.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(texture.BindFlags & D3D11_BIND_RENDER_TARGET);
    Ref<ID3D11Texture2D> second;
    EXPECT_EQ(swapChain->GetBuffer(1, IID_ID3D11Texture2D, second.outVoid()), DXGI_ERROR_INVALID_CALL);
    Ref<ID3D11Device> owner;
    ASSERT_EQ(swapChain->GetDevice(IID_ID3D11Device, owner.outVoid()), S_OK);
    EXPECT_EQ(owner.p, device.p);
    buffer.reset();
    swapChain.reset();
    // Once the window is gone, leaving full screen is a no-op; entering it is refused.
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    tg::clearJournal();
    DestroyWindow(window);
    EXPECT_EQ(swapChain->SetFullscreenState(FALSE, nullptr), S_OK);
    EXPECT_TRUE(tg::journal().empty());
    EXPECT_EQ(swapChain->SetFullscreenState(TRUE, nullptr), DXGI_ERROR_INVALID_CALL);
    swapChain.reset();
    // A destroyed window's handle is refused too.
    tg::clearJournal();
    EXPECT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), DXGI_ERROR_INVALID_CALL);
    tg::clearJournal();
}

TEST_F(GfxSwapChain, ResizeBuffersIsRefusedWhileTheBackBufferOrAViewOfItLives) {
    DXGI_SWAP_CHAIN_DESC desc = describe(window);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    Ref<ID3D11Texture2D> buffer;
    Ref<ID3D11RenderTargetView> view;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, buffer.outVoid()), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(buffer, nullptr, view.out()), S_OK);
    ID3D11RenderTargetView* targets[] = {view};
    context->OMSetRenderTargets(1, targets, nullptr);

    EXPECT_EQ(swapChain->ResizeBuffers(2, 640, 480, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    buffer.reset();
    EXPECT_EQ(swapChain->ResizeBuffers(2, 640, 480, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL); // the view
    view.reset();
    EXPECT_EQ(swapChain->ResizeBuffers(2, 640, 480, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL); // bound
    EXPECT_EQ(tg::journal().size(), 3u);
    context->OMSetRenderTargets(0, nullptr, nullptr);
    EXPECT_EQ(swapChain->ResizeBuffers(2, 640, 480, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, buffer.outVoid()), S_OK);
    D3D11_TEXTURE2D_DESC texture{};
    buffer->GetDesc(&texture);
    EXPECT_EQ(texture.Width, 640u);
    EXPECT_EQ(texture.Height, 480u);
    buffer.reset();
    // Zero keeps to the window's client area; UNKNOWN keeps the format.
    EXPECT_EQ(swapChain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    DXGI_SWAP_CHAIN_DESC got{};
    swapChain->GetDesc(&got);
    EXPECT_EQ(got.BufferDesc.Width, 320u);
    EXPECT_EQ(got.BufferDesc.Height, 240u);
    EXPECT_EQ(got.BufferCount, 2u);
    EXPECT_EQ(got.BufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    tg::clearJournal();
}

TEST_F(GfxSwapChain, FullScreenAndResizeTargetDriveTheWindowModel) {
    DXGI_SWAP_CHAIN_DESC desc = describe(window);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    BOOL fullscreen = TRUE;
    Ref<IDXGIOutput> output;
    ASSERT_EQ(swapChain->GetFullscreenState(&fullscreen, output.out()), S_OK);
    EXPECT_EQ(fullscreen, FALSE);
    EXPECT_EQ(output.p, nullptr);

    ASSERT_EQ(swapChain->SetFullscreenState(TRUE, nullptr), S_OK);
    EXPECT_EQ(sizes, (std::vector<Size>{{SIZE_RESTORED, 1920, 1080}})); // sent before the call returned
    ASSERT_EQ(swapChain->GetFullscreenState(&fullscreen, output.out()), S_OK);
    EXPECT_EQ(fullscreen, TRUE);
    EXPECT_NE(output.p, nullptr);
    DXGI_SWAP_CHAIN_DESC got{};
    swapChain->GetDesc(&got);
    EXPECT_EQ(got.Windowed, FALSE);
    EXPECT_TRUE(plat::win::fullscreenState(window));

    DXGI_MODE_DESC mode{1280, 720, {60, 1}, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED,
                        DXGI_MODE_SCALING_UNSPECIFIED};
    ASSERT_EQ(swapChain->ResizeTarget(&mode), S_OK);
    ASSERT_EQ(swapChain->SetFullscreenState(FALSE, nullptr), S_OK);
    mode.Width = 800;
    mode.Height = 600;
    ASSERT_EQ(swapChain->ResizeTarget(&mode), S_OK);
    EXPECT_EQ(sizes, (std::vector<Size>{{SIZE_RESTORED, 1920, 1080},
                                        {SIZE_RESTORED, 1280, 720},
                                        {SIZE_RESTORED, 320, 240},
                                        {SIZE_RESTORED, 800, 600}}));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(swapChain->ResizeTarget(nullptr), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(tg::journal().size(), 1u);
    tg::clearJournal();

    // Created full screen; released full screen: the window is put back, with a warning.
    swapChain.reset();
    sizes.clear();
    desc = describe(window, FALSE);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    EXPECT_TRUE(plat::win::fullscreenState(window));
    swapChain.reset();
    EXPECT_FALSE(plat::win::fullscreenState(window));
    EXPECT_EQ(sizes, (std::vector<Size>{{SIZE_RESTORED, 1920, 1080}, {SIZE_RESTORED, 800, 600}}));
    ASSERT_EQ(tg::journal().size(), 1u);
    EXPECT_NE(tg::journal()[0].find("full-screen"), std::string::npos);
    tg::clearJournal();
}

// A sync interval of n waits for the n-th blank at the chain's refresh rate after the last
// present, so the presents come no faster than the display would show them.
TEST_F(GfxSwapChain, PresentWithASyncIntervalWaitsForThatManyBlanksOfTheChainsRate) {
    using clock = std::chrono::steady_clock;
    DXGI_SWAP_CHAIN_DESC desc = describe(window);
    desc.BufferDesc.RefreshRate = DXGI_RATIONAL{25, 1};
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    ASSERT_EQ(swapChain->Present(0, 0), S_OK);
    const struct {
        UINT interval;
        int minimumMs;
    } cases[] = {{1, 40}, {1, 40}, {2, 80}};
    for (const auto& c : cases) {
        const auto before = clock::now();
        ASSERT_EQ(swapChain->Present(c.interval, 0), S_OK);
        EXPECT_GE(clock::now() - before, std::chrono::milliseconds(c.minimumMs - 2))
            << c.interval;
    }
}

TEST_F(GfxSwapChain, PresentCountsFramesReportsOcclusionAndHasAFaultPoint) {
    plat::testing::setConfig("BRK_AUTOQUIT_FRAMES", "3");
    DXGI_SWAP_CHAIN_DESC desc = describe(window);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    const long long before = tg::presentCount();
    EXPECT_EQ(swapChain->Present(1, 0), S_OK);
    EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_TEST), S_OK); // a test is no present
    EXPECT_EQ(tg::presentCount(), before + 1);
    plat::testing::failNext("IDXGISwapChain::Present", DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(swapChain->Present(1, 0), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(tg::presentCount(), before + 1);
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_TEST), DXGI_STATUS_OCCLUDED);
    EXPECT_EQ(swapChain->Present(1, 0), DXGI_STATUS_OCCLUDED);
    EXPECT_EQ(tg::presentCount(), before + 2);
    EXPECT_EQ(swapChain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
    tg::clearJournal();
    // The window's own present count runs the auto-quit: the third present posts the close.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        ;
    EXPECT_EQ(swapChain->Present(0, 0), DXGI_STATUS_OCCLUDED);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_SYSCOMMAND);
    EXPECT_EQ(message.wParam, SC_CLOSE);
}

TEST_F(GfxSwapChain, TheOutputListsItsModesAndDescribesTheDesktop) {
    Ref<IDXGIAdapter> adapter;
    Ref<IDXGIOutput> output, none;
    ASSERT_EQ(factory->EnumAdapters(0, adapter.out()), S_OK);
    ASSERT_EQ(adapter->EnumOutputs(0, output.out()), S_OK);
    EXPECT_EQ(adapter->EnumOutputs(1, none.out()), DXGI_ERROR_NOT_FOUND);
    DXGI_OUTPUT_DESC desc{};
    ASSERT_EQ(output->GetDesc(&desc), S_OK);
    EXPECT_EQ(std::wstring(desc.DeviceName), L"\\\\.\\DISPLAY1");
    EXPECT_EQ(desc.DesktopCoordinates.right, 1920);
    EXPECT_EQ(desc.DesktopCoordinates.bottom, 1080);

    UINT count = 0;
    ASSERT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, &count, nullptr), S_OK);
    ASSERT_EQ(count, 28u);
    std::vector<DXGI_MODE_DESC> modes(count);
    ASSERT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, &count, modes.data()), S_OK);
    EXPECT_EQ(modes[0].Width, 1024u);
    EXPECT_EQ(modes[0].Height, 768u);
    EXPECT_EQ(modes[0].RefreshRate.Numerator, 59940u);
    EXPECT_EQ(modes[0].RefreshRate.Denominator, 1000u);
    EXPECT_EQ(modes[1].RefreshRate.Numerator, 60u);
    EXPECT_EQ(modes[1].RefreshRate.Denominator, 1u);
    EXPECT_EQ(modes[27].Width, 3840u);
    EXPECT_EQ(modes[27].Height, 2160u);
    EXPECT_EQ(modes[27].Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    UINT few = 3;
    EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, &few, modes.data()), DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(few, 3u);
    ASSERT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R32_FLOAT, 0, &count, nullptr), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, nullptr, nullptr), DXGI_ERROR_INVALID_CALL);

    tg::setModes({{800, 600, {75, 1}, DXGI_FORMAT_UNKNOWN, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
                   DXGI_MODE_SCALING_UNSPECIFIED}});
    count = static_cast<UINT>(modes.size());
    ASSERT_EQ(output->GetDisplayModeList(DXGI_FORMAT_B8G8R8A8_UNORM, 0, &count, modes.data()), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(modes[0].Width, 800u);
    EXPECT_EQ(modes[0].RefreshRate.Numerator, 75u);
    EXPECT_EQ(modes[0].Format, DXGI_FORMAT_B8G8R8A8_UNORM);
}

TEST_F(GfxSwapChain, ReleasingEverythingLeavesNoLiveObject) {
    // The device, its context, its adapter and that adapter's factory, and our factory.
    const int atStart = tg::liveObjects();
    EXPECT_EQ(atStart, 5);
    DXGI_SWAP_CHAIN_DESC desc = describe(window);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    Ref<ID3D11Texture2D> buffer, depth;
    Ref<ID3D11RenderTargetView> target;
    Ref<ID3D11DepthStencilView> depthView;
    Ref<ID3D11ShaderResourceView> depthRead;
    Ref<ID3D11Query> query;
    Ref<IDXGIOutput> output;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, buffer.outVoid()), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(buffer, nullptr, target.out()), S_OK);
    D3D11_TEXTURE2D_DESC depthDesc{320, 240, 1, 1, DXGI_FORMAT_R24G8_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT,
                                   D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ASSERT_EQ(device->CreateTexture2D(&depthDesc, nullptr, depth.out()), S_OK);
    D3D11_DEPTH_STENCIL_VIEW_DESC dsv{DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {}};
    ASSERT_EQ(device->CreateDepthStencilView(depth, &dsv, depthView.out()), S_OK);
    D3D11_SHADER_RESOURCE_VIEW_DESC srv{DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURE2D, {}};
    srv.Texture2D = {0, 1};
    ASSERT_EQ(device->CreateShaderResourceView(depth, &srv, depthRead.out()), S_OK);
    D3D11_QUERY_DESC queryDesc{D3D11_QUERY_EVENT, 0};
    ASSERT_EQ(device->CreateQuery(&queryDesc, query.out()), S_OK);
    ASSERT_EQ(swapChain->GetContainingOutput(output.out()), S_OK);
    ID3D11RenderTargetView* targets[] = {target};
    context->OMSetRenderTargets(1, targets, depthView);
    ID3D11ShaderResourceView* reads[] = {depthRead};
    context->VSSetShaderResources(0, 1, reads); // refused: bound for output (a warning)
    EXPECT_EQ(tg::liveObjects("IDXGISwapChain"), 1);
    EXPECT_EQ(tg::liveObjects("ID3D11Texture2D"), 2);
    EXPECT_EQ(tg::liveObjects("IDXGIAdapter"), 1); // the output shares the device's
    EXPECT_EQ(tg::liveObjects("IDXGIOutput"), 1);
    EXPECT_GT(tg::liveObjects(), atStart);
    output.reset();
    query.reset();
    depthRead.reset();
    depthView.reset();
    depth.reset();
    target.reset();
    buffer.reset();
    context->ClearState();
    swapChain.reset();
    EXPECT_EQ(tg::liveObjects(), atStart);
    context.reset();
    device.reset();
    factory.reset();
    EXPECT_EQ(tg::liveObjects(), 0);
    EXPECT_EQ(tg::journal().size(), 1u); // only the refused binding, no leak report
    tg::clearJournal();
}

TEST_F(GfxSwapChain, ARemovedDeviceFailsPresentMapAndQueriesWithItsReason) {
    DXGI_SWAP_CHAIN_DESC desc = describe(window);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    D3D11_BUFFER_DESC bufferDesc{16, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    Ref<ID3D11Buffer> buffer;
    Ref<ID3D11Query> query;
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, buffer.out()), S_OK);
    D3D11_QUERY_DESC queryDesc{D3D11_QUERY_EVENT, 0};
    ASSERT_EQ(device->CreateQuery(&queryDesc, query.out()), S_OK);
    context->End(query);
    EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);

    tg::removeDevice(DXGI_ERROR_DEVICE_HUNG);
    EXPECT_EQ(device->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_HUNG);
    EXPECT_EQ(swapChain->Present(0, 0), DXGI_ERROR_DEVICE_REMOVED);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), DXGI_ERROR_DEVICE_REMOVED);
    BOOL done = FALSE;
    EXPECT_EQ(context->GetData(query, &done, sizeof done, 0), DXGI_ERROR_DEVICE_REMOVED);

    tg::removeDevice(S_OK);
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    EXPECT_EQ(context->GetData(query, &done, sizeof done, 0), S_OK);
    EXPECT_TRUE(tg::journal().empty());
}
