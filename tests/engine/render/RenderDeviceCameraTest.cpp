// Cameras, render targets, the camera constant buffer, engine parameters and clears.
#include "DeviceTestSupport.h"

#include <csignal>

namespace {

using devicetest::DeviceTest;
using rendertest::logHas;

// A camera whose fields hold distinct values: each float of the view, projection, inverse
// matrices, planes, eye and projection parameters is its own running number.
void cameraTestFill(QNL::Camera& camera) {
    float next = 1.0f;
    auto numbered = [&next] {
        D3DXMATRIX m;
        for (int k = 0; k < 16; ++k)
            m(k / 4, k % 4) = next++;
        return m;
    };
    camera.setView(numbered());
    camera.setProjection(numbered());
    camera.invView = numbered();
    camera.invProjection = numbered();
    camera.invViewProjection = numbered();
    for (int i = 0; i < 6; ++i) {
        D3DXPLANE& plane = camera.frustum.planes[i];
        for (float* f : {&plane.a, &plane.b, &plane.c, &plane.d})
            *f = next++;
    }
    for (float* f : {&camera.eye.x, &camera.eye.y, &camera.eye.z, &camera.zNear, &camera.zFar, &camera.aspect})
        *f = next++;
}

class RenderDeviceCameraTest : public DeviceTest {
protected:
    // The bound viewport of the real context.
    D3D11_VIEWPORT viewport() {
        UINT count = 1;
        D3D11_VIEWPORT bound{};
        graphics().immediateContext->RSGetViewports(&count, &bound);
        return bound;
    }
};

TEST_F(RenderDeviceCameraTest, CameraConstantsFollowTheLayoutAndLeaveRows24To27Alone) {
    dropDevice();
    makeDevice(false); // Map hands out the probe's scratch memory
    std::vector<uint8_t>& memory = probe->scratch();
    std::fill(memory.begin(), memory.begin() + 640, uint8_t(0xAB));
    QNL::Camera camera;
    cameraTestFill(camera);
    for (int i = 0; i < 4; ++i)
        rd->SetEngineParams(i, D3DXVECTOR4(1000.0f + i, 2000.0f + i, 3000.0f + i, 4000.0f + i));
    ASSERT_TRUE(rd->updateCameraConstants(&camera));

    float rows[40][4];
    std::memcpy(rows, memory.data(), 640);
    const struct {
        int firstRow;
        const D3DXMATRIX* matrix;
    } matrices[] = {{0, &camera.getViewProjection()}, {4, &camera.invViewProjection},
                    {8, &camera.getProjection()},     {12, &camera.invProjection},
                    {16, &camera.getView()},          {20, &camera.invView}};
    for (const auto& m : matrices)
        EXPECT_EQ(std::memcmp(rows[m.firstRow], m.matrix, 64), 0) << m.firstRow;
    EXPECT_EQ(std::memcmp(rows[28], camera.frustum.planes, 96), 0);
    const float eye[3] = {camera.eye.x, camera.eye.y, camera.eye.z};
    const float projection[3] = {camera.zNear, camera.zFar, camera.aspect};
    EXPECT_EQ(std::vector<float>(rows[34], rows[34] + 4), (std::vector<float>{eye[0], eye[1], eye[2], 0.0f}));
    EXPECT_EQ(std::vector<float>(rows[35], rows[35] + 4),
              (std::vector<float>{projection[0], projection[1], projection[2], 0.0f}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[36 + i][3], 4000.0f + i);
    for (size_t b = 384; b < 448; ++b)
        ASSERT_EQ(memory[b], 0xAB) << b;
    std::vector<std::string> binds;
    for (const std::string& call : probe->calls)
        if (call.find("SetConstantBuffers") != std::string::npos)
            binds.push_back(call);
    EXPECT_EQ(binds, (std::vector<std::string>{"VSSetConstantBuffers(0,1)", "PSSetConstantBuffers(0,1)",
                                               "GSSetConstantBuffers(0,1)", "HSSetConstantBuffers(0,1)",
                                               "DSSetConstantBuffers(0,1)", "CSSetConstantBuffers(0,1)"}));
}

TEST_F(RenderDeviceCameraTest, AColourTargetSetsTheViewportAndEngineParameterOne) {
    QNL::RefPtr<QNL::Texture> target = graphics().CreateRenderTarget(1920, 1080, DXGI_FORMAT_R8G8B8A8_UNORM);
    QNL::Camera camera(target, QNL::RefPtr<QNL::Texture>());
    ASSERT_TRUE(rd->setCamera(&camera));
    const D3DXVECTOR4& size = rd->getEngineParams(1);
    EXPECT_EQ(std::vector<float>({size.x, size.y, size.z, size.w}), (std::vector<float>{1920, 1080, 0, 0}));
    const D3D11_VIEWPORT bound = viewport();
    EXPECT_EQ(std::vector<float>({bound.TopLeftX, bound.TopLeftY, bound.Width, bound.Height, bound.MinDepth,
                                  bound.MaxDepth}),
              (std::vector<float>{0, 0, 1920, 1080, 0, 1}));
    EXPECT_EQ(probe->count("OMSetRenderTargets(1,0)"), 1u);
    // The constants reach slot 0 of every stage.
    ID3D11DeviceContext* context = graphics().immediateContext;
    ID3D11Buffer* bound6[6] = {};
    context->VSGetConstantBuffers(0, 1, &bound6[0]);
    context->PSGetConstantBuffers(0, 1, &bound6[1]);
    context->GSGetConstantBuffers(0, 1, &bound6[2]);
    context->HSGetConstantBuffers(0, 1, &bound6[3]);
    context->DSGetConstantBuffers(0, 1, &bound6[4]);
    context->CSGetConstantBuffers(0, 1, &bound6[5]);
    for (ID3D11Buffer* buffer : bound6) {
        EXPECT_EQ(buffer, rd->cameraConstants()->get());
        if (buffer)
            buffer->Release();
    }
}

TEST_F(RenderDeviceCameraTest, ADepthOnlyCameraBindsNoColourTargetAndTakesTheDepthSize) {
    D3D11_TEXTURE2D_DESC desc{40, 30, 1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_DEPTH_STENCIL, 0, 0};
    QNL::RefPtr<QNL::Texture> depth = graphics().CreateTexture(desc, nullptr);
    QNL::Camera camera(QNL::RefPtr<QNL::Texture>(), depth);
    EXPECT_EQ(camera.renderTargetCount, 0);
    ASSERT_TRUE(rd->setCamera(&camera));
    EXPECT_EQ(probe->count("OMSetRenderTargets(0,1)"), 1u);
    EXPECT_EQ(viewport().Width, 40.0f);
    EXPECT_EQ(viewport().Height, 30.0f);
    EXPECT_EQ(rd->getEngineParams(1).x, 40.0f);
}

TEST_F(RenderDeviceCameraTest, EngineParametersAcceptIndicesBelowFourOnly) {
    rd->SetEngineParams(3, D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_EQ(rd->getEngineParams(3).w, 4.0f);
    EXPECT_TRUE(probe->calls.empty());
    rd->SetEngineParams(-1, D3DXVECTOR4(9, 9, 9, 9));
    EXPECT_TRUE(logHas("SetEngineParams(-1) impossible ENGINE_PARAMS_COUNT=4"));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(rd->getEngineParams(i).x, 9.0f);
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            rd->SetEngineParams(4, D3DXVECTOR4(0, 0, 0, 0));
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("SetEngineParams(4) impossible ENGINE_PARAMS_COUNT=4"));
}

TEST_F(RenderDeviceCameraTest, ASingleRenderTargetLeavesTheEngineParametersAlone) {
    QNL::RefPtr<QNL::Texture> target = graphics().CreateRenderTarget(32, 16, DXGI_FORMAT_R8G8B8A8_UNORM);
    rd->SetEngineParams(1, D3DXVECTOR4(5, 6, 0, 0));
    rd->setRenderTarget(target);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"OMSetRenderTargets(1,0)", "RSSetViewports(1)"}));
    EXPECT_EQ(viewport().Width, 32.0f);
    EXPECT_EQ(viewport().Height, 16.0f);
    EXPECT_EQ(rd->getEngineParams(1).x, 5.0f);
    rd->unbindRenderTargets();
    ID3D11RenderTargetView* bound = nullptr;
    graphics().immediateContext->OMGetRenderTargets(1, &bound, nullptr);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(RenderDeviceCameraTest, TexturesAreClearedByTheirBindFlags) {
    const UINT rtUa = D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE;
    const std::string both = std::to_string(D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL);
    const std::string depthOnly = std::to_string(D3D11_CLEAR_DEPTH);
    const struct {
        DXGI_FORMAT format;
        UINT bind;
        std::string call;
    } cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, rtUa, "ClearRenderTargetView()"},
        {DXGI_FORMAT_R32_UINT, D3D11_BIND_UNORDERED_ACCESS, "ClearUnorderedAccessViewUint(0,0,0,0)"},
        {DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_BIND_DEPTH_STENCIL, "ClearDepthStencilView(" + both + ",0)"},
        {DXGI_FORMAT_R24G8_TYPELESS, D3D11_BIND_DEPTH_STENCIL, "ClearDepthStencilView(" + depthOnly + ",0)"},
    };
    for (const auto& c : cases) {
        QNL::RefPtr<QNL::Texture> t = texture(4, 4, c.bind, nullptr, c.format);
        ASSERT_TRUE(t);
        probe->calls.clear();
        rd->clearTexture(t, D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(probe->calls, (std::vector<std::string>{c.call})) << c.format;
    }
    // A render target that can also be written by compute is cleared with the colour.
    QNL::RefPtr<QNL::Texture> t = texture(4, 4, rtUa);
    rd->clearTexture(t, D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1.0f));
    for (uint32_t pixel : readBack(t))
        ASSERT_EQ(pixel, 0xFFBF8040u);
}

TEST_F(RenderDeviceCameraTest, ATextureWithoutTargetBindingsCannotBeCleared) {
    QNL::RefPtr<QNL::Texture> sampled = texture(4, 4, D3D11_BIND_SHADER_RESOURCE);
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            rd->clearTexture(sampled, D3DXVECTOR4(0, 0, 0, 0));
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("Can't clear texture! FAILED!"));
}

} // namespace
