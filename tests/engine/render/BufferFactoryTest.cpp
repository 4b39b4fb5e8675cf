#include "RenderTestSupport.h"

#include <engine/render/DebugResourceNameHolder.h>

#include <plat/d3d11.h>

#include <cstring>
#include <vector>

namespace {

using rendertest::logHas;

class BufferFactoryTest : public rendertest::RenderTest {};

TEST_F(BufferFactoryTest, ConvenienceFactoriesFillTheDescriptionAndNameTheBuffer) {
    QNL::Graphics& g = graphics();
    const std::vector<uint8_t> vertices(256, 7);
    const std::vector<uint8_t> indices(12, 1);
    const struct {
        const char* what;
        QNL::RefPtr<QNL::DataBuffer> buffer;
        D3D11_BUFFER_DESC expected;
        const char* name;
    } cases[] = {
        {"constant", g.CreateConstantBuffer(32),
         {32, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0}, "ConstantBuffer[sz:32]"},
        {"static VB", g.CreateStaticVertexBuffer(vertices.data(), 4, 64),
         {256, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 64}, "Static VB[4, 64]"},
        {"dynamic VB", g.CreateDynamicVertexBuffer(100, 20),
         {2000, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 20}, "Dynamic VB[100, 20]"},
        {"static IB", g.CreateStaticIndexBuffer(indices.data(), 6, 2),
         {12, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0, 0, 2}, "Static IB[6, 2]"},
        {"dynamic IB", g.CreateDynamicIndexBuffer(32768, 4),
         {131072, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 4}, "Dynamic IB[32768, 4]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.buffer);
        ASSERT_TRUE(c.buffer->get());
        D3D11_BUFFER_DESC made{};
        c.buffer->get()->GetDesc(&made);
        EXPECT_EQ(std::memcmp(&made, &c.expected, sizeof(made)), 0);
        EXPECT_EQ(std::memcmp(&c.buffer->description(), &c.expected, sizeof(made)), 0);
        EXPECT_EQ(c.buffer->name(), c.name);
        EXPECT_EQ(QNL::DebugResourceNameHolder::getName(c.buffer->get()), c.name);
        EXPECT_EQ(c.buffer->namedObject(), c.buffer->get()); // named through its own holder
        EXPECT_GT(c.buffer->resourceId(), 0u);
    }
    EXPECT_EQ(g.dataBuffers.count(), 5u);
}

TEST_F(BufferFactoryTest, StaticBufferHoldsItsInitialData) {
    const float vertices[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    QNL::RefPtr<QNL::DataBuffer> buffer = graphics().CreateStaticVertexBuffer(vertices, 2, 16);
    ASSERT_TRUE(buffer);
    // Read it back through a staging copy.
    D3D11_BUFFER_DESC stagingDesc{32, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* staging = nullptr;
    ASSERT_EQ(graphics().d3dDevice->CreateBuffer(&stagingDesc, nullptr, &staging), S_OK);
    ID3D11DeviceContext* context = device()->getContext();
    context->CopyResource(staging, buffer->get());
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    EXPECT_EQ(std::memcmp(mapped.pData, vertices, sizeof(vertices)), 0);
    context->Unmap(staging, 0);
    staging->Release();
}

TEST_F(BufferFactoryTest, RefusedBuffersLogInOrderAndRegisterNothing) {
    QNL::Graphics& g = graphics();
    const struct {
        const char* what;
        QNL::RefPtr<QNL::DataBuffer> (*make)(QNL::Graphics&);
        const char* failureLine;
        const char* detail;
    } cases[] = {
        {"static VB without data", [](QNL::Graphics& gr) { return gr.CreateStaticVertexBuffer(nullptr, 4, 64); },
         "CreateStaticVertexBuffer FAILED", "Create new DataBuffer[256 bytes, 64 stride, immutable, bind=1"},
        {"dynamic IB of no indices", [](QNL::Graphics& gr) { return gr.CreateDynamicIndexBuffer(0, 2); },
         "CreateDynamicIndexBuffer FAILED", "Create new DataBuffer[0 bytes, 2 stride, dynamic, bind=2"},
        {"static IB without data", [](QNL::Graphics& gr) { return gr.CreateStaticIndexBuffer(nullptr, 3, 4); },
         "CreateStaticIndexBuffer FAILED", "Create new DataBuffer[12 bytes, 4 stride, immutable, bind=2"},
        {"constant of no bytes", [](QNL::Graphics& gr) { return gr.CreateConstantBuffer(0); },
         "CreateConstantBuffer FAILED", "Create new DataBuffer[0 bytes, 0 stride, dynamic, bind=4"},
    };
    const int liveBefore = QNL::DataBuffer::liveCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QNL::openLogFile());
        EXPECT_FALSE(c.make(g));
        const auto messages = testsupport::logMessages();
        long detail = -1, generic = -1, own = -1;
        for (size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].rfind(c.detail, 0) == 0 && messages[i].find("] FAILED! Total data allocated: ") !=
                                                           std::string::npos)
                detail = static_cast<long>(i);
            if (messages[i] == "CreateDataBuffer FAILED!")
                generic = static_cast<long>(i);
            if (messages[i] == c.failureLine)
                own = static_cast<long>(i);
        }
        EXPECT_GE(detail, 0);
        EXPECT_GT(generic, detail);
        EXPECT_GT(own, generic);
    }
    EXPECT_EQ(g.dataBuffers.count(), 0u);
    EXPECT_EQ(QNL::DataBuffer::liveCount(), liveBefore);
}

TEST_F(BufferFactoryTest, UpdateBufferWritesThroughADiscardingMapOrLogsTheRefusal) {
    QNL::Graphics& g = graphics();
    QNL::RenderDevice& rd = *device();
    struct Element {
        float values[4];
    };
    const Element data[2] = {{{1, 2, 3, 4}}, {{5, 6, 7, 8}}};
    QNL::RefPtr<QNL::DataBuffer> dynamic = g.CreateDynamicVertexBuffer(2, sizeof(Element));
    EXPECT_EQ(rd.updateBuffer(dynamic, data, 2), S_OK);
    EXPECT_EQ(dynamic->refCount(), 2); // the copy taken by value went with the call
    EXPECT_FALSE(logHas("Update FAILED!"));

    QNL::RefPtr<QNL::DataBuffer> immutable = g.CreateStaticVertexBuffer(data, 2, sizeof(Element));
    const HRESULT refused = rd.updateBuffer(immutable, data, 2);
    EXPECT_TRUE(FAILED(refused));
    EXPECT_TRUE(logHas("Update FAILED!"));

    // More elements than the buffer holds: refused before the map, nothing written.
    const Element three[3] = {{{9, 9, 9, 9}}, {{9, 9, 9, 9}}, {{9, 9, 9, 9}}};
    rd.takeCounterPair();
    EXPECT_EQ(rd.updateBuffer(dynamic, three, 3), E_INVALIDARG);
    EXPECT_TRUE(logHas("Update FAILED! 48 bytes into a buffer of 32"));
    EXPECT_EQ(rd.takeCounterPair(), 0);
}

} // namespace
