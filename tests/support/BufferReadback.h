// A GPU buffer's contents read back through a staging copy, as floats.
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace testsupport {

// The buffer's words as floats; zeros (and a test failure) when it cannot be read.
inline std::vector<float> readBufferFloats(const QNL::RefPtr<QNL::DataBuffer>& buffer) {
    std::vector<float> values(buffer ? buffer->byteWidth() / 4 : 0);
    if (!buffer) {
        ADD_FAILURE() << "no buffer to read";
        return values;
    }
    QNL::Graphics* graphics = QNL::Graphics::getInstance();
    D3D11_BUFFER_DESC description{buffer->byteWidth(), D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* staging = nullptr;
    EXPECT_EQ(graphics->getD3DDevice()->CreateBuffer(&description, nullptr, &staging), S_OK);
    if (!staging)
        return values;
    QNL::ResourceLock lock(graphics->getDevice(0).get());
    ID3D11DeviceContext* context = graphics->immediateContext;
    context->CopyResource(staging, buffer->get());
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    if (mapped.pData) {
        std::memcpy(values.data(), mapped.pData, values.size() * 4);
        context->Unmap(staging, 0);
    }
    staging->Release();
    return values;
}

} // namespace testsupport
