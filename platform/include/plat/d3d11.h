// Direct3D 11: the device, its immediate context, resources, views, states, shaders, input
// layouts and queries.
//
// This is the front of the device: creation checks, real CPU memory per subresource, data
// movement (UpdateSubresource, CopyResource, Map/Unmap, clears), the binding tables of the
// context, the latency model and the journal. Draws, dispatches, GPU copies and clears run
// on OpenGL 4.5 core (headless: EGL surfaceless, Mesa llvmpipe without a GPU);
// D3D11CreateDevice answers DXGI_ERROR_UNSUPPORTED when no such context can be made.
//
// Creation: D3D11CreateDevice gives feature level 11_0 (fault point "D3D11CreateDevice",
// which fails with the armed code); with a null output pointer it only validates and
// answers S_FALSE, as do the Create calls. Invalid descriptions give E_INVALIDARG and a
// journal line.
//
// Memory: one block per subresource (index = mip + slice * mipLevels), allocated zeroed on
// first use. Map returns texture rows padded to BRK_D3D_PITCH_ALIGN bytes (default 256);
// buffers map tightly. Block-compressed formats count rows of 4x4 blocks.
//
// Latency: work counts as done after BRK_D3D_LATENCY presents (default 1) of any swap
// chain. A resource that a copy or update wrote or read is busy until then: Map with
// D3D11_MAP_FLAG_DO_NOT_WAIT answers DXGI_ERROR_WAS_STILL_DRAWING, Map without it completes
// the work. An ended event query answers S_FALSE from GetData until that many presents
// have happened after its End, then S_OK with a BOOL TRUE. GetData before the first End
// (or between Begin and End) answers DXGI_ERROR_INVALID_CALL. Timestamps are layer-clock
// nanoseconds; the disjoint query reports {1000000000, FALSE}. An event query also waits for
// the GPU to finish the work before its End. Occlusion queries count the samples that
// passed (predicates: whether any did); pipeline statistics report the work the context
// counted between Begin and End.
//
// Journal: errors and warnings, named by the debug names set with SetPrivateData
// (WKPDID_D3DDebugObjectName), go to the journal (plat/testing/gfx.h), never to the game's
// log. Releasing the device while children are alive reports each of them there. With
// BRK_D3D_STRICT=1 the first error aborts the process.
//
// Device loss (a test control, plat/testing/gfx.h): Present, Map and GetData answer
// DXGI_ERROR_DEVICE_REMOVED and GetDeviceRemovedReason gives the reason.
//
// Threads: the device may be used from any thread; objects made on another thread reach the
// GPU at the next Present, draw or dispatch. The immediate context is used from the thread
// that made the device (the only thread that talks to OpenGL).
#pragma once

#include "plat/dxgi.h"
#include "plat/win/window.h"

#include <cstdint>

inline constexpr UINT D3D11_SDK_VERSION = 7;

inline constexpr HRESULT D3DERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);
inline constexpr HRESULT D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS = static_cast<HRESULT>(0x887C0001u);
inline constexpr HRESULT D3D11_ERROR_FILE_NOT_FOUND = static_cast<HRESULT>(0x887C0002u);
inline constexpr HRESULT D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS = static_cast<HRESULT>(0x887C0003u);
inline constexpr HRESULT D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD = static_cast<HRESULT>(0x887C0004u);

enum D3D_DRIVER_TYPE : uint32_t {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

enum D3D_FEATURE_LEVEL : uint32_t {
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
};

inline constexpr UINT D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1;
inline constexpr UINT D3D11_CREATE_DEVICE_DEBUG = 0x2;
inline constexpr UINT D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;

enum D3D11_USAGE : uint32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

enum D3D11_BIND_FLAG : uint32_t {
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_STREAM_OUTPUT = 0x10,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
    D3D11_BIND_UNORDERED_ACCESS = 0x80,
};

enum D3D11_CPU_ACCESS_FLAG : uint32_t {
    D3D11_CPU_ACCESS_WRITE = 0x10000,
    D3D11_CPU_ACCESS_READ = 0x20000,
};

enum D3D11_RESOURCE_MISC_FLAG : uint32_t {
    D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1,
    D3D11_RESOURCE_MISC_SHARED = 0x2,
    D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4,
    D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS = 0x10,
    D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS = 0x20,
    D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40,
};

enum D3D11_RESOURCE_DIMENSION : uint32_t {
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};

struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D11_TEXTURE1D_DESC {
    UINT Width;
    UINT MipLevels; // 0: the full chain
    UINT ArraySize;
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels; // 0: the full chain
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D11_TEXTURE3D_DESC {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels; // 0: the full chain
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D11_BOX {
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};

inline constexpr UINT D3D11CalcSubresource(UINT mipSlice, UINT arraySlice, UINT mipLevels) {
    return mipSlice + arraySlice * mipLevels;
}

// Views.
enum D3D11_RTV_DIMENSION : uint32_t {
    D3D11_RTV_DIMENSION_UNKNOWN = 0,
    D3D11_RTV_DIMENSION_BUFFER = 1,
    D3D11_RTV_DIMENSION_TEXTURE1D = 2,
    D3D11_RTV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
    D3D11_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_RTV_DIMENSION_TEXTURE3D = 8,
};

enum D3D11_DSV_DIMENSION : uint32_t {
    D3D11_DSV_DIMENSION_UNKNOWN = 0,
    D3D11_DSV_DIMENSION_TEXTURE1D = 1,
    D3D11_DSV_DIMENSION_TEXTURE1DARRAY = 2,
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
    D3D11_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D11_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY = 6,
};

enum D3D11_SRV_DIMENSION : uint32_t {
    D3D11_SRV_DIMENSION_UNKNOWN = 0,
    D3D11_SRV_DIMENSION_BUFFER = 1,
    D3D11_SRV_DIMENSION_TEXTURE1D = 2,
    D3D11_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
    D3D11_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_SRV_DIMENSION_TEXTURE3D = 8,
    D3D11_SRV_DIMENSION_TEXTURECUBE = 9,
    D3D11_SRV_DIMENSION_TEXTURECUBEARRAY = 10,
    D3D11_SRV_DIMENSION_BUFFEREX = 11,
};

enum D3D11_UAV_DIMENSION : uint32_t {
    D3D11_UAV_DIMENSION_UNKNOWN = 0,
    D3D11_UAV_DIMENSION_BUFFER = 1,
    D3D11_UAV_DIMENSION_TEXTURE1D = 2,
    D3D11_UAV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_UAV_DIMENSION_TEXTURE2D = 4,
    D3D11_UAV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_UAV_DIMENSION_TEXTURE3D = 8,
};

struct D3D11_BUFFER_RTV {
    UINT FirstElement;
    UINT NumElements;
};
struct D3D11_TEX1D_RTV {
    UINT MipSlice;
};
struct D3D11_TEX1D_ARRAY_RTV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX2D_RTV {
    UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_RTV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX3D_RTV {
    UINT MipSlice;
    UINT FirstWSlice;
    UINT WSize; // -1: every slice from FirstWSlice
};

struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_RTV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_RTV Buffer;
        D3D11_TEX1D_RTV Texture1D;
        D3D11_TEX1D_ARRAY_RTV Texture1DArray;
        D3D11_TEX2D_RTV Texture2D;
        D3D11_TEX2D_ARRAY_RTV Texture2DArray;
        D3D11_TEX3D_RTV Texture3D;
    };
};

struct D3D11_TEX1D_DSV {
    UINT MipSlice;
};
struct D3D11_TEX1D_ARRAY_DSV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX2D_DSV {
    UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_DSV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};

inline constexpr UINT D3D11_DSV_READ_ONLY_DEPTH = 0x1;
inline constexpr UINT D3D11_DSV_READ_ONLY_STENCIL = 0x2;

struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_DSV_DIMENSION ViewDimension;
    UINT Flags;
    union {
        D3D11_TEX1D_DSV Texture1D;
        D3D11_TEX1D_ARRAY_DSV Texture1DArray;
        D3D11_TEX2D_DSV Texture2D;
        D3D11_TEX2D_ARRAY_DSV Texture2DArray;
    };
};

struct D3D11_BUFFER_SRV {
    UINT FirstElement;
    UINT NumElements;
};
inline constexpr UINT D3D11_BUFFEREX_SRV_FLAG_RAW = 0x1;
struct D3D11_BUFFEREX_SRV {
    UINT FirstElement;
    UINT NumElements;
    UINT Flags;
};
struct D3D11_TEX1D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels; // -1: every level from MostDetailedMip
};
struct D3D11_TEX1D_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX2D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_TEX2D_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX3D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_TEXCUBE_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_TEXCUBE_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT First2DArrayFace;
    UINT NumCubes;
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_SRV Buffer;
        D3D11_TEX1D_SRV Texture1D;
        D3D11_TEX1D_ARRAY_SRV Texture1DArray;
        D3D11_TEX2D_SRV Texture2D;
        D3D11_TEX2D_ARRAY_SRV Texture2DArray;
        D3D11_TEX3D_SRV Texture3D;
        D3D11_TEXCUBE_SRV TextureCube;
        D3D11_TEXCUBE_ARRAY_SRV TextureCubeArray;
        D3D11_BUFFEREX_SRV BufferEx;
    };
};

inline constexpr UINT D3D11_BUFFER_UAV_FLAG_RAW = 0x1;
inline constexpr UINT D3D11_BUFFER_UAV_FLAG_APPEND = 0x2;
inline constexpr UINT D3D11_BUFFER_UAV_FLAG_COUNTER = 0x4;
struct D3D11_BUFFER_UAV {
    UINT FirstElement;
    UINT NumElements;
    UINT Flags;
};
struct D3D11_TEX1D_UAV {
    UINT MipSlice;
};
struct D3D11_TEX1D_ARRAY_UAV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX2D_UAV {
    UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_UAV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX3D_UAV {
    UINT MipSlice;
    UINT FirstWSlice;
    UINT WSize;
};

struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_UAV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_UAV Buffer;
        D3D11_TEX1D_UAV Texture1D;
        D3D11_TEX1D_ARRAY_UAV Texture1DArray;
        D3D11_TEX2D_UAV Texture2D;
        D3D11_TEX2D_ARRAY_UAV Texture2DArray;
        D3D11_TEX3D_UAV Texture3D;
    };
};

// Input layouts.
enum D3D11_INPUT_CLASSIFICATION : uint32_t {
    D3D11_INPUT_PER_VERTEX_DATA = 0,
    D3D11_INPUT_PER_INSTANCE_DATA = 1,
};

inline constexpr UINT D3D11_APPEND_ALIGNED_ELEMENT = 0xFFFFFFFFu;
inline constexpr UINT D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 32;
inline constexpr UINT D3D11_IA_VERTEX_INPUT_STRUCTURE_ELEMENT_COUNT = 32;

struct D3D11_INPUT_ELEMENT_DESC {
    LPCSTR SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};

enum D3D11_PRIMITIVE_TOPOLOGY : uint32_t {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST_ADJ = 10,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ = 11,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ = 12,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ = 13,
    D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST = 33,
    D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST = 35,
    D3D11_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST = 36,
    D3D11_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST = 64,
};

// Rasterizer.
struct D3D11_VIEWPORT {
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};
using D3D11_RECT = RECT;

inline constexpr UINT D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;

enum D3D11_FILL_MODE : uint32_t {
    D3D11_FILL_WIREFRAME = 2,
    D3D11_FILL_SOLID = 3,
};

enum D3D11_CULL_MODE : uint32_t {
    D3D11_CULL_NONE = 1,
    D3D11_CULL_FRONT = 2,
    D3D11_CULL_BACK = 3,
};

struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

// Depth and stencil.
enum D3D11_COMPARISON_FUNC : uint32_t {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

enum D3D11_DEPTH_WRITE_MASK : uint32_t {
    D3D11_DEPTH_WRITE_MASK_ZERO = 0,
    D3D11_DEPTH_WRITE_MASK_ALL = 1,
};

enum D3D11_STENCIL_OP : uint32_t {
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO = 2,
    D3D11_STENCIL_OP_REPLACE = 3,
    D3D11_STENCIL_OP_INCR_SAT = 4,
    D3D11_STENCIL_OP_DECR_SAT = 5,
    D3D11_STENCIL_OP_INVERT = 6,
    D3D11_STENCIL_OP_INCR = 7,
    D3D11_STENCIL_OP_DECR = 8,
};

struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp;
    D3D11_STENCIL_OP StencilDepthFailOp;
    D3D11_STENCIL_OP StencilPassOp;
    D3D11_COMPARISON_FUNC StencilFunc;
};

struct D3D11_DEPTH_STENCIL_DESC {
    BOOL DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    UINT8 StencilReadMask;
    UINT8 StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};

inline constexpr UINT8 D3D11_DEFAULT_STENCIL_READ_MASK = 0xFF;
inline constexpr UINT8 D3D11_DEFAULT_STENCIL_WRITE_MASK = 0xFF;

// Blending.
enum D3D11_BLEND : uint32_t {
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
    D3D11_BLEND_DEST_COLOR = 9,
    D3D11_BLEND_INV_DEST_COLOR = 10,
    D3D11_BLEND_SRC_ALPHA_SAT = 11,
    D3D11_BLEND_BLEND_FACTOR = 14,
    D3D11_BLEND_INV_BLEND_FACTOR = 15,
    D3D11_BLEND_SRC1_COLOR = 16,
    D3D11_BLEND_INV_SRC1_COLOR = 17,
    D3D11_BLEND_SRC1_ALPHA = 18,
    D3D11_BLEND_INV_SRC1_ALPHA = 19,
};

enum D3D11_BLEND_OP : uint32_t {
    D3D11_BLEND_OP_ADD = 1,
    D3D11_BLEND_OP_SUBTRACT = 2,
    D3D11_BLEND_OP_REV_SUBTRACT = 3,
    D3D11_BLEND_OP_MIN = 4,
    D3D11_BLEND_OP_MAX = 5,
};

enum D3D11_COLOR_WRITE_ENABLE : uint32_t {
    D3D11_COLOR_WRITE_ENABLE_RED = 1,
    D3D11_COLOR_WRITE_ENABLE_GREEN = 2,
    D3D11_COLOR_WRITE_ENABLE_BLUE = 4,
    D3D11_COLOR_WRITE_ENABLE_ALPHA = 8,
    D3D11_COLOR_WRITE_ENABLE_ALL = 15,
};

struct D3D11_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    UINT8 RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

// Samplers.
enum D3D11_FILTER : uint32_t {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x1,
    D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x4,
    D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x5,
    D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
    D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
    D3D11_FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR = 0x81,
    D3D11_FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x84,
    D3D11_FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR = 0x85,
    D3D11_FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT = 0x90,
    D3D11_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x91,
    D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT = 0x94,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
    D3D11_FILTER_COMPARISON_ANISOTROPIC = 0xD5,
};

enum D3D11_TEXTURE_ADDRESS_MODE : uint32_t {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
    D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

inline constexpr FLOAT D3D11_FLOAT32_MAX = 3.402823466e+38f;
inline constexpr UINT D3D11_MAX_MAXANISOTROPY = 16;

struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};

// Device capabilities.
enum D3D11_FEATURE : uint32_t {
    D3D11_FEATURE_THREADING = 0,
    D3D11_FEATURE_DOUBLES = 1,
    D3D11_FEATURE_FORMAT_SUPPORT = 2,
    D3D11_FEATURE_FORMAT_SUPPORT2 = 3,
    D3D11_FEATURE_D3D10_X_HARDWARE_OPTIONS = 4,
};

struct D3D11_FEATURE_DATA_THREADING {
    BOOL DriverConcurrentCreates;
    BOOL DriverCommandLists;
};

inline constexpr UINT D3D11_RAISE_FLAG_DRIVER_INTERNAL_ERROR = 0x1;

// Queries.
enum D3D11_QUERY : uint32_t {
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
    D3D11_QUERY_PIPELINE_STATISTICS = 4,
    D3D11_QUERY_OCCLUSION_PREDICATE = 5,
};

struct D3D11_QUERY_DESC {
    D3D11_QUERY Query;
    UINT MiscFlags;
};

struct D3D11_QUERY_DATA_TIMESTAMP_DISJOINT {
    UINT64 Frequency;
    BOOL Disjoint;
};

struct D3D11_QUERY_DATA_PIPELINE_STATISTICS {
    UINT64 IAVertices;
    UINT64 IAPrimitives;
    UINT64 VSInvocations;
    UINT64 GSInvocations;
    UINT64 GSPrimitives;
    UINT64 CInvocations;
    UINT64 CPrimitives;
    UINT64 PSInvocations;
    UINT64 HSInvocations;
    UINT64 DSInvocations;
    UINT64 CSInvocations;
};

inline constexpr UINT D3D11_ASYNC_GETDATA_DONOTFLUSH = 0x1;

// Map.
enum D3D11_MAP : uint32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

inline constexpr UINT D3D11_MAP_FLAG_DO_NOT_WAIT = 0x100000;

struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};

enum D3D11_CLEAR_FLAG : uint32_t {
    D3D11_CLEAR_DEPTH = 0x1,
    D3D11_CLEAR_STENCIL = 0x2,
};

inline constexpr UINT D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT = 128;
inline constexpr UINT D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
inline constexpr UINT D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
inline constexpr UINT D3D11_PS_CS_UAV_REGISTER_COUNT = 8;
inline constexpr UINT D3D11_CS_DISPATCH_MAX_THREAD_GROUPS_PER_DIMENSION = 65535;
inline constexpr UINT D3D11_REQ_TEXTURE1D_U_DIMENSION = 16384;
inline constexpr UINT D3D11_REQ_TEXTURE1D_ARRAY_AXIS_DIMENSION = 2048;
inline constexpr UINT D3D11_REQ_TEXTURE3D_U_V_OR_W_DIMENSION = 2048;
inline constexpr UINT D3D11_REQ_TEXTURECUBE_DIMENSION = 16384;
inline constexpr UINT D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
inline constexpr UINT D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL = 0xFFFFFFFFu;
inline constexpr UINT D3D11_KEEP_UNORDERED_ACCESS_VIEWS = 0xFFFFFFFFu;
inline constexpr UINT D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION = 16384;
inline constexpr UINT D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION = 2048;
inline constexpr UINT D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT = 4096;

// Debug name of an object (SetPrivateData/GetPrivateData), value ours.
inline constexpr GUID WKPDID_D3DDebugObjectName = {0x429B8C22, 0x9188, 0x4B0C, {0x87, 0x42, 0xAC, 0xB0, 0xBF, 0x85, 0xC2, 0x00}};

// Interface identifiers (values ours).
#define BRK_D3D11_IID(n) {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, n}}
inline constexpr GUID IID_ID3D11DeviceChild = BRK_D3D11_IID(0x01);
inline constexpr GUID IID_ID3D11Device = BRK_D3D11_IID(0x02);
inline constexpr GUID IID_ID3D11DeviceContext = BRK_D3D11_IID(0x03);
inline constexpr GUID IID_ID3D11Resource = BRK_D3D11_IID(0x04);
inline constexpr GUID IID_ID3D11Buffer = BRK_D3D11_IID(0x05);
inline constexpr GUID IID_ID3D11Texture2D = BRK_D3D11_IID(0x06);
inline constexpr GUID IID_ID3D11View = BRK_D3D11_IID(0x07);
inline constexpr GUID IID_ID3D11RenderTargetView = BRK_D3D11_IID(0x08);
inline constexpr GUID IID_ID3D11DepthStencilView = BRK_D3D11_IID(0x09);
inline constexpr GUID IID_ID3D11ShaderResourceView = BRK_D3D11_IID(0x0A);
inline constexpr GUID IID_ID3D11Asynchronous = BRK_D3D11_IID(0x0B);
inline constexpr GUID IID_ID3D11Query = BRK_D3D11_IID(0x0C);
inline constexpr GUID IID_ID3D11Texture1D = BRK_D3D11_IID(0x0D);
inline constexpr GUID IID_ID3D11Texture3D = BRK_D3D11_IID(0x0E);
inline constexpr GUID IID_ID3D11UnorderedAccessView = BRK_D3D11_IID(0x0F);
inline constexpr GUID IID_ID3D11SamplerState = BRK_D3D11_IID(0x10);
inline constexpr GUID IID_ID3D11RasterizerState = BRK_D3D11_IID(0x11);
inline constexpr GUID IID_ID3D11BlendState = BRK_D3D11_IID(0x12);
inline constexpr GUID IID_ID3D11DepthStencilState = BRK_D3D11_IID(0x13);
inline constexpr GUID IID_ID3D11InputLayout = BRK_D3D11_IID(0x14);
inline constexpr GUID IID_ID3D11VertexShader = BRK_D3D11_IID(0x15);
inline constexpr GUID IID_ID3D11HullShader = BRK_D3D11_IID(0x16);
inline constexpr GUID IID_ID3D11DomainShader = BRK_D3D11_IID(0x17);
inline constexpr GUID IID_ID3D11GeometryShader = BRK_D3D11_IID(0x18);
inline constexpr GUID IID_ID3D11PixelShader = BRK_D3D11_IID(0x19);
inline constexpr GUID IID_ID3D11ComputeShader = BRK_D3D11_IID(0x1A);
inline constexpr GUID IID_ID3D11Predicate = BRK_D3D11_IID(0x1B);
inline constexpr GUID IID_ID3DUserDefinedAnnotation = BRK_D3D11_IID(0x1C);
#undef BRK_D3D11_IID

struct ID3D11Device;

struct ID3D11DeviceChild : IUnknown {
    // The device (AddRef'd); null once the device is gone.
    virtual void GetDevice(ID3D11Device** device) = 0;
    // data null: *dataSize receives the stored size. DXGI_ERROR_NOT_FOUND when nothing is
    // stored under the GUID, DXGI_ERROR_MORE_DATA when *dataSize is too small.
    virtual HRESULT GetPrivateData(REFGUID guid, UINT* dataSize, void* data) = 0;
    // data null removes the entry.
    virtual HRESULT SetPrivateData(REFGUID guid, UINT dataSize, const void* data) = 0;
};

struct ID3D11Resource : ID3D11DeviceChild {
    virtual void GetType(D3D11_RESOURCE_DIMENSION* dimension) = 0;
};

struct ID3D11Buffer : ID3D11Resource {
    virtual void GetDesc(D3D11_BUFFER_DESC* desc) = 0;
};

struct ID3D11Texture1D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE1D_DESC* desc) = 0;
};

struct ID3D11Texture2D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

struct ID3D11Texture3D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE3D_DESC* desc) = 0;
};

struct ID3D11View : ID3D11DeviceChild {
    // The viewed resource (AddRef'd).
    virtual void GetResource(ID3D11Resource** resource) = 0;
};

struct ID3D11RenderTargetView : ID3D11View {
    virtual void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) = 0;
};

struct ID3D11DepthStencilView : ID3D11View {
    virtual void GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc) = 0;
};

struct ID3D11ShaderResourceView : ID3D11View {
    virtual void GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc) = 0;
};

struct ID3D11UnorderedAccessView : ID3D11View {
    virtual void GetDesc(D3D11_UNORDERED_ACCESS_VIEW_DESC* desc) = 0;
};

struct ID3D11SamplerState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_SAMPLER_DESC* desc) = 0;
};

struct ID3D11RasterizerState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_RASTERIZER_DESC* desc) = 0;
};

struct ID3D11BlendState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_BLEND_DESC* desc) = 0;
};

struct ID3D11DepthStencilState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) = 0;
};

struct ID3D11InputLayout : ID3D11DeviceChild {};

struct ID3D11VertexShader : ID3D11DeviceChild {};
struct ID3D11HullShader : ID3D11DeviceChild {};
struct ID3D11DomainShader : ID3D11DeviceChild {};
struct ID3D11GeometryShader : ID3D11DeviceChild {};
struct ID3D11PixelShader : ID3D11DeviceChild {};
struct ID3D11ComputeShader : ID3D11DeviceChild {};

// Dynamic shader linkage is not offered: every call takes null for these.
struct ID3D11ClassLinkage;
struct ID3D11ClassInstance;

struct ID3D11Asynchronous : ID3D11DeviceChild {
    virtual UINT GetDataSize() = 0;
};

struct ID3D11Query : ID3D11Asynchronous {
    virtual void GetDesc(D3D11_QUERY_DESC* desc) = 0;
};

struct ID3D11Predicate : ID3D11Query {};

// Markers of a frame for tools; forwarded to the trace sink.
struct ID3DUserDefinedAnnotation : IUnknown {
    virtual INT BeginEvent(LPCWSTR name) = 0;
    virtual INT EndEvent() = 0;
    virtual void SetMarker(LPCWSTR name) = 0;
    virtual BOOL GetStatus() = 0;
};

// The per-stage calls, the same for the six stages.
#define BRK_D3D11_STAGE_CALLS(P, Shader)                                                                      \
    virtual void P##SetShader(Shader* shader, ID3D11ClassInstance* const* instances, UINT numInstances) = 0; \
    virtual void P##GetShader(Shader** shader, ID3D11ClassInstance** instances, UINT* numInstances) = 0;      \
    virtual void P##SetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) = 0;   \
    virtual void P##GetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) = 0;         \
    virtual void P##SetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) = 0; \
    virtual void P##GetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) = 0; \
    virtual void P##SetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) = 0;  \
    virtual void P##GetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) = 0;

struct ID3D11DeviceContext : ID3D11DeviceChild {
    // Begin is for occlusion, disjoint, pipeline-statistics and predicate queries; End for all.
    virtual void Begin(ID3D11Asynchronous* async) = 0;
    virtual void End(ID3D11Asynchronous* async) = 0;
    // S_OK with the data, S_FALSE while pending (data untouched); data may be null with size
    // 0; a size other than GetDataSize gives E_INVALIDARG.
    virtual HRESULT GetData(ID3D11Asynchronous* async, void* data, UINT dataSize, UINT getDataFlags) = 0;
    // Draws are skipped while the predicate's result equals value.
    virtual void SetPredication(ID3D11Predicate* predicate, BOOL value) = 0;
    virtual void GetPredication(ID3D11Predicate** predicate, BOOL* value) = 0;

    // Every Get returns AddRef'd objects (null where nothing is bound).
    BRK_D3D11_STAGE_CALLS(VS, ID3D11VertexShader)
    BRK_D3D11_STAGE_CALLS(HS, ID3D11HullShader)
    BRK_D3D11_STAGE_CALLS(DS, ID3D11DomainShader)
    BRK_D3D11_STAGE_CALLS(GS, ID3D11GeometryShader)
    BRK_D3D11_STAGE_CALLS(PS, ID3D11PixelShader)
    BRK_D3D11_STAGE_CALLS(CS, ID3D11ComputeShader)
    // initialCounts may be null; counters of append/consume buffers are not offered.
    virtual void CSSetUnorderedAccessViews(UINT startSlot, UINT numViews, ID3D11UnorderedAccessView* const* views,
                                           const UINT* initialCounts) = 0;
    virtual void CSGetUnorderedAccessViews(UINT startSlot, UINT numViews, ID3D11UnorderedAccessView** views) = 0;

    virtual void IASetInputLayout(ID3D11InputLayout* layout) = 0;
    virtual void IAGetInputLayout(ID3D11InputLayout** layout) = 0;
    virtual void IASetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers, const UINT* strides,
                                    const UINT* offsets) = 0;
    virtual void IAGetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers, UINT* strides,
                                    UINT* offsets) = 0;
    // format: DXGI_FORMAT_R16_UINT or DXGI_FORMAT_R32_UINT.
    virtual void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) = 0;
    virtual void IAGetIndexBuffer(ID3D11Buffer** buffer, DXGI_FORMAT* format, UINT* offset) = 0;
    virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) = 0;

    virtual void RSSetState(ID3D11RasterizerState* state) = 0;
    virtual void RSGetState(ID3D11RasterizerState** state) = 0;
    virtual void RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) = 0;
    // viewports null: *numViewports receives the bound count.
    virtual void RSGetViewports(UINT* numViewports, D3D11_VIEWPORT* viewports) = 0;
    virtual void RSSetScissorRects(UINT numRects, const D3D11_RECT* rects) = 0;
    virtual void RSGetScissorRects(UINT* numRects, D3D11_RECT* rects) = 0;

    virtual void OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* renderTargetViews,
                                    ID3D11DepthStencilView* depthStencilView) = 0;
    // Targets and pixel-stage UAVs. numRenderTargets D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL
    // keeps the bound targets, numUavs D3D11_KEEP_UNORDERED_ACCESS_VIEWS the UAVs. UAVs are bound
    // for compute only: a call with one journals an error, binds none and still sets the targets.
    virtual void OMSetRenderTargetsAndUnorderedAccessViews(UINT numRenderTargets,
                                                           ID3D11RenderTargetView* const* renderTargetViews,
                                                           ID3D11DepthStencilView* depthStencilView, UINT uavStartSlot,
                                                           UINT numUavs, ID3D11UnorderedAccessView* const* uavs,
                                                           const UINT* uavInitialCounts) = 0;
    // Either array may be null.
    virtual void OMGetRenderTargets(UINT numViews, ID3D11RenderTargetView** renderTargetViews,
                                    ID3D11DepthStencilView** depthStencilView) = 0;
    // blendFactor null: {1, 1, 1, 1}.
    virtual void OMSetBlendState(ID3D11BlendState* state, const FLOAT blendFactor[4], UINT sampleMask) = 0;
    virtual void OMGetBlendState(ID3D11BlendState** state, FLOAT blendFactor[4], UINT* sampleMask) = 0;
    virtual void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) = 0;
    virtual void OMGetDepthStencilState(ID3D11DepthStencilState** state, UINT* stencilRef) = 0;

    virtual void Draw(UINT vertexCount, UINT startVertex) = 0;
    virtual void DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) = 0;
    virtual void DrawInstanced(UINT vertexCountPerInstance, UINT instanceCount, UINT startVertex,
                               UINT startInstance) = 0;
    virtual void DrawIndexedInstanced(UINT indexCountPerInstance, UINT instanceCount, UINT startIndex,
                                      INT baseVertex, UINT startInstance) = 0;
    virtual void Dispatch(UINT groupsX, UINT groupsY, UINT groupsZ) = 0;

    virtual HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, UINT subresource) = 0;
    // srcRowPitch: bytes between rows (of blocks) of srcData; srcDepthPitch: between slices.
    virtual void UpdateSubresource(ID3D11Resource* dst, UINT dstSubresource, const D3D11_BOX* dstBox,
                                   const void* srcData, UINT srcRowPitch, UINT srcDepthPitch) = 0;
    virtual void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) = 0;
    // srcBox null: the whole source subresource.
    virtual void CopySubresourceRegion(ID3D11Resource* dst, UINT dstSubresource, UINT dstX, UINT dstY, UINT dstZ,
                                       ID3D11Resource* src, UINT srcSubresource, const D3D11_BOX* srcBox) = 0;
    virtual void GenerateMips(ID3D11ShaderResourceView* view) = 0;
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT colorRGBA[4]) = 0;
    virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT clearFlags, FLOAT depth, UINT8 stencil) = 0;
    virtual void ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* view, const UINT values[4]) = 0;
    virtual void ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* view, const FLOAT values[4]) = 0;
    // Unbinds everything and restores the default states.
    virtual void ClearState() = 0;
    virtual void Flush() = 0;
};

#undef BRK_D3D11_STAGE_CALLS

struct ID3D11Device : IUnknown {
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                 ID3D11Buffer** buffer) = 0;
    // initialData: one record per subresource (mip-major within each array slice).
    virtual HRESULT CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                    ID3D11Texture1D** texture) = 0;
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                    ID3D11Texture2D** texture) = 0;
    // initialData: one record per mip level; SysMemSlicePitch between depth slices.
    virtual HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                    ID3D11Texture3D** texture) = 0;
    // desc null: a view of the whole resource in its own (typed) format.
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                              ID3D11UnorderedAccessView** view) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view) = 0;
    // The elements are matched with the input signature of the vertex shader's bytecode.
    virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT numElements,
                                      const void* shaderBytecode, SIZE_T bytecodeLength,
                                      ID3D11InputLayout** layout) = 0;
    // Bytecode is the container D3DCompile makes for the matching profile; linkage must be null.
    virtual HRESULT CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                       ID3D11VertexShader** shader) = 0;
    virtual HRESULT CreateHullShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                     ID3D11HullShader** shader) = 0;
    virtual HRESULT CreateDomainShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                       ID3D11DomainShader** shader) = 0;
    virtual HRESULT CreateGeometryShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                         ID3D11GeometryShader** shader) = 0;
    virtual HRESULT CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                      ID3D11PixelShader** shader) = 0;
    virtual HRESULT CreateComputeShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                        ID3D11ComputeShader** shader) = 0;
    // Equal descriptions give the same state object (AddRef'd), as the runtime does.
    virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
    virtual HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) = 0;
    virtual HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) = 0;
    virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) = 0;
    virtual HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) = 0;
    // desc->Query must be D3D11_QUERY_OCCLUSION_PREDICATE.
    virtual HRESULT CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate) = 0;
    // D3D11_FEATURE_THREADING: DriverConcurrentCreates TRUE, DriverCommandLists FALSE; other
    // features give E_INVALIDARG, as does a size that does not fit.
    virtual HRESULT CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT dataSize) = 0;
    // The immediate context (AddRef'd).
    virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
    virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
    virtual UINT GetCreationFlags() = 0;
    // S_OK while the device works.
    virtual HRESULT GetDeviceRemovedReason() = 0;
    // Recorded only: errors are always returned as results.
    virtual HRESULT SetExceptionMode(UINT raiseFlags) = 0;
    virtual UINT GetExceptionMode() = 0;
};

// adapter null: the first adapter, with driverType HARDWARE (or another non-UNKNOWN type);
// with an adapter, driverType must be UNKNOWN. levels null: the default list. Only 11_0 is
// offered (DXGI_ERROR_UNSUPPORTED when the list lacks it). sdkVersion must be
// D3D11_SDK_VERSION. Every output pointer may be null.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext);
