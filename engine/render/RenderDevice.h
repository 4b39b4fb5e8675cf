// The render device: the Direct3D 11 immediate context with the engine's bindings, draws,
// maps, compute dispatch, cameras and engine constants. Graphics makes one, "main", and
// keeps it in its device list as a boost::shared_ptr.
//
// Threads: the main thread only. The thread that makes the device is the render thread;
// a device call from another thread logs and stops the program.
// Locks: every call into the immediate context is made under the device's own use lock
// (ResourceLock on the device), taken for that one call and never held across another
// device operation. Code outside the device that needs the raw context takes a
// ResourceLock on the device for exactly its own context calls.
// Caches: the six shaders, pixel- and vertex-shader textures 0..15, vertex buffers per
// slot, the index buffer and the raster state remember what the device last bound and
// skip a bind of the same object. Bindings made directly on the context are not seen.
#pragma once

#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/material/ComputeShader.h"
#include "engine/material/DomainShader.h"
#include "engine/material/GeometryShader.h"
#include "engine/material/HullShader.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"
#include "engine/render/BlendState.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/DepthStencilState.h"
#include "engine/render/LogHRESULT.h"
#include "engine/render/RasterState.h"
#include "engine/render/Resource.h"
#include "engine/render/ResourceLock.h"
#include "engine/render/Texture.h"
#include "engine/scene/Frustum.h"

#include <plat/d3d11.h>
#include <plat/d3dx.h>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace QNL {

class Camera;
class Material;
class RenderQueue;
class TriMesh;

// The vertex buffer last bound to one input slot (the buffer is not owned).
struct VertexBufferBinding {
    ID3D11Buffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

// The index buffer last bound (the buffer is not owned); stride 2 or 4.
struct IndexBufferBinding {
    ID3D11Buffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

class RenderDevice : public Resource,
                     public boost::enable_shared_from_this<RenderDevice> {
public:
    static constexpr int instancingBufferCount = 10;
    // Bytes of one instance in an instancing buffer.
    static constexpr uint32_t instanceEntrySize = 48;
    // Items of the largest render queue, and elements of the largest instancing buffer.
    static constexpr uint32_t maxInstances = 119156;
    static constexpr uint32_t cameraConstantsSize = 640;
    static constexpr int ENGINE_PARAMS_COUNT = 4;
    // Pixel- and vertex-shader texture slots whose binding is cached.
    static constexpr uint32_t cachedTextureSlots = 16;

    // Takes over the caller's reference to the context. The calling thread becomes the
    // render thread.
    RenderDevice(ID3D11DeviceContext* context, const std::string& name);
    ~RenderDevice() override;

    // Makes the 640-byte camera constant buffer and the ten instancing buffers. Always true.
    bool init();
    // Stops the program when called from a thread other than the render thread.
    void checkThread() const;
    // Whether the calling thread may use the device (checkThread would pass).
    bool isRenderThread() const;
    // Selects the pass record of the materials that are bound next.
    void setRenderPass(uint32_t pass) { m_renderPass = pass; }
    uint32_t getRenderPass() const { return m_renderPass; }

    // ---- shaders: true when the stage ends up with a Direct3D shader ----
    bool setPixelShader(const RefPtr<PixelShader>& shader);
    // Also binds the shader's input layout (none for a null shader).
    bool setVertexShader(const RefPtr<VertexShader>& shader);
    bool setGeometryShader(const RefPtr<GeometryShader>& shader);
    bool setDomainShader(const RefPtr<DomainShader>& shader);
    bool setHullShader(const RefPtr<HullShader>& shader);
    bool setComputeShader(const RefPtr<ComputeShader>& shader);
    // The material's raster state, pixel and vertex shader and textures for the current
    // pass; false (nothing bound, nothing to draw) for a null material, a pass without a
    // vertex shader, a shader whose Direct3D object is not made, or a pass other than the
    // depth pass without a pixel shader.
    bool setMaterial(Material* material);
    // The material pass that writes depth alone.
    static constexpr uint32_t depthPass = 0;
    // Whether a pass can draw with this pixel shader: a made one, or none in the depth pass.
    static bool pixelShaderReady(const PixelShader* pixelShader, uint32_t pass);

    // ---- constant buffers (slots 0..14; slot 15 and above are logged and refused) ----
    // The buffer must not be null.
    void VSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer);
    void PSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer);
    // A null buffer empties the slot.
    void GSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer);
    void DSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer);
    void HSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer);
    void CSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer);

    // ---- shader resources and unordered-access views ----
    // Slots 0..127; slots below 16 are cached. A null texture empties the slot.
    void BindVSTexture(uint32_t slot, const RefPtr<Texture>& texture);
    // The buffer's shader view (none is made here); the texture cache is not touched.
    void BindVSTexture(uint32_t slot, const RefPtr<DataBuffer>& buffer);
    void BindGSTexture(uint32_t slot, const RefPtr<Texture>& texture);
    void BindCSTexture(uint32_t slot, const RefPtr<Texture>& texture);
    void BindCSTexture(uint32_t slot, const RefPtr<DataBuffer>& buffer);
    // Slots 0..7. The texture's view is made on first use.
    void BindCSUAV(uint32_t slot, const RefPtr<Texture>& texture);
    // A buffer without an unordered-access view gets one of format 0 first.
    void BindCSUAV(uint32_t slot, const RefPtr<DataBuffer>& buffer);
    void UnbindCSUAV(uint32_t slot);
    void unbindCSTexture(uint32_t slot);
    // Slot -1 (0xFFFFFFFF) binds nothing; slots below 16 are cached.
    void bindPSTexture(uint32_t slot, const RefPtr<Texture>& texture);
    // Pixel-shader slots 0..7 in one call over the range of changed entries. Null entries
    // never change the cache. Returns whether anything changed.
    bool bindPSTextures(const RefPtr<Texture> (&textures)[8]);
    // Empties pixel- and vertex-shader slots 0..15 where a texture is cached.
    void unbindTextures();
    // Unbinds shaders, shader resources, samplers, constant buffers, index buffer and input
    // layout, and forgets every cache.
    void unbindAll();

    // ---- input assembler and fixed-function state ----
    // Offset 0, stride = the buffer's structure byte stride. A null buffer empties the slot.
    void bindVertexBuffer(uint32_t slot, const RefPtr<DataBuffer>& buffer);
    // Stride 2 binds 16-bit, stride 4 32-bit indices; any other stride stops the program.
    void bindIndexBuffer(const RefPtr<DataBuffer>& buffer);
    // The states must not be null.
    void setRasterState(const RefPtr<RasterState>& state);
    void setBlendState(const RefPtr<BlendState>& state);
    void setDepthStencilState(const RefPtr<DepthStencilState>& state, uint32_t stencilRef);
    void setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
    // The seven default samplers of Graphics to slots 0..6 of all six stages.
    void setDefaultSamplers();

    // ---- drawing ----
    void draw(uint32_t vertexCount);
    void drawIndexed(uint32_t indexCount);
    // Binds the mesh's buffers (vertex slot 0) and draws one of its sub-meshes.
    void drawSubmeshInstanced(TriMesh* mesh, uint32_t subMesh, uint32_t instanceCount);
    // The smallest instancing buffer that holds count instances; above 119156 the
    // program stops.
    RefPtr<DataBuffer> getInstanceBuffer(uint32_t count);
    // Draws a render queue sorted by batch key: the instance data goes to input slot 1,
    // and each run of equal batch keys is one instanced draw.
    void drawRenderQueue(const RenderQueue* queue);
    // While on, every draw runs under a copy of the bound raster state with the scissor test
    // on and one scissor of no pixels: the draw's programs and pipeline state are made as for
    // the real draw, but no pixel is written. The bound state and scissors are put back after
    // each draw. Draws still count.
    void setHiddenDraws(bool hidden) { m_hiddenDraws = hidden; }
    bool hiddenDraws() const { return m_hiddenDraws; }

    // ---- data transfer and compute ----
    // A successful map counts in the map counter; a refusal is logged and returned.
    HRESULT Map(RefPtr<DataBuffer> buffer, uint32_t subresource, D3D11_MAP mapType, uint32_t mapFlags,
                D3D11_MAPPED_SUBRESOURCE* mapped);
    // DXGI_ERROR_WAS_STILL_DRAWING is returned without a log line.
    HRESULT Map(RefPtr<Texture> texture, uint32_t subresource, D3D11_MAP mapType, uint32_t mapFlags,
                D3D11_MAPPED_SUBRESOURCE* mapped);
    void Unmap(RefPtr<DataBuffer> buffer, uint32_t subresource);
    void unmapTexture(RefPtr<Texture> texture, uint32_t subresource);
    // Subresource 0 of the texture; a null box updates all of it.
    void updateTexture(const RefPtr<Texture>& texture, const D3D11_BOX* box, const void* data, uint32_t rowPitch,
                       uint32_t depthPitch);
    // Binds the shader, dispatches x * y * 1 groups and unbinds the compute stage.
    void dispatch(const RefPtr<ComputeShader>& shader, uint32_t groupsX, uint32_t groupsY);
    // Writes count elements into the buffer through a discarding map; a refused map, or more
    // bytes than the buffer holds, logs "Update FAILED!" and copies nothing.
    template <class Element> HRESULT updateBuffer(RefPtr<DataBuffer> buffer, const Element* data, unsigned count) {
        if (buffer && uint64_t(sizeof(Element)) * count > buffer->byteWidth()) {
            if (::QNL::getLogLevel() <= 2)
                ::QNL::LogLine("RenderDevice.cpp", __LINE__).stream()
                    << "Update FAILED! " << uint64_t(sizeof(Element)) * count << " bytes into a buffer of "
                    << buffer->byteWidth();
            return E_INVALIDARG;
        }
        D3D11_MAPPED_SUBRESOURCE mapped{};
        const HRESULT result = Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        if (FAILED(result)) {
            if (::QNL::getLogLevel() <= 2)
                ::QNL::LogLine("RenderDevice.cpp", __LINE__).stream() << "Update FAILED!";
            logHRESULT("RenderDevice.cpp", __LINE__, result);
            return result;
        }
        std::memcpy(mapped.pData, data, sizeof(Element) * count);
        Unmap(buffer, 0);
        return result;
    }

    // ---- frame query ----
    // Ends the application's frame query.
    void endFrameQuery();
    // Hands the work recorded so far to the GPU, which may start on it while more is recorded.
    void flush();
    // Reads the frame query without waiting: done is non-zero once the GPU reached it.
    // Returns whether the read succeeded.
    bool pollFrameQuery(BOOL& done);

    // ---- cameras, render targets, engine constants ----
    // Binds the camera's targets and a viewport over target 0 (or the depth target), sets
    // engine parameter 1 to the target size and updates the camera constants.
    bool setCamera(const Camera* camera);
    // Fills the camera constant buffer and binds it to slot 0 of every stage; false when
    // the buffer could not be mapped.
    bool updateCameraConstants(const Camera* camera);
    // Index 4 and above stops the program; negative indices are logged and refused.
    void SetEngineParams(int index, D3DXVECTOR4 value);
    const D3DXVECTOR4& getEngineParams(int index) const { return m_engineParams[index]; }
    // The projection and engine parameter 1 that the camera constants last filled hold (what
    // the shaders read as g_mProj and g_EngineParam1); identity and zeros before any fill.
    const D3DXMATRIX& getBoundProjection() const { return m_boundProjection; }
    const D3DXVECTOR4& getBoundEngineParam1() const { return m_boundEngineParam1; }
    // The view volume of the camera whose constants were last filled (no planes before).
    const Frustum& getBoundFrustum() const { return m_boundFrustum; }
    // The texture as the only render target, no depth, a viewport over it.
    void setRenderTarget(const RefPtr<Texture>& texture);
    void unbindRenderTargets();
    // Clears by bind flag: render target with the colour, unordered access with zeros,
    // depth to 1 (and stencil to 0 for D24S8).
    void clearTexture(const RefPtr<Texture>& texture, D3DXVECTOR4 colour);

    // ---- frame statistics ----
    void resetDrawCalls();
    int32_t getDrawCalls() const;
    void resetStatCounter();
    int32_t getStatCounter() const;
    // The two map counters' sum; both return to zero.
    int32_t takeCounterPair();

    ID3D11DeviceContext* getContext() const { return m_pContext; }
    const std::string& getName() const { return m_deviceName; }
    const RefPtr<DataBuffer>& cameraConstants() const { return m_cameraConstants; }
    const RefPtr<DataBuffer>& instancingBuffer(int index) const { return m_instanceBuffers[index]; }
    // The elements of instancing buffer i: 119156 * 2^(i+1) / 1024.
    static uint32_t instancingEntries(int index);

private:
    // One context call under the device's use lock.
    template <class Call> void locked(Call&& call) {
        ResourceLock lock(this);
        call(m_pContext);
    }
    // Logs "<operation>(<slot>) FAILED (max slot=<limit>)" when slot >= limit.
    static bool slotAllowed(const char* operation, uint32_t slot, uint32_t limit);
    // One draw call on the context, hidden while hidden draws are on.
    template <class Call> void submitDraw(Call&& call);
    // The shader setters' common steps; afterBind runs on a bind with the stage's object.
    template <class Stage, class Object, class AfterBind>
    bool setStageShader(RefPtr<Stage>& cached, const RefPtr<Stage>& shader,
                        void (ID3D11DeviceContext::*set)(Object*, ID3D11ClassInstance* const*, UINT),
                        AfterBind&& afterBind);
    void bindConstants(void (ID3D11DeviceContext::*set)(UINT, UINT, ID3D11Buffer* const*), const char* operation,
                       uint32_t slot, const RefPtr<DataBuffer>& buffer);
    void bindCachedTexture(void (ID3D11DeviceContext::*set)(UINT, UINT, ID3D11ShaderResourceView* const*),
                           RefPtr<Texture>& cached, uint32_t slot, const RefPtr<Texture>& texture);

    std::string m_deviceName;
    ID3D11DeviceContext* m_pContext;
    ID3DUserDefinedAnnotation* m_pAnnotation = nullptr;
    D3DXVECTOR4 m_engineParams[ENGINE_PARAMS_COUNT] = {};
    D3DXMATRIX m_boundProjection{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_boundEngineParam1{0.0f, 0.0f, 0.0f, 0.0f};
    Frustum m_boundFrustum;
    RefPtr<DataBuffer> m_cameraConstants;
    std::array<RefPtr<DataBuffer>, instancingBufferCount> m_instanceBuffers;
    RefPtr<PixelShader> m_pixelShader;
    RefPtr<VertexShader> m_vertexShader;
    RefPtr<GeometryShader> m_geometryShader;
    RefPtr<DomainShader> m_domainShader;
    RefPtr<HullShader> m_hullShader;
    RefPtr<ComputeShader> m_computeShader;
    std::array<RefPtr<Texture>, cachedTextureSlots> m_psTextures;
    std::array<RefPtr<Texture>, cachedTextureSlots> m_vsTextures;
    std::map<uint32_t, VertexBufferBinding> m_vertexBuffers;
    IndexBufferBinding m_indexBuffer;
    RefPtr<RasterState> m_rasterState;
    uint32_t m_renderPass = 0;
    bool m_hiddenDraws = false;
    std::atomic<int32_t> m_mapCount{0};
    int32_t m_mapCount2 = 0;
    int32_t m_instancesDrawn = 0;
    uint64_t m_renderThread = 0;
    int32_t m_drawCount = 0;
    int32_t m_drawIndexedCount = 0;
    int32_t m_drawInstancedCount = 0;
};

} // namespace QNL

// Log lines of the device's split sources carry the device's own source name.
#define QNL_DEVICE_LOG(level)                                                                                \
    if (::QNL::getLogLevel() > static_cast<uint64_t>(level)) {                                               \
    } else                                                                                                   \
        ::QNL::LogLine("RenderDevice.cpp", __LINE__).stream()
#define QNL_DEVICE_STOP ::QNL::LogLine("RenderDevice.cpp", __LINE__, true).stream()
