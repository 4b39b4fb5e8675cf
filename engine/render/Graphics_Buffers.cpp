// Graphics: the GPU buffer factory.
#include "engine/render/Graphics.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"

#include <cstdint>
#include <string>

namespace QNL {

namespace {

D3D11_BUFFER_DESC bufferDescription(UINT byteWidth, D3D11_USAGE usage, UINT bind, UINT cpuAccess, UINT stride) {
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = byteWidth;
    description.Usage = usage;
    description.BindFlags = bind;
    description.CPUAccessFlags = cpuAccess;
    description.MiscFlags = 0;
    description.StructureByteStride = stride;
    return description;
}

// The bytes of count elements; 0, which the device refuses, when they exceed 32 bits.
UINT byteWidthOf(uint32_t count, uint32_t size) {
    const uint64_t bytes = uint64_t(count) * size;
    return bytes > UINT32_MAX ? 0u : UINT(bytes);
}

std::string sizedName(const char* kind, uint32_t count, uint32_t size) {
    return std::string(kind) + "[" + std::to_string(count) + ", " + std::to_string(size) + "]";
}

// Names a made buffer, or writes the factory's own failure line and gives an empty one.
RefPtr<DataBuffer> namedBuffer(const RefPtr<DataBuffer>& buffer, const char* failureLine, const std::string& name) {
    if (!buffer || !buffer->get()) {
        QLOG(2) << failureLine;
        return RefPtr<DataBuffer>();
    }
    buffer->setDebugName(name);
    return buffer;
}

} // namespace

RefPtr<DataBuffer> Graphics::CreateDataBuffer(const D3D11_BUFFER_DESC& description, const void* initialData) {
    RefPtr<DataBuffer> result;
    guardedStep(QNL_HERE, [&] {
        auto* buffer = new DataBuffer(d3dDevice, description, initialData);
        if (buffer->get()) {
            result = dataBuffers.add(buffer);
            return;
        }
        QLOG(2) << "CreateDataBuffer FAILED!";
        RefPtr<DataBuffer> failed(buffer);
    });
    return result;
}

RefPtr<DataBuffer> Graphics::CreateConstantBuffer(uint32_t size) {
    RefPtr<DataBuffer> buffer = CreateDataBuffer(
        bufferDescription(size, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0), nullptr);
    return namedBuffer(buffer, "CreateConstantBuffer FAILED", "ConstantBuffer[sz:" + std::to_string(size) + "]");
}

RefPtr<DataBuffer> Graphics::CreateStaticVertexBuffer(const void* data, uint32_t count, uint32_t vertexSize) {
    RefPtr<DataBuffer> buffer = CreateDataBuffer(
        bufferDescription(byteWidthOf(count, vertexSize), D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0,
                          vertexSize),
        data);
    return namedBuffer(buffer, "CreateStaticVertexBuffer FAILED", sizedName("Static VB", count, vertexSize));
}

RefPtr<DataBuffer> Graphics::CreateDynamicVertexBuffer(uint32_t count, uint32_t vertexSize) {
    RefPtr<DataBuffer> buffer = CreateDataBuffer(bufferDescription(byteWidthOf(count, vertexSize), D3D11_USAGE_DYNAMIC,
                                                                   D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE,
                                                                   vertexSize),
                                                 nullptr);
    return namedBuffer(buffer, "CreateDynamicVertexBuffer FAILED", sizedName("Dynamic VB", count, vertexSize));
}

RefPtr<DataBuffer> Graphics::CreateStaticIndexBuffer(const void* data, uint32_t count, uint32_t indexSize) {
    RefPtr<DataBuffer> buffer = CreateDataBuffer(
        bufferDescription(byteWidthOf(count, indexSize), D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0,
                          indexSize),
        data);
    return namedBuffer(buffer, "CreateStaticIndexBuffer FAILED", sizedName("Static IB", count, indexSize));
}

RefPtr<DataBuffer> Graphics::CreateDynamicIndexBuffer(uint32_t count, uint32_t indexSize) {
    RefPtr<DataBuffer> buffer = CreateDataBuffer(bufferDescription(byteWidthOf(count, indexSize), D3D11_USAGE_DYNAMIC,
                                                                   D3D11_BIND_INDEX_BUFFER, D3D11_CPU_ACCESS_WRITE,
                                                                   indexSize),
                                                 nullptr);
    return namedBuffer(buffer, "CreateDynamicIndexBuffer FAILED", sizedName("Dynamic IB", count, indexSize));
}

} // namespace QNL
