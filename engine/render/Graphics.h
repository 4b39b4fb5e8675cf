// The engine's graphics root object. (The least that the shell needs: the Direct3D 11
// device, render device 0, the two job pools, queries, the render view, the resource
// registries with their statistics and release, and the default-scheme flag.)
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/core/TheSingleton.h"

#include <plat/win.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

struct ID3D11Device;
struct ID3D11DeviceContext;

namespace QNL {

class HardwareQuery;
class JobExecutorPool;
class RenderDevice;
class RenderView;

// The kinds of engine resources, one registry each.
enum class ResourceKind {
    Texture,
    DataBuffer,
    HardwareQuery,
    VertexShader,
    PixelShader,
    GeometryShader,
    HullShader,
    DomainShader,
    ComputeShader,
    InputLayout,
    RasterState,
    BlendState,
    DepthStencilState,
    SamplerState,
    Material,
    MaterialSheme,
    Count
};
constexpr size_t resourceKindCount = static_cast<size_t>(ResourceKind::Count);
const char* resourceKindName(ResourceKind kind);

class Graphics : public TheSingleton<Graphics> {
public:
    // Creates the device (feature level 11_0); without one shows "The game needs directx 11
    // video card!" and stays without a device. Makes the job pools and render device 0.
    Graphics();
    ~Graphics();

    bool hasDevice() const { return device_ != nullptr; }
    ID3D11Device* getD3DDevice() const { return device_; }

    // Render device 0; any other index logs and stops.
    const std::shared_ptr<RenderDevice>& getDevice(int index);
    std::shared_ptr<RenderDevice> getRenderDevice(int index);

    // A query of the given kind, registered here; empty when the device refuses.
    RefPtr<HardwareQuery> CreateQuery(UINT kind);
    // A view over a swap chain on the window; empty when it cannot be made.
    RefPtr<RenderView> createView(HWND window, int width, int height);

    void markDefaultShemeComplete();
    bool isDefaultShemeComplete() const { return defaultShemeComplete_; }

    // Keeps a reference to the resource in the registry of its kind (null is ignored).
    void registerResource(ResourceKind kind, const RefPtr<RefCountable>& resource);
    template <class T> void registerResource(ResourceKind kind, const RefPtr<T>& resource) {
        registerResource(kind, RefPtr<RefCountable>(resource.get()));
    }
    size_t registeredCount(ResourceKind kind) const;

    void PrintStatistics();
    // Drops the registry entries that nothing but the registry holds.
    void FreeUnusedResources();
    // Releases the render devices and the device, and empties every registry.
    void cleanUp();

    JobExecutorPool& texLoader() { return *texLoader_; }
    JobExecutorPool& shaderCompiler() { return *shaderCompiler_; }

private:
    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* context_ = nullptr;
    std::shared_ptr<RenderDevice> renderDevice_;
    std::unique_ptr<JobExecutorPool> texLoader_;
    std::unique_ptr<JobExecutorPool> shaderCompiler_;
    bool defaultShemeComplete_ = false;

    mutable std::mutex registryMutex_;
    std::array<std::vector<RefPtr<RefCountable>>, resourceKindCount> registries_;
};

} // namespace QNL
