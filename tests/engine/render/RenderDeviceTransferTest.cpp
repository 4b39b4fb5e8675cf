// Maps, texture updates and compute dispatch through the render device.
#include "DeviceTestSupport.h"

#include <csignal>
#include <functional>

namespace {

using devicetest::DeviceTest;
using rendertest::logHas;
using testsupport::logContains;

// Each thread writes its position and engine parameter 0 (row 36 of the camera constants).
const char* const transferTestCs = R"(
cbuffer Camera : register(b0) { float4 rows[40]; };
RWTexture2D<uint> result : register(u0);
[numthreads(2, 2, 1)]
void main(uint3 id : SV_DispatchThreadID) { result[id.xy] = id.x * 10u + id.y + uint(rows[36].x); })";

class RenderDeviceTransferTest : public DeviceTest {};

TEST_F(RenderDeviceTransferTest, AComputeDispatchSeesTheEngineConstantsAndLeavesTheStageEmpty) {
    QNL::RefPtr<QNL::ComputeShader> cs = graphics().CreateComputeShader(transferTestCs, "pattern", "main", "cs_5_0");
    ASSERT_TRUE(cs);
    QNL::RefPtr<QNL::Texture> result = texture(4, 4, D3D11_BIND_UNORDERED_ACCESS, nullptr, DXGI_FORMAT_R32_UINT);
    QNL::Camera camera;
    rd->SetEngineParams(0, D3DXVECTOR4(500.0f, 0, 0, 0));
    ASSERT_TRUE(rd->updateCameraConstants(&camera));
    rd->BindCSUAV(0, result);
    probe->calls.clear();
    rd->dispatch(cs, 2, 2);
    rd->dispatch(cs, 2, 2);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"CSSetShader(1)", "Dispatch(2,2,1)", "CSSetShader(0)",
                                                      "CSSetShader(1)", "Dispatch(2,2,1)", "CSSetShader(0)"}));
    rd->UnbindCSUAV(0);
    const std::vector<uint32_t> values = readBack(result);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(values[y * 4 + x], x * 10 + y + 500) << x << "," << y;
}

TEST_F(RenderDeviceTransferTest, UpdateTextureWritesTheBoxOrTheWholeFirstSubresource) {
    QNL::RefPtr<QNL::Texture> t = texture(4, 2, D3D11_BIND_SHADER_RESOURCE);
    std::vector<uint32_t> all(8);
    for (uint32_t i = 0; i < 8; ++i)
        all[i] = 0x01010101u * i;
    rd->updateTexture(t, nullptr, all.data(), 16, 0);
    const uint32_t two[2] = {0xAAAAAAAAu, 0xBBBBBBBBu};
    const D3D11_BOX box{1, 1, 0, 3, 2, 1};
    rd->updateTexture(t, &box, two, 8, 0);
    std::vector<uint32_t> expected = all;
    expected[5] = two[0];
    expected[6] = two[1];
    EXPECT_EQ(readBack(t), expected);
}

TEST_F(RenderDeviceTransferTest, ARefusedBufferMapIsLoggedReturnedAndNotCounted) {
    const D3D11_BUFFER_DESC gpuOnly{64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    QNL::RefPtr<QNL::DataBuffer> buffer = graphics().CreateDataBuffer(gpuOnly, nullptr);
    ASSERT_TRUE(buffer && buffer->setDebugName("gpu only"));
    rd->takeCounterPair();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const HRESULT result = rd->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    EXPECT_TRUE(FAILED(result));
    EXPECT_EQ(rd->takeCounterPair(), 0);
    QNL::LogStream line;
    line << static_cast<const void*>(buffer.get());
    EXPECT_TRUE(logHas("Map DataBuffer resource [" + line.raw().str() + ", gpu only] FAILED!"));
}

TEST_F(RenderDeviceTransferTest, ATextureStillInUseAnswersStillDrawingWithoutALogLine) {
    QNL::RefPtr<QNL::Texture> source = texture(4, 4, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    D3D11_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0,
                              D3D11_CPU_ACCESS_READ, 0};
    ID3D11Texture2D* staging = nullptr;
    ASSERT_EQ(graphics().getD3DDevice()->CreateTexture2D(&desc, nullptr, &staging), S_OK);
    QNL::RefPtr<QNL::Texture> readable(new QNL::Texture(staging, 0));
    rd->clearTexture(source, D3DXVECTOR4(1, 0, 0, 1));
    graphics().immediateContext->CopyResource(staging, source->getResource());
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(rd->Map(readable, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped), DXGI_ERROR_WAS_STILL_DRAWING);
    EXPECT_FALSE(logContains("Map Texture resource ["));
    ASSERT_EQ(rd->Map(readable, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    EXPECT_EQ(*static_cast<const uint32_t*>(mapped.pData), 0xFF0000FFu);
    rd->unmapTexture(readable, 0);
    EXPECT_EQ(rd->takeCounterPair(), 0); // texture maps are not counted

    // A texture the CPU may not map is refused with the failure line.
    EXPECT_TRUE(FAILED(rd->Map(source, 0, D3D11_MAP_READ, 0, &mapped)));
    EXPECT_TRUE(logContains("Map Texture resource ["));
}

TEST_F(RenderDeviceTransferTest, MappingOrUpdatingNothingStopsTheProgram) {
    const struct {
        const char* line;
        std::function<void()> call;
    } cases[] = {
        {"NULL buffer",
         [this] {
             D3D11_MAPPED_SUBRESOURCE mapped{};
             rd->Map(QNL::RefPtr<QNL::DataBuffer>(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
         }},
        {"NULL texture",
         [this] {
             D3D11_MAPPED_SUBRESOURCE mapped{};
             rd->Map(QNL::RefPtr<QNL::Texture>(), 0, D3D11_MAP_READ, 0, &mapped);
         }},
        {"NULL texture", [this] { rd->updateTexture(QNL::RefPtr<QNL::Texture>(), nullptr, nullptr, 0, 0); }},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                QNL::openLogFile();
                c.call();
            },
            ::testing::KilledBySignal(SIGABRT), "");
        EXPECT_TRUE(logHas(c.line)) << c.line;
        EXPECT_FALSE(logHas("STOP"));
    }
}

} // namespace
