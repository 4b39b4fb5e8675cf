// A 1D, 2D or 3D texture resource with the views the engine binds, and its load state.
//
// Created textures wrap a Direct3D texture made by the Graphics factories and are ready at
// once. File textures are made by Graphics::LoadTexture from a DDS file or an image (PNG,
// JPEG through the WIC loader), picked by the file's first four bytes; they load on the
// constructing thread or, asynchronously, as an AsyncLoad job on the "TexLoader" pool.
//
// Threads: the state is the only hand-over between a loader and readers. It is published
// last (release), after the resource and the views are stored; getShaderView, getTargetView
// and getUAV sleep 1 ms at a time while it is "loading" (a first load stays so through its
// decode). View creation is serialised over
// all textures by viewCreationMutex; the decode runs outside it.
#pragma once

#include "engine/core/FileData.h"
#include "engine/jobs/AsyncJob.h"
#include "engine/render/DebugResourceNameHolder.h"
#include "engine/render/Resource.h"

#include <plat/d3d11.h>

#include <boost/noncopyable.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct ID3D11UnorderedAccessView;

namespace QNL {

// Serialises the creation of texture views over the whole process.
extern std::mutex viewCreationMutex;

enum TextureState : int32_t {
    TextureLoading = 0,
    TextureReady = 1,
    TextureFailed = 2,
    TextureReleased = 3,
};

class Texture : public Resource {
public:
    // The load job of one file texture. It holds a reference to the texture until it has
    // run, so a sweep of the registry cannot destroy the texture under it.
    class AsyncLoad : public AsyncJob, private boost::noncopyable {
    public:
        explicit AsyncLoad(Texture* texture);
        ~AsyncLoad() override;
        void Run() override;

    private:
        RefPtr<Texture> texture_;
        FileData fileData_;
    };

    // Wraps an existing Direct3D texture, taking over the caller's reference. viewFormat 0
    // means the shader and unordered-access views use the resource's own format. Names
    // itself "created_texture2D_0x<address>" (1D, 3D alike), makes the views its bind flags
    // allow and is ready.
    Texture(ID3D11Resource* texture, uint32_t viewFormat);
    // The same for one slice of a 2D texture array: its depth-stencil, render-target and shader
    // views see that slice alone (the shader view as an array of one slice), so a pass draws
    // straight into the slice. The resource, and so getDesc, stays the whole array's.
    Texture(ID3D11Resource* texture, uint32_t viewFormat, uint32_t arraySlice);
    // A file texture named path (the normalised registry key), loading.
    explicit Texture(const std::wstring& path);
    // A new file texture. Synchronous: loaded (or failed) on return. Asynchronous: its job is
    // handed to the "TexLoader" pool through Graphics::addTexLoaderJob, which may wait while
    // the pool is busy; the caller already holds the texture when the job can first drop it.
    static RefPtr<Texture> loadFile(const std::wstring& path, bool async);
    ~Texture() override;

    // True exactly when the state is ready.
    bool isLoaded() const override;
    // Releases the Direct3D objects and loads the file again on the calling thread.
    virtual bool reload();

    // The views wait while the texture is loading; a failed or released texture answers at
    // once with what exists (null during a load).
    ID3D11ShaderResourceView* getShaderView() const;
    // The render-target view, or the depth-stencil view when there is none.
    ID3D11View* getTargetView() const;
    // Made on the first request; null when the device refuses it (tried again next time).
    ID3D11UnorderedAccessView* getUAV();
    // A depth-stencil view that writes neither depth nor stencil, so shaders may read the
    // texture while it is bound: made on the first request (render thread); null for a
    // texture without a depth-stencil view or when the device refuses it.
    ID3D11DepthStencilView* getReadOnlyDepthStencilView();
    // The description of a 2D resource (zeroed for other dimensions), without waiting. A
    // texture without a resource (still loading, failed) logs and stops the program.
    void getDesc(D3D11_TEXTURE2D_DESC* description) const;
    void setDebugName(const std::string& name);

    TextureState getState() const { return static_cast<TextureState>(state_.load(std::memory_order_acquire)); }
    // The raw objects, without waiting.
    ID3D11Resource* getResource() const { return resource_; }
    D3D11_RESOURCE_DIMENSION getDimension() const;
    uint32_t getViewFormat() const { return viewFormat_; }
    // The array slice that the views see, or -1 when they see the whole resource.
    int32_t getArraySlice() const { return arraySlice_; }
    ID3D11RenderTargetView* getRenderTargetView() const { return renderTargetView_; }
    ID3D11DepthStencilView* getDepthStencilView() const { return depthStencilView_; }
    ID3D11UnorderedAccessView* getUnorderedAccessView() const { return unorderedAccessView_; }

    // The load steps, in the order loadFromFile runs them.
    bool loadFromFile();
    FileData readFileData() const;
    bool createFromMemory(const FileData& file);
    void createViews(uint32_t format);
    void createUAV();
    // Sets the state to released, then releases the resource and every view.
    void releaseDeviceObjects();

    // Textures alive in the process.
    static int liveCount();

private:
    // The constructors' common part: the name, the views and the ready state.
    void initCreated();
    // createViews for a texture of one array slice.
    void createSliceViews(uint32_t bindFlags, uint32_t format);
    void waitWhileLoading() const;
    // Releases the resource and every view, leaving the state as it is.
    void releaseObjects();
    void publish(TextureState state) { state_.store(state, std::memory_order_release); }

    ID3D11Resource* resource_ = nullptr;
    ID3D11ShaderResourceView* shaderView_ = nullptr;
    ID3D11RenderTargetView* renderTargetView_ = nullptr;
    ID3D11DepthStencilView* depthStencilView_ = nullptr;
    ID3D11DepthStencilView* readOnlyDepthStencilView_ = nullptr;
    ID3D11UnorderedAccessView* unorderedAccessView_ = nullptr;
    std::atomic<int32_t> state_{TextureLoading};
    uint32_t viewFormat_ = 0;
    int32_t arraySlice_ = -1;
};

} // namespace QNL
