// Work on the immediate context: draws, the render queue with hardware instancing, maps,
// texture updates and compute dispatch.
#include "engine/render/RenderDevice.h"

#include "engine/core/Guarded.h"
#include "engine/render/DebugResourceNameHolder.h"
#include "engine/render/Graphics.h"
#include "engine/scene/RenderQueue.h"
#include "engine/scene/TriMesh.h"

#include <cstring>

namespace QNL {

namespace {

constexpr SourceLocation deviceSource(int line) {
    return SourceLocation{"RenderDevice.cpp", line};
}

// The registered resource of an id; id 0 names none without asking the registry.
template <class T> RefPtr<T> lookUp(const ResourceManager<T>& registry, uint16_t id) {
    return id ? registry.getById(id) : RefPtr<T>();
}

// The bound raster state's description (the default state's for none) with the scissor on.
D3D11_RASTERIZER_DESC scissoredDescription(ID3D11RasterizerState* bound) {
    D3D11_RASTERIZER_DESC description{};
    if (bound) {
        bound->GetDesc(&description);
    } else {
        description.FillMode = D3D11_FILL_SOLID;
        description.CullMode = D3D11_CULL_BACK;
        description.DepthClipEnable = TRUE;
    }
    description.ScissorEnable = TRUE;
    return description;
}

} // namespace

template <class Call> void RenderDevice::submitDraw(Call&& call) {
    if (!m_hiddenDraws) {
        locked(call);
        return;
    }
    ID3D11RasterizerState* bound = nullptr;
    locked([&bound](ID3D11DeviceContext* context) { context->RSGetState(&bound); });
    // Made outside the use lock: the state factory may call into the device.
    const RefPtr<RasterState> scissored = Graphics::getInstance()->CreateRasterState(scissoredDescription(bound));
    locked([&](ID3D11DeviceContext* context) {
        UINT count = D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE;
        D3D11_RECT saved[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
        context->RSGetScissorRects(&count, saved);
        const D3D11_RECT none{0, 0, 0, 0};
        if (scissored && scissored->get()) {
            context->RSSetState(scissored->get());
            context->RSSetScissorRects(1, &none);
            call(context);
        }
        context->RSSetState(bound);
        context->RSSetScissorRects(count, saved);
    });
    if (bound)
        bound->Release();
}

void RenderDevice::draw(uint32_t vertexCount) {
    checkThread();
    submitDraw([&](ID3D11DeviceContext* context) { context->Draw(vertexCount, 0); });
    ++m_drawCount;
}

void RenderDevice::drawIndexed(uint32_t indexCount) {
    checkThread();
    submitDraw([&](ID3D11DeviceContext* context) { context->DrawIndexed(indexCount, 0, 0); });
    ++m_drawIndexedCount;
}

void RenderDevice::drawSubmeshInstanced(TriMesh* mesh, uint32_t subMesh, uint32_t instanceCount) {
    checkThread();
    bindVertexBuffer(0, mesh->getVertexBuffer());
    bindIndexBuffer(mesh->getIndexBuffer());
    const TriMesh::SubMesh& part = mesh->subMeshes()[subMesh];
    submitDraw([&](ID3D11DeviceContext* context) {
        context->DrawIndexedInstanced(part.indexCount, instanceCount, part.firstIndex, 0, 0);
    });
    ++m_drawInstancedCount;
}

RefPtr<DataBuffer> RenderDevice::getInstanceBuffer(uint32_t count) {
    for (int i = 0; i < instancingBufferCount; ++i)
        if (instancingEntries(i) >= count)
            return m_instanceBuffers[i];
    QNL_DEVICE_STOP << "TOTAL instances count is greater than MAX instances count";
    return RefPtr<DataBuffer>();
}

void RenderDevice::drawRenderQueue(const RenderQueue* queue) {
    const uint32_t count = queue->size();
    if (count == 0)
        return;
    const RenderItem* items = queue->getItems();
    RefPtr<DataBuffer> instances = getInstanceBuffer(count);

    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(Map(instances, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        QNL_DEVICE_STOP << "Mapping of instance buffer failed!";
    auto* out = static_cast<uint8_t*>(mapped.pData);
    for (uint32_t k = 0; k < count; ++k)
        std::memcpy(out + size_t(instanceEntrySize) * k, &items[k].instance, instanceEntrySize);
    Unmap(instances, 0);
    bindVertexBuffer(1, instances);

    Graphics* graphics = Graphics::getInstance();
    uint32_t start = 0;
    while (start < count) {
        const RenderItem& first = items[start];
        uint32_t end = start + 1;
        while (end < count && RenderItem::keyEqual(items[end], first))
            ++end;

        const RefPtr<PixelShader> pixelShader = lookUp(graphics->pixelShaders, first.pixelShader);
        // A run whose pixel shader is gone or not made would draw depth without colour.
        const bool pixelShaderGone = first.pixelShader != 0 && !pixelShader;
        if (pixelShaderGone || !pixelShaderReady(pixelShader.get(), queue->getPass())) {
            start = end;
            continue;
        }
        if (first.rasterState != 0)
            setRasterState(lookUp(graphics->rasterStates, first.rasterState));
        setVertexShader(lookUp(graphics->vertexShaders, first.vertexShader));
        setGeometryShader(lookUp(graphics->geometryShaders, first.geometryShader));
        setPixelShader(pixelShader);
        bindIndexBuffer(lookUp(graphics->dataBuffers, first.indexBuffer));
        bindVertexBuffer(0, lookUp(graphics->dataBuffers, first.vertexBuffer));
        RefPtr<Texture> textures[8];
        for (int slot = 0; slot < 8; ++slot)
            textures[slot] = lookUp(graphics->textures, first.textures[slot]);
        bindPSTextures(textures);

        checkThread();
        const uint32_t indexCount = first.indexCount;
        const uint32_t startIndex = first.firstIndex;
        submitDraw([&](ID3D11DeviceContext* context) {
            context->DrawIndexedInstanced(indexCount, end - start, startIndex, 0, start);
        });
        ++m_drawInstancedCount;
        m_instancesDrawn += static_cast<int32_t>(end - start);
        start = end;
    }
}

HRESULT RenderDevice::Map(RefPtr<DataBuffer> buffer, uint32_t subresource, D3D11_MAP mapType, uint32_t mapFlags,
                          D3D11_MAPPED_SUBRESOURCE* mapped) {
    HRESULT result = E_FAIL;
    guardedStep(deviceSource(__LINE__), "Graphics::Map(buff)", [&] {
        checkThread();
        if (!buffer)
            QNL_DEVICE_STOP << "NULL buffer";
        ID3D11Buffer* object = buffer->get();
        locked([&](ID3D11DeviceContext* context) { result = context->Map(object, subresource, mapType, mapFlags, mapped); });
        if (FAILED(result)) {
            QNL_DEVICE_LOG(0) << "Map DataBuffer resource " << "[" << buffer.get() << ", "
                              << DebugResourceNameHolder::getName(object) << "]" << " FAILED!";
            logHRESULT("RenderDevice.cpp", __LINE__, result);
            return;
        }
        m_mapCount.fetch_add(1);
    });
    return result;
}

HRESULT RenderDevice::Map(RefPtr<Texture> texture, uint32_t subresource, D3D11_MAP mapType, uint32_t mapFlags,
                          D3D11_MAPPED_SUBRESOURCE* mapped) {
    HRESULT result = E_FAIL;
    guardedStep(deviceSource(__LINE__), "Graphics::Map(tex)", [&] {
        checkThread();
        if (!texture)
            QNL_DEVICE_STOP << "NULL texture";
        ID3D11Resource* object = texture->getResource();
        locked([&](ID3D11DeviceContext* context) { result = context->Map(object, subresource, mapType, mapFlags, mapped); });
        if (FAILED(result) && result != DXGI_ERROR_WAS_STILL_DRAWING) {
            QNL_DEVICE_LOG(0) << "Map Texture resource " << "[" << texture.get() << ", "
                              << DebugResourceNameHolder::getName(object) << "]" << " FAILED!";
            logHRESULT("RenderDevice.cpp", __LINE__, result);
        }
    });
    return result;
}

void RenderDevice::Unmap(RefPtr<DataBuffer> buffer, uint32_t subresource) {
    checkThread();
    ID3D11Buffer* object = buffer ? buffer->get() : nullptr;
    locked([&](ID3D11DeviceContext* context) { context->Unmap(object, subresource); });
}

void RenderDevice::unmapTexture(RefPtr<Texture> texture, uint32_t subresource) {
    ID3D11Resource* object = texture ? texture->getResource() : nullptr;
    locked([&](ID3D11DeviceContext* context) { context->Unmap(object, subresource); });
}

void RenderDevice::updateTexture(const RefPtr<Texture>& texture, const D3D11_BOX* box, const void* data,
                                 uint32_t rowPitch, uint32_t depthPitch) {
    checkThread();
    if (!texture)
        QNL_DEVICE_STOP << "NULL texture";
    ID3D11Resource* object = texture->getResource();
    locked([&](ID3D11DeviceContext* context) {
        context->UpdateSubresource(object, 0, box, data, rowPitch, depthPitch);
    });
}

void RenderDevice::dispatch(const RefPtr<ComputeShader>& shader, uint32_t groupsX, uint32_t groupsY) {
    setComputeShader(shader);
    checkThread();
    locked([&](ID3D11DeviceContext* context) { context->Dispatch(groupsX, groupsY, 1); });
    setComputeShader(RefPtr<ComputeShader>());
}

} // namespace QNL
