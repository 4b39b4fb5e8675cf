#include "RenderTestSupport.h"

#include <engine/render/DebugResourceNameHolder.h>
#include <engine/render/RenderLock.h>
#include <engine/scene/TriMesh.h>

#include <plat/d3d11.h>

#include <csignal>
#include <thread>

namespace {

using rendertest::logHas;

class RenderDeviceTest : public rendertest::RenderTest {};

TEST_F(RenderDeviceTest, DrawCountersSumAndResetAsTheFrameReadsThem) {
    QNL::RenderDevice& rd = *device();
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const uint8_t vertices[4 * 32] = {};
    QNL::TriMesh mesh;
    mesh.setBuffers(graphics().CreateStaticVertexBuffer(vertices, 4, 32),
                    graphics().CreateStaticIndexBuffer(indices, 6, 2));
    mesh.addSubMesh(0, 6);
    for (int i = 0; i < 10; ++i)
        rd.draw(3);
    for (int i = 0; i < 20; ++i)
        rd.drawIndexed(6);
    for (int i = 0; i < 5; ++i)
        rd.drawSubmeshInstanced(&mesh, 0, 4);
    EXPECT_EQ(rd.getDrawCalls(), 35);
    EXPECT_EQ(rd.getStatCounter(), 0); // only render queues count instances

    rd.resetDrawCalls();
    EXPECT_EQ(rd.getDrawCalls(), 0);
    rd.resetStatCounter();
    EXPECT_EQ(rd.getStatCounter(), 0);
}

TEST_F(RenderDeviceTest, TakeCounterPairReturnsSuccessfulMapsSinceTheLastCall) {
    QNL::RenderDevice& rd = *device();
    ASSERT_TRUE(rd.init());
    QNL::RefPtr<QNL::DataBuffer> dynamicBuffer = rd.cameraConstants();
    const D3D11_BUFFER_DESC gpuOnly{64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    auto staticBuffer = graphics().CreateDataBuffer(gpuOnly, nullptr);
    ASSERT_TRUE(staticBuffer);

    const struct {
        QNL::RefPtr<QNL::DataBuffer> buffer;
        bool succeeds;
    } maps[] = {{dynamicBuffer, true}, {staticBuffer, false}, {dynamicBuffer, true}, {dynamicBuffer, true}};
    int succeeded = 0;
    for (const auto& m : maps) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        const HRESULT result = rd.Map(m.buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        EXPECT_EQ(SUCCEEDED(result), m.succeeds);
        if (SUCCEEDED(result)) {
            ++succeeded;
            rd.Unmap(m.buffer, 0);
        }
    }
    EXPECT_EQ(rd.takeCounterPair(), succeeded);
    EXPECT_EQ(rd.takeCounterPair(), 0);
}

TEST_F(RenderDeviceTest, InitMakesNamedPerFrameBuffersAndReplacesThemOnASecondCall) {
    QNL::RenderDevice& rd = *device();
    ASSERT_TRUE(rd.init());
    ASSERT_TRUE(rd.cameraConstants());
    EXPECT_EQ(rd.cameraConstants()->name(), "Camera constants");
    const struct {
        int index;
        UINT entries;
    } expected[] = {{0, 232}, {1, 465}, {4, 3723}, {9, 119156}};
    for (const auto& e : expected) {
        const auto& buffer = rd.instancingBuffer(e.index);
        ASSERT_TRUE(buffer) << e.index;
        const std::string name = "instancing dynamic VB (sz=" + std::to_string(e.entries) + ")";
        EXPECT_EQ(buffer->name(), name);
        EXPECT_EQ(QNL::DebugResourceNameHolder::getName(buffer->get()), name);
        EXPECT_EQ(buffer->byteWidth(), e.entries * 48);
    }
    const QNL::DataBuffer* first = rd.instancingBuffer(3).get();
    const int buffersBefore = plat::testing::gfx::liveObjects("ID3D11Buffer");
    ASSERT_TRUE(rd.init());
    EXPECT_NE(rd.instancingBuffer(3).get(), first);
    // The replaced buffers stay with the registry until unused resources are freed.
    graphics().FreeUnusedResources();
    EXPECT_EQ(plat::testing::gfx::liveObjects("ID3D11Buffer"), buffersBefore);
}

TEST_F(RenderDeviceTest, FrameQueryIsPendingUntilThePresentsAfterItsEnd) {
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    QNL::frameQuery = graphics().CreateQuery(D3D11_QUERY_EVENT);
    ASSERT_TRUE(QNL::frameQuery);
    plat::testing::gfx::setLatency(2);

    device()->endFrameQuery();
    BOOL done = TRUE;
    {
        std::lock_guard<std::recursive_mutex> lock(QNL::renderMutex);
        EXPECT_TRUE(device()->pollFrameQuery(done));
    }
    EXPECT_FALSE(done);
    view->present(0);
    EXPECT_TRUE(device()->pollFrameQuery(done));
    EXPECT_FALSE(done);
    view->present(0);
    EXPECT_TRUE(device()->pollFrameQuery(done));
    EXPECT_TRUE(done);
}

TEST_F(RenderDeviceTest, PollWithoutAnEndedQueryFailsAndReportsNotDone) {
    QNL::frameQuery = graphics().CreateQuery(D3D11_QUERY_EVENT);
    BOOL done = TRUE;
    EXPECT_FALSE(device()->pollFrameQuery(done));
    EXPECT_FALSE(done);
}

TEST_F(RenderDeviceTest, UnbindingClearsRenderTargetsAndAllSixteenTextureSlots) {
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    ID3D11DeviceContext* context = device()->getContext();

    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = 4;
    desc.Height = 4;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    QNL::RefPtr<QNL::Texture> texture = graphics().CreateTexture(desc, nullptr);
    ASSERT_TRUE(texture && texture->getShaderView());
    for (uint32_t slot = 0; slot < 16; ++slot) {
        device()->bindPSTexture(slot, texture);
        device()->BindVSTexture(slot, texture);
    }
    ID3D11RenderTargetView* rtv = view->backBufferView();
    context->OMSetRenderTargets(1, &rtv, view->depthStencilView());

    device()->unbindRenderTargets();
    device()->unbindTextures();

    ID3D11RenderTargetView* boundTarget = nullptr;
    ID3D11DepthStencilView* boundDepth = nullptr;
    context->OMGetRenderTargets(1, &boundTarget, &boundDepth);
    EXPECT_EQ(boundTarget, nullptr);
    EXPECT_EQ(boundDepth, nullptr);
    ID3D11ShaderResourceView* ps[16] = {};
    ID3D11ShaderResourceView* vs[16] = {};
    context->PSGetShaderResources(0, 16, ps);
    context->VSGetShaderResources(0, 16, vs);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ps[i], nullptr) << i;
        EXPECT_EQ(vs[i], nullptr) << i;
    }
}

TEST_F(RenderDeviceTest, TheDeviceNamesItsContextAndLogsItsLife) {
    ID3D11DeviceContext* context = device()->getContext();
    EXPECT_EQ(QNL::DebugResourceNameHolder::getName(context), "main");
    // The device's own holder names the context.
    EXPECT_EQ(device()->namedObject(), context);
    EXPECT_EQ(device()->name(), "main");
    QNL::LogStream expected;
    expected << "Init RenderDevice(this=" << static_cast<const void*>(device().get())
             << ", context = " << static_cast<const void*>(context) << ")";
    EXPECT_TRUE(logHas(expected.raw().str()));
    QNL::Graphics::destroyInstance();
    EXPECT_TRUE(logHas("Release RenderDevice"));
}

TEST_F(RenderDeviceTest, EndFrameQueryFromAnotherThreadStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QNL::Graphics::getInstance();
            std::thread other([] { QNL::Graphics::getInstance()->getDevice(0)->endFrameQuery(); });
            other.join();
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

} // namespace
