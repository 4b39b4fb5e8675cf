// Direct3D 11: the device, its immediate context, buffers, 2D textures, views and queries.
//
// This is the front of the device: creation checks, real CPU memory per subresource, data
// movement (UpdateSubresource, CopyResource, Map/Unmap, clears), the binding tables of the
// context, the latency model and the journal. Nothing is drawn.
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
// nanoseconds; the disjoint query reports {1000000000, FALSE}; occlusion and pipeline
// statistics report zero (nothing is drawn).
//
// Journal: errors and warnings, named by the debug names set with SetPrivateData
// (WKPDID_D3DDebugObjectName), go to the journal (plat/testing/gfx.h), never to the game's
// log. Releasing the device while children are alive reports each of them there. With
// BRK_D3D_STRICT=1 the first error aborts the process.
//
// Device loss (a test control, plat/testing/gfx.h): Present, Map and GetData answer
// DXGI_ERROR_DEVICE_REMOVED and GetDeviceRemovedReason gives the reason.
//
// Threads: the device may be used from any thread; the immediate context from one thread
// at a time.
#pragma once

#include "plat/dxgi.h"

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

struct D3D11_TEX2D_RTV {
    UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_RTV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_BUFFER_RTV {
    UINT FirstElement;
    UINT NumElements;
};

struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_RTV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_RTV Buffer;
        D3D11_TEX2D_RTV Texture2D;
        D3D11_TEX2D_ARRAY_RTV Texture2DArray;
    };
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
        D3D11_TEX2D_DSV Texture2D;
        D3D11_TEX2D_ARRAY_DSV Texture2DArray;
    };
};

struct D3D11_BUFFER_SRV {
    UINT FirstElement;
    UINT NumElements;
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
struct D3D11_TEXCUBE_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_SRV Buffer;
        D3D11_TEX2D_SRV Texture2D;
        D3D11_TEX2D_ARRAY_SRV Texture2DArray;
        D3D11_TEXCUBE_SRV TextureCube;
    };
};

// Queries.
enum D3D11_QUERY : uint32_t {
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
    D3D11_QUERY_PIPELINE_STATISTICS = 4,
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
inline constexpr UINT D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
inline constexpr UINT D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION = 16384;
inline constexpr UINT D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION = 2048;
inline constexpr UINT D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT = 4096;

// Debug name of an object (SetPrivateData/GetPrivateData), value ours.
inline constexpr GUID WKPDID_D3DDebugObjectName = {0x429B8C22, 0x9188, 0x4B0C, {0x87, 0x42, 0xAC, 0xB0, 0xBF, 0x85, 0xC2, 0x00}};

// Interface identifiers (values ours).
inline constexpr GUID IID_ID3D11DeviceChild = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x01}};
inline constexpr GUID IID_ID3D11Device = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x02}};
inline constexpr GUID IID_ID3D11DeviceContext = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x03}};
inline constexpr GUID IID_ID3D11Resource = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x04}};
inline constexpr GUID IID_ID3D11Buffer = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x05}};
inline constexpr GUID IID_ID3D11Texture2D = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x06}};
inline constexpr GUID IID_ID3D11View = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x07}};
inline constexpr GUID IID_ID3D11RenderTargetView = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x08}};
inline constexpr GUID IID_ID3D11DepthStencilView = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x09}};
inline constexpr GUID IID_ID3D11ShaderResourceView = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x0A}};
inline constexpr GUID IID_ID3D11Asynchronous = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x0B}};
inline constexpr GUID IID_ID3D11Query = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x0C}};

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

struct ID3D11Texture2D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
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

struct ID3D11Asynchronous : ID3D11DeviceChild {
    virtual UINT GetDataSize() = 0;
};

struct ID3D11Query : ID3D11Asynchronous {
    virtual void GetDesc(D3D11_QUERY_DESC* desc) = 0;
};

struct ID3D11DeviceContext : ID3D11DeviceChild {
    // Begin is for occlusion, disjoint and pipeline-statistics queries; End for all.
    virtual void Begin(ID3D11Asynchronous* async) = 0;
    virtual void End(ID3D11Asynchronous* async) = 0;
    // S_OK with the data, S_FALSE while pending (data untouched); data may be null with size
    // 0; a size other than GetDataSize gives E_INVALIDARG.
    virtual HRESULT GetData(ID3D11Asynchronous* async, void* data, UINT dataSize, UINT getDataFlags) = 0;

    virtual void OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* renderTargetViews,
                                    ID3D11DepthStencilView* depthStencilView) = 0;
    // Each returned view is AddRef'd (null where nothing is bound); either array may be null.
    virtual void OMGetRenderTargets(UINT numViews, ID3D11RenderTargetView** renderTargetViews,
                                    ID3D11DepthStencilView** depthStencilView) = 0;
    virtual void PSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) = 0;
    virtual void VSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) = 0;
    virtual void PSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) = 0;
    virtual void VSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) = 0;

    virtual HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, UINT subresource) = 0;
    // srcRowPitch: bytes between rows (of blocks) of srcData; srcDepthPitch: between slices.
    virtual void UpdateSubresource(ID3D11Resource* dst, UINT dstSubresource, const D3D11_BOX* dstBox,
                                   const void* srcData, UINT srcRowPitch, UINT srcDepthPitch) = 0;
    virtual void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) = 0;
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT colorRGBA[4]) = 0;
    virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT clearFlags, FLOAT depth, UINT8 stencil) = 0;
    // Unbinds everything (render targets, depth view, shader resources).
    virtual void ClearState() = 0;
    virtual void Flush() = 0;
};

struct ID3D11Device : IUnknown {
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                 ID3D11Buffer** buffer) = 0;
    // initialData: one record per subresource (mip-major within each array slice).
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                    ID3D11Texture2D** texture) = 0;
    // desc null: a view of the whole resource in its own (typed) format.
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view) = 0;
    virtual HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) = 0;
    // The immediate context (AddRef'd).
    virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
    virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
    virtual UINT GetCreationFlags() = 0;
    // S_OK while the device works.
    virtual HRESULT GetDeviceRemovedReason() = 0;
};

// adapter null: the first adapter, with driverType HARDWARE (or another non-UNKNOWN type);
// with an adapter, driverType must be UNKNOWN. levels null: the default list. Only 11_0 is
// offered (DXGI_ERROR_UNSUPPORTED when the list lacks it). sdkVersion must be
// D3D11_SDK_VERSION. Every output pointer may be null.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext);
