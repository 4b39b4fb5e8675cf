// DXGI: the factory, the adapter and its output, display modes and the swap chain, plus the
// COM basics (GUID, IUnknown) that the Direct3D surface shares.
//
// One adapter, "Brackenmoor Headless Adapter" with 2 GiB of dedicated memory, has one output
// "\\.\DISPLAY1". The output's modes are a fixed list from 1024x768 to 3840x2160, each at
// 59940/1000 and 60/1 Hz (tests may replace it, plat/testing/gfx.h).
//
// The swap chain needs a window of the window layer (DXGI_ERROR_INVALID_CALL otherwise); once
// that window is gone, leaving full screen succeeds and entering it fails. Its
// buffer 0 is an ordinary texture. Present counts frames, moves the device latency on (see
// plat/d3d11.h) and counts the window's presents (BRK_AUTOQUIT_FRAMES); it answers
// DXGI_STATUS_OCCLUDED while the window is minimised. Fault point "IDXGISwapChain::Present".
// With BRK_D3D_CAPTURE=<folder> each Present writes the back buffer to
// <folder>/frame-NNNNN.png, NNNNN counting that swap chain's presents from 00000.
// ResizeBuffers fails with DXGI_ERROR_INVALID_CALL while a reference to the back buffer or
// one of its views is alive beyond the swap chain's own. SetFullscreenState and ResizeTarget
// drive the window model, which sends WM_SIZE before they return.
//
// Objects count their references atomically; every interface has an IID_ constant and
// QueryInterface answers E_NOINTERFACE for the others. Values of GUIDs, vtable order and
// struct layouts are ours.
#pragma once

#include "plat/win.h"

#include <cstddef>
#include <cstdint>

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};

// Interface identifiers (values ours).
inline constexpr GUID IID_IDXGIObject = {0xB7C30001, 0x6B1D, 0x4A5E, {0x9A, 0x10, 0, 0, 0, 0, 0, 0x01}};
inline constexpr GUID IID_IDXGIFactory = {0xB7C30001, 0x6B1D, 0x4A5E, {0x9A, 0x10, 0, 0, 0, 0, 0, 0x02}};
// The Direct3D 10 device interface, for IDXGIAdapter::CheckInterfaceSupport.
inline constexpr GUID IID_ID3D10Device = {0xB7C30001, 0x6B1D, 0x4A5E, {0x9A, 0x10, 0, 0, 0, 0, 0, 0x40}};
inline constexpr GUID IID_IDXGIAdapter = {0xB7C30001, 0x6B1D, 0x4A5E, {0x9A, 0x10, 0, 0, 0, 0, 0, 0x03}};
inline constexpr GUID IID_IDXGIOutput = {0xB7C30001, 0x6B1D, 0x4A5E, {0x9A, 0x10, 0, 0, 0, 0, 0, 0x04}};
inline constexpr GUID IID_IDXGIDevice = {0xB7C30001, 0x6B1D, 0x4A5E, {0x9A, 0x10, 0, 0, 0, 0, 0, 0x05}};
inline constexpr GUID IID_IDXGIDeviceSubObject = {0xB7C30001, 0x6B1D, 0x4A5E, {0x9A, 0x10, 0, 0, 0, 0, 0, 0x06}};
inline constexpr GUID IID_IDXGISwapChain = {0xB7C30001, 0x6B1D, 0x4A5E, {0x9A, 0x10, 0, 0, 0, 0, 0, 0x07}};

// Result codes.
inline constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);
inline constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
inline constexpr HRESULT DXGI_ERROR_MORE_DATA = static_cast<HRESULT>(0x887A0003u);
inline constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_HUNG = static_cast<HRESULT>(0x887A0006u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_RESET = static_cast<HRESULT>(0x887A0007u);
inline constexpr HRESULT DXGI_ERROR_WAS_STILL_DRAWING = static_cast<HRESULT>(0x887A000Au);
inline constexpr HRESULT DXGI_ERROR_FRAME_STATISTICS_DISJOINT = static_cast<HRESULT>(0x887A000Bu);
inline constexpr HRESULT DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE = static_cast<HRESULT>(0x887A000Cu);
inline constexpr HRESULT DXGI_ERROR_DRIVER_INTERNAL_ERROR = static_cast<HRESULT>(0x887A0020u);
inline constexpr HRESULT DXGI_ERROR_NONEXCLUSIVE = static_cast<HRESULT>(0x887A0021u);
inline constexpr HRESULT DXGI_ERROR_NOT_CURRENTLY_AVAILABLE = static_cast<HRESULT>(0x887A0022u);
inline constexpr HRESULT DXGI_ERROR_ACCESS_LOST = static_cast<HRESULT>(0x887A0026u);
inline constexpr HRESULT DXGI_ERROR_WAIT_TIMEOUT = static_cast<HRESULT>(0x887A0027u);
inline constexpr HRESULT DXGI_ERROR_SESSION_DISCONNECTED = static_cast<HRESULT>(0x887A0028u);
inline constexpr HRESULT DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE = static_cast<HRESULT>(0x887A0029u);
inline constexpr HRESULT DXGI_ERROR_CANNOT_PROTECT_CONTENT = static_cast<HRESULT>(0x887A002Au);
inline constexpr HRESULT DXGI_ERROR_ACCESS_DENIED = static_cast<HRESULT>(0x887A002Bu);
inline constexpr HRESULT DXGI_ERROR_NAME_ALREADY_EXISTS = static_cast<HRESULT>(0x887A002Cu);
inline constexpr HRESULT DXGI_STATUS_OCCLUDED = static_cast<HRESULT>(0x087A0001u);

// Formats: the numbers DDS DX10 headers store.
enum DXGI_FORMAT : uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_TYPELESS = 1,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32A32_UINT = 3,
    DXGI_FORMAT_R32G32B32A32_SINT = 4,
    DXGI_FORMAT_R32G32B32_TYPELESS = 5,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R32G32B32_UINT = 7,
    DXGI_FORMAT_R32G32B32_SINT = 8,
    DXGI_FORMAT_R16G16B16A16_TYPELESS = 9,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R16G16B16A16_UNORM = 11,
    DXGI_FORMAT_R16G16B16A16_UINT = 12,
    DXGI_FORMAT_R16G16B16A16_SNORM = 13,
    DXGI_FORMAT_R16G16B16A16_SINT = 14,
    DXGI_FORMAT_R32G32_TYPELESS = 15,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R32G32_UINT = 17,
    DXGI_FORMAT_R32G32_SINT = 18,
    DXGI_FORMAT_R32G8X24_TYPELESS = 19,
    DXGI_FORMAT_D32_FLOAT_S8X24_UINT = 20,
    DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS = 21,
    DXGI_FORMAT_X32_TYPELESS_G8X24_UINT = 22,
    DXGI_FORMAT_R10G10B10A2_TYPELESS = 23,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R10G10B10A2_UINT = 25,
    DXGI_FORMAT_R11G11B10_FLOAT = 26,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R8G8B8A8_UINT = 30,
    DXGI_FORMAT_R8G8B8A8_SNORM = 31,
    DXGI_FORMAT_R8G8B8A8_SINT = 32,
    DXGI_FORMAT_R16G16_TYPELESS = 33,
    DXGI_FORMAT_R16G16_FLOAT = 34,
    DXGI_FORMAT_R16G16_UNORM = 35,
    DXGI_FORMAT_R16G16_UINT = 36,
    DXGI_FORMAT_R16G16_SNORM = 37,
    DXGI_FORMAT_R16G16_SINT = 38,
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R32_SINT = 43,
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_X24_TYPELESS_G8_UINT = 47,
    DXGI_FORMAT_R8G8_TYPELESS = 48,
    DXGI_FORMAT_R8G8_UNORM = 49,
    DXGI_FORMAT_R8G8_UINT = 50,
    DXGI_FORMAT_R8G8_SNORM = 51,
    DXGI_FORMAT_R8G8_SINT = 52,
    DXGI_FORMAT_R16_TYPELESS = 53,
    DXGI_FORMAT_R16_FLOAT = 54,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R16_SNORM = 58,
    DXGI_FORMAT_R16_SINT = 59,
    DXGI_FORMAT_R8_TYPELESS = 60,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_R8_UINT = 62,
    DXGI_FORMAT_R8_SNORM = 63,
    DXGI_FORMAT_R8_SINT = 64,
    DXGI_FORMAT_A8_UNORM = 65,
    DXGI_FORMAT_R1_UNORM = 66,
    DXGI_FORMAT_R9G9B9E5_SHAREDEXP = 67,
    DXGI_FORMAT_R8G8_B8G8_UNORM = 68,
    DXGI_FORMAT_G8R8_G8B8_UNORM = 69,
    DXGI_FORMAT_BC1_TYPELESS = 70,
    DXGI_FORMAT_BC1_UNORM = 71,
    DXGI_FORMAT_BC1_UNORM_SRGB = 72,
    DXGI_FORMAT_BC2_TYPELESS = 73,
    DXGI_FORMAT_BC2_UNORM = 74,
    DXGI_FORMAT_BC2_UNORM_SRGB = 75,
    DXGI_FORMAT_BC3_TYPELESS = 76,
    DXGI_FORMAT_BC3_UNORM = 77,
    DXGI_FORMAT_BC3_UNORM_SRGB = 78,
    DXGI_FORMAT_BC4_TYPELESS = 79,
    DXGI_FORMAT_BC4_UNORM = 80,
    DXGI_FORMAT_BC4_SNORM = 81,
    DXGI_FORMAT_BC5_TYPELESS = 82,
    DXGI_FORMAT_BC5_UNORM = 83,
    DXGI_FORMAT_BC5_SNORM = 84,
    DXGI_FORMAT_B5G6R5_UNORM = 85,
    DXGI_FORMAT_B5G5R5A1_UNORM = 86,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    DXGI_FORMAT_B8G8R8X8_UNORM = 88,
    DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM = 89,
    DXGI_FORMAT_B8G8R8A8_TYPELESS = 90,
    DXGI_FORMAT_B8G8R8A8_UNORM_SRGB = 91,
    DXGI_FORMAT_B8G8R8X8_TYPELESS = 92,
    DXGI_FORMAT_B8G8R8X8_UNORM_SRGB = 93,
    DXGI_FORMAT_BC6H_TYPELESS = 94,
    DXGI_FORMAT_BC6H_UF16 = 95,
    DXGI_FORMAT_BC6H_SF16 = 96,
    DXGI_FORMAT_BC7_TYPELESS = 97,
    DXGI_FORMAT_BC7_UNORM = 98,
    DXGI_FORMAT_BC7_UNORM_SRGB = 99,
    DXGI_FORMAT_B4G4R4A4_UNORM = 115,
    DXGI_FORMAT_FORCE_UINT = 0xFFFFFFFFu,
};

struct DXGI_RATIONAL {
    UINT Numerator;
    UINT Denominator;
};

enum DXGI_MODE_SCANLINE_ORDER : uint32_t {
    DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0,
    DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE = 1,
    DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST = 2,
    DXGI_MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST = 3,
};

enum DXGI_MODE_SCALING : uint32_t {
    DXGI_MODE_SCALING_UNSPECIFIED = 0,
    DXGI_MODE_SCALING_CENTERED = 1,
    DXGI_MODE_SCALING_STRETCHED = 2,
};

enum DXGI_MODE_ROTATION : uint32_t {
    DXGI_MODE_ROTATION_UNSPECIFIED = 0,
    DXGI_MODE_ROTATION_IDENTITY = 1,
    DXGI_MODE_ROTATION_ROTATE90 = 2,
    DXGI_MODE_ROTATION_ROTATE180 = 3,
    DXGI_MODE_ROTATION_ROTATE270 = 4,
};

struct DXGI_MODE_DESC {
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
};

struct DXGI_SAMPLE_DESC {
    UINT Count;
    UINT Quality;
};

using DXGI_USAGE = UINT;
inline constexpr DXGI_USAGE DXGI_USAGE_SHADER_INPUT = 0x00000010;
inline constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x00000020;
inline constexpr DXGI_USAGE DXGI_USAGE_BACK_BUFFER = 0x00000040;

enum DXGI_SWAP_EFFECT : uint32_t {
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
};

inline constexpr UINT DXGI_SWAP_CHAIN_FLAG_NONPREROTATED = 1;
inline constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2;

inline constexpr UINT DXGI_PRESENT_TEST = 0x00000001;

inline constexpr UINT DXGI_ENUM_MODES_INTERLACED = 1;
inline constexpr UINT DXGI_ENUM_MODES_SCALING = 2;

inline constexpr UINT DXGI_MWA_NO_WINDOW_CHANGES = 1;
inline constexpr UINT DXGI_MWA_NO_ALT_ENTER = 2;
inline constexpr UINT DXGI_MWA_NO_PRINT_SCREEN = 4;

struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    HWND OutputWindow;
    BOOL Windowed;
    DXGI_SWAP_EFFECT SwapEffect;
    UINT Flags;
};

struct DXGI_ADAPTER_DESC {
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
};

struct DXGI_OUTPUT_DESC {
    WCHAR DeviceName[32];
    RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    DXGI_MODE_ROTATION Rotation;
};

struct IDXGIAdapter;
struct IDXGIOutput;
struct IDXGISwapChain;

struct IDXGIObject : IUnknown {
    // The object that made this one (factory of an adapter, adapter of an output or device).
    virtual HRESULT GetParent(REFIID riid, void** parent) = 0;
};

struct IDXGIDeviceSubObject : IDXGIObject {
    virtual HRESULT GetDevice(REFIID riid, void** device) = 0;
};

struct IDXGIOutput : IDXGIObject {
    virtual HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
    // desc null: *numModes receives the count. Otherwise up to *numModes modes are copied;
    // DXGI_ERROR_MORE_DATA when there are more. Formats other than the 8-bit RGBA/BGRA
    // display formats have no modes.
    virtual HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT* numModes, DXGI_MODE_DESC* desc) = 0;
};

struct IDXGIAdapter : IDXGIObject {
    // DXGI_ERROR_NOT_FOUND past the last output.
    virtual HRESULT EnumOutputs(UINT output, IDXGIOutput** out) = 0;
    virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
    // S_OK with the user-mode driver version when the adapter runs the device interface
    // (only IID_ID3D10Device is known), else DXGI_ERROR_UNSUPPORTED.
    virtual HRESULT CheckInterfaceSupport(REFGUID interfaceName, LARGE_INTEGER* umdVersion) = 0;
};

struct IDXGIDevice : IDXGIObject {
    virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
};

struct IDXGISwapChain : IDXGIDeviceSubObject {
    virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
    virtual HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) = 0;
    virtual HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) = 0;
    virtual HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) = 0;
    virtual HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) = 0;
    // 0 keeps the count, width or height (0 size: the window's client size); UNKNOWN keeps the format.
    virtual HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
    virtual HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) = 0;
    virtual HRESULT GetContainingOutput(IDXGIOutput** output) = 0;
};

struct IDXGIFactory : IDXGIObject {
    // DXGI_ERROR_NOT_FOUND past the last adapter.
    virtual HRESULT EnumAdapters(UINT adapter, IDXGIAdapter** out) = 0;
    virtual HRESULT MakeWindowAssociation(HWND window, UINT flags) = 0;
    // device: an ID3D11Device (or any interface of it).
    virtual HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain) = 0;
};

HRESULT CreateDXGIFactory(REFIID riid, void** factory);
