// The renderer's small shared operations: exchanging two texture references and updates of one
// constant record.
#include <game/render/RenderUtils.h>

#include <engine/render/Graphics.h>
#include <engine/render/ResourceLock.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(RenderUtils, TexturesChangePlacesWithoutCountingReferences) {
    QNL::RefPtr<QNL::Texture> a(new QNL::Texture(L"a.png")), b(new QNL::Texture(L"b.png"));
    QNL::Texture* first = a.get();
    QNL::Texture* second = b.get();
    const auto countsBefore = std::make_pair(first->refCount(), second->refCount());
    QNL::swapTextures(a, b);
    EXPECT_EQ(a.get(), second);
    EXPECT_EQ(b.get(), first);
    EXPECT_EQ(std::make_pair(first->refCount(), second->refCount()), countsBefore);
}

TEST(RenderUtils, AConstantRecordIsWrittenWholeThroughADiscardingMap) {
    QNL::Graphics& graphics = *QNL::Graphics::getInstance();
    const boost::shared_ptr<QNL::RenderDevice>& device = graphics.getRenderDevice(0);
    device->init();
    struct SunParams {
        float values[40];
    } params{};
    for (int i = 0; i < 40; ++i)
        params.values[i] = float(i);
    QNL::RefPtr<QNL::DataBuffer> buffer = graphics.CreateConstantBuffer(sizeof(SunParams));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(QNL::updateConstantBuffer(*device, buffer, params), S_OK);
    // Read back through a staging copy.
    D3D11_BUFFER_DESC desc{sizeof(SunParams), D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* staging = nullptr;
    ASSERT_EQ(graphics.getD3DDevice()->CreateBuffer(&desc, nullptr, &staging), S_OK);
    {
        QNL::ResourceLock lock(device.get());
        ID3D11DeviceContext* context = device->getContext();
        context->CopyResource(staging, buffer->get());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        EXPECT_EQ(std::memcmp(mapped.pData, &params, sizeof(SunParams)), 0);
        context->Unmap(staging, 0);
    }
    staging->Release();
    buffer.reset();
    QNL::Graphics::destroyInstance();
}

} // namespace
