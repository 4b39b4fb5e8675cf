// The engine's render root: one process-wide object, made on first use by getInstance() on
// the main thread during start-up and never deleted (shutdown only sweeps and empties it).
// It owns the Direct3D 11 device, render device 0, the sixteen per-type registries, the
// seven default samplers and the "TexLoader" pool, and it is the factory of every GPU
// resource: shaders, buffers, textures, texture arrays, render targets and shader views.
//
// Threads: the registries lock themselves, so the factories may run on any thread (the
// shader factories also serialise per stage). Device access through RenderDevice stays on
// the main thread. onFileChanged arrives on Trove's thread and only queues the name; the
// main thread reloads at reloadChangedTextures.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/core/TheSingleton.h"
#include "engine/jobs/JobExecutorPool.h"
#include "engine/material/ComputeShader.h"
#include "engine/material/DomainShader.h"
#include "engine/material/GeometryShader.h"
#include "engine/material/HullShader.h"
#include "engine/material/Material.h"
#include "engine/material/MaterialSheme.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"
#include "engine/render/BlendState.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/DepthStencilState.h"
#include "engine/render/HardwareQuery.h"
#include "engine/render/RasterState.h"
#include "engine/render/ResourceManager.h"
#include "engine/render/SamplerState.h"
#include "engine/render/Texture.h"
#include "engine/scene/TriMesh.h"

#include <plat/anim.h>
#include <plat/d3d11.h>
#include <plat/trove.h>
#include <plat/win.h>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

class RenderDevice;
class RenderView;

// The "ShaderCompiler" pool of 3 threads: made by the Graphics constructor once an adapter
// was found, deleted by its destructor. Material schemes post their compile jobs to it.
extern JobExecutorPool* shaderCompilerPool;

class Graphics : public TheSingleton<Graphics>, private boost::noncopyable, public TroveListener {
public:
    Graphics();
    ~Graphics() override;

    // Queues the file directory + "\" + fileName, in its normalised (key) form, for
    // reloadChangedTextures. Any thread.
    void onFileChanged(const std::wstring& directory, const std::wstring& fileName) override;
    // Reloads the registered textures of the queued files; main thread, once a frame (from
    // RenderView::present). A texture whose load job has not ended stays queued for a later
    // frame. An empty queue costs one relaxed atomic read.
    void reloadChangedTextures();

    // Render device 0; any other index logs "Redner device N unavailable" and stops. Empty
    // when no device was made.
    const boost::shared_ptr<RenderDevice>& getRenderDevice(unsigned index);
    const boost::shared_ptr<RenderDevice>& getDevice(unsigned index) { return getRenderDevice(index); }

    bool hasDevice() const { return d3dDevice != nullptr; }
    ID3D11Device* getD3DDevice() const { return d3dDevice; }

    // Empties the device list and every registry.
    void cleanUp();
    // Makes the seven default samplers once.
    void createDefaultStates();
    // A view over a swap chain on the window with the given client size; empty on failure.
    RefPtr<RenderView> createView(HWND window, int width, int height);
    // The one view of the main window: mainWindowHandle at windowClientWidth x
    // windowClientHeight; empty when RenderView::Create failed.
    RefPtr<RenderView> createRenderView();
    void markDefaultShemeComplete();
    bool isDefaultShemeComplete() const { return defaultShemeComplete; }

    // ---- adapter and device ----
    // Logs and creates the device on the adapter (null: the default hardware adapter);
    // returns the main render device for the caller to own, or null.
    RenderDevice* CreateDevice(IDXGIAdapter* adapter);
    // The display modes of the first output of the first adapter in format; the array is
    // the caller's (delete[]). Returns the count; 0 leaves modes untouched.
    static int enumDisplayModes(DXGI_FORMAT format, DXGI_MODE_DESC** modes);
    // The index of the adapter to use, given the dedicated video memory of the usable ones
    // in enumeration order: the first when it has at least 1 GiB, else the one with the most.
    static size_t adapterChoice(const std::vector<SIZE_T>& dedicatedVideoMemory);

    // ---- states and queries (Graphics_States.cpp) ----
    // The registered state made for a byte-identical description (padding included), or a
    // new registered one; never empty. A description the device refuses is logged once and
    // gives a state without a Direct3D object. One mutex per kind; any thread.
    RefPtr<RasterState> CreateRasterState(const D3D11_RASTERIZER_DESC& description);
    RefPtr<BlendState> CreateBlendState(const D3D11_BLEND_DESC& description);
    RefPtr<DepthStencilState> CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC& description);
    RefPtr<SamplerState> CreateSamplerState(const D3D11_SAMPLER_DESC& description);
    // A new registered query of the type (0 event, 2 timestamp, 3 timestamp disjoint, 4
    // pipeline statistics); empty, without a log line, when the device makes none.
    RefPtr<HardwareQuery> CreateQuery(UINT kind);
    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* description,
                                      ID3D11UnorderedAccessView** view);

    // ---- shaders (one lock per stage) ----
    RefPtr<PixelShader> CreatePixelShader(const std::string& source, const std::string& name, const char* entry,
                                          const char* profile);
    RefPtr<VertexShader> CreateVertexShader(const std::string& source, const std::string& name, const char* entry,
                                            const char* profile);
    // Empty, without compiling, when the source does not contain the entry name.
    RefPtr<GeometryShader> CreateGeometryShader(const std::string& source, const std::string& name,
                                                const char* entry, const char* profile);
    RefPtr<HullShader> CreateHullShader(const std::string& source, const std::string& name, const char* entry,
                                        const char* profile);
    // Always "ds_main" with "ds_5_0".
    RefPtr<DomainShader> CreateDomainShader(const std::string& source, const std::string& name);
    RefPtr<ComputeShader> CreateComputeShader(const std::string& source, const std::string& name,
                                              const char* entry, const char* profile);

    // ---- buffers ----
    RefPtr<DataBuffer> CreateDataBuffer(const D3D11_BUFFER_DESC& description, const void* initialData);
    RefPtr<DataBuffer> CreateConstantBuffer(uint32_t size);
    RefPtr<DataBuffer> CreateStaticVertexBuffer(const void* data, uint32_t count, uint32_t vertexSize);
    RefPtr<DataBuffer> CreateDynamicVertexBuffer(uint32_t count, uint32_t vertexSize);
    RefPtr<DataBuffer> CreateStaticIndexBuffer(const void* data, uint32_t count, uint32_t indexSize);
    RefPtr<DataBuffer> CreateDynamicIndexBuffer(uint32_t count, uint32_t indexSize);

    // ---- textures ----
    RefPtr<Texture> CreateTexture(D3D11_TEXTURE2D_DESC description, const D3D11_SUBRESOURCE_DATA* initialData);
    RefPtr<Texture> CreateTexture(D3D11_TEXTURE3D_DESC description);
    // A texture whose views see one slice of a 2D texture array (sharing its resource); null
    // for a slice outside the array or when the device refuses the slice's views.
    RefPtr<Texture> CreateTextureSlice(const RefPtr<Texture>& array, uint32_t slice);
    RefPtr<Texture> CreateRenderTarget(uint32_t width, uint32_t height, DXGI_FORMAT format);
    // A new view (the caller's reference) of a 1D, 2D or 3D texture; null for other
    // resources or when the device refuses. A null resource logs and stops.
    ID3D11ShaderResourceView* CreateShaderView(ID3D11Resource* resource, uint32_t requestedFormat);
    // The registered texture of a file, loaded once per normalised name (the key and the
    // texture's name). Asynchronous: returned at once, loading on the "TexLoader" pool. A
    // registered texture is returned as it is, still loading or failed. Any thread; holds
    // textureLoadMutex for the whole call.
    RefPtr<Texture> LoadTexture(const std::wstring& fileName, bool async);
    // The first registered texture named exactly name, or empty.
    RefPtr<Texture> findTexture(const std::wstring& name);
    // Queues a texture job on "TexLoader", first sleeping 1 ms at a time while more than 4
    // texture jobs wait or run.
    void addTexLoaderJob(std::shared_ptr<AsyncJob> job);
    // The registered mesh of a model file, loaded and packed into static buffers once per
    // normalised name; with a skeleton its bones follow the skeleton's joint order. Any
    // thread; holds meshLoadMutex for the whole call. A missing or broken model is logged and
    // gives an empty reference.
    RefPtr<TriMesh> LoadTriMesh(const std::wstring& fileName,
                                boost::shared_ptr<ozz::animation::Skeleton> skeleton);

    // One 2D texture array from DDS files of equal size, mip count and format; a bad file
    // logs and stops.
    RefPtr<Texture> LoadTextureArray(const std::vector<std::wstring>& files);
    RefPtr<Texture> LoadTextureArray(const wchar_t* const* names, int count);

    // ---- materials (Graphics_Materials.cpp) ----
    // The registered scheme of a file and flag word (bit 0: skinned shaders), read, registered
    // and built once per key. A missing or broken file still gives a registered, built scheme
    // (the default graph). Holds the material-loading mutex, so schemes and materials load
    // one at a time on any thread.
    RefPtr<MaterialSheme> LoadMatSheme(uint64_t flags, std::wstring fileName);
    // The registered material of a file and flag word, loaded once per key; a missing or
    // broken file gives a registered material that draws nothing. Holds the
    // material-loading mutex for the whole call.
    RefPtr<Material> LoadMaterial(uint64_t flags, bool asyncTextures, std::wstring fileName);

    // ---- sweep ----
    // Drops the registered resources that only their registry holds; returns how many.
    int32_t FreeUnusedResources();
    void PrintStatistics();

    // Members, in construction order.
    bool defaultShemeComplete = false;
    std::vector<boost::shared_ptr<RenderDevice>> devices;
    D3D11_FEATURE_DATA_THREADING threadingSupport{};
    ID3D11Device* d3dDevice = nullptr;
    ID3D11DeviceContext* immediateContext = nullptr;
    D3D_FEATURE_LEVEL featureLevel = D3D_FEATURE_LEVEL_9_1;

    ResourceManager<BlendState> blendStates{"BlendState"};
    ResourceManager<DepthStencilState> depthStencilStates{"DepthStencilState"};
    ResourceManager<SamplerState> samplerStates{"SamplerState"};
    ResourceManager<RasterState> rasterStates{"RasterState"};
    ResourceManager<TriMesh> meshes{"TriMesh"};
    ResourceManager<Texture> textures{"Texture"};
    ResourceManager<Material> materials{"Material"};
    ResourceManager<DataBuffer> dataBuffers{"DataBuffer"};
    ResourceManager<PixelShader> pixelShaders{"PixelShader"};
    ResourceManager<VertexShader> vertexShaders{"VertexShader"};
    ResourceManager<GeometryShader> geometryShaders{"GeometryShader"};
    ResourceManager<HullShader> hullShaders{"HullShader"};
    ResourceManager<DomainShader> domainShaders{"DomainShader"};
    ResourceManager<ComputeShader> computeShaders{"ComputeShader"};
    ResourceManager<MaterialSheme> materialShemes{"MaterialSheme"};
    ResourceManager<HardwareQuery> hardwareQueries{"HardwareQuery"};

    RefPtr<SamplerState> samplerLinearWrap;
    RefPtr<SamplerState> samplerAnisotropic;
    RefPtr<SamplerState> samplerLinearWrap2;
    RefPtr<SamplerState> samplerLinearClamp;
    RefPtr<SamplerState> samplerLinearBorder;
    RefPtr<SamplerState> samplerPointWrap;
    RefPtr<SamplerState> samplerShadow;

    std::mutex textureLoadMutex;
    std::mutex meshLoadMutex;
    // "TexLoader", 2 threads below normal priority.
    JobExecutorPool texLoader{"TexLoader", 2};
    // The adapter chosen at construction (one reference), or null.
    IDXGIAdapter* adapter = nullptr;

private:
    std::mutex changedTexturesMutex;
    std::vector<std::wstring> changedTextures;
    std::atomic<bool> texturesChanged{false};

    // Adapter enumeration and choice; null (after the message box) when none is usable.
    IDXGIAdapter* chooseAdapter();
};

} // namespace QNL
