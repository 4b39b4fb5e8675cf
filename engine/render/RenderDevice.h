// A render device: the Direct3D device with its immediate context, the per-frame buffers and
// the frame statistics. (The least that the shell needs: the per-frame buffers, the frame
// query's end and poll, unbinding, the draw and map counters with their accessors, and the
// render-thread check. The draws themselves come with the render core.)
#pragma once

#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/LogHRESULT.h"
#include "engine/render/Resource.h"
#include "engine/render/ResourceLock.h"

#include <plat/d3d11.h>
#include <plat/d3dx.h>

#include <boost/enable_shared_from_this.hpp>

#include <plat/win.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QNL {

class Camera;

// One batch of a render queue: one indexed instanced draw.
struct RenderBatch {
    UINT indexCount = 0;
    UINT instanceCount = 0;
};

// Locked with ResourceLock for exclusive use of the immediate context.
class RenderDevice : public Resource, public boost::enable_shared_from_this<RenderDevice> {
public:
    static constexpr int instancingBufferCount = 10;
    static constexpr UINT instanceEntrySize = 48;

    // Wraps the context under the name, holding its own reference. The calling thread
    // becomes the render thread.
    RenderDevice(ID3D11DeviceContext* context, const std::string& name);
    ~RenderDevice() override;
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // Makes the camera constants and the ten instancing buffers, replacing earlier ones.
    bool init();

    // Ends the frame query on the immediate context, under the resource lock.
    void endFrameQuery();
    // Reads the frame query without waiting: done is non-zero once the GPU reached it.
    // Returns whether the read succeeded.
    bool pollFrameQuery(BOOL& done);

    void unbindRenderTargets();
    // Clears the pixel- and vertex-shader texture slots 0 to 15.
    void unbindTextures();

    void draw(UINT vertexCount, UINT startVertex = 0);
    void drawIndexed(UINT indexCount);
    void drawSubmeshInstanced(UINT indexCount, UINT instanceCount);
    void drawRenderQueue(const std::vector<RenderBatch>& batches);

    // Maps a data buffer; a successful map adds one to the map counter.
    HRESULT Map(DataBuffer& buffer, UINT mapType, D3D11_MAPPED_SUBRESOURCE& mapped);
    void Unmap(DataBuffer& buffer);
    HRESULT Map(const RefPtr<DataBuffer>& buffer, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                D3D11_MAPPED_SUBRESOURCE* mapped);
    void Unmap(const RefPtr<DataBuffer>& buffer, UINT subresource);

    // Writes count elements into the buffer through a discarding map; a refused map logs
    // "Update FAILED!" and copies nothing.
    template <class Element> HRESULT updateBuffer(RefPtr<DataBuffer> buffer, const Element* data, unsigned count) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        const HRESULT result = Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        if (FAILED(result)) {
            ::QNL::LogLine("RenderDevice", __LINE__).stream() << "Update FAILED!";
            logHRESULT("RenderDevice", __LINE__, result);
            return result;
        }
        std::memcpy(mapped.pData, data, sizeof(Element) * count);
        Unmap(buffer, 0);
        return result;
    }

    // Stores engine parameter index (0 to 3; 1 is the size of the bound target); a larger
    // index logs and stops. The parameters reach the shaders with the camera constants.
    static constexpr int32_t engineParamsCount = 4;
    void SetEngineParams(int32_t index, D3DXVECTOR4 value);
    const D3DXVECTOR4& getEngineParams(int32_t index) const { return engineParams_[index]; }
    // Writes the camera's matrices and the engine parameters into the camera constants and
    // binds them to slot 0 of the vertex and pixel stages; false when the map failed.
    bool updateCameraConstants(Camera* camera);

    // Binds the seven default samplers of Graphics to slots 0 to 6 of every stage.
    void setDefaultSamplers();

    // Frame statistics.
    void resetDrawCalls();
    int32_t getDrawCalls() const;
    void resetStatCounter();
    int32_t getStatCounter() const;
    // The two map counters' sum; both return to zero.
    int32_t takeCounterPair();

    // True on the thread that made the device; elsewhere logs and stops.
    bool checkThread() const;

    ID3D11DeviceContext* getContext() const { return context_; }
    const std::string& getName() const { return name_; }

    const RefPtr<DataBuffer>& cameraConstants() const { return cameraConstants_; }
    const RefPtr<DataBuffer>& instancingBuffer(int index) const { return instancingBuffers_[index]; }
    // The entries of instancing buffer i: 2^(i+1) x 119156 / 1024.
    static UINT instancingEntries(int index);

private:
    ID3D11DeviceContext* context_;
    std::string name_;
    std::thread::id renderThread_;

    RefPtr<DataBuffer> cameraConstants_;
    D3DXVECTOR4 engineParams_[engineParamsCount] = {};
    std::array<RefPtr<DataBuffer>, instancingBufferCount> instancingBuffers_;

    int32_t drawCalls_ = 0;
    int32_t drawIndexedCalls_ = 0;
    int32_t drawInstancedCalls_ = 0;
    int32_t instancesDrawn_ = 0;
    std::atomic<int32_t> bufferMaps_{0};
    int32_t secondMapCounter_ = 0;
};

} // namespace QNL
