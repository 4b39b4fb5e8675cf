#include "RenderTestSupport.h"

#include <engine/material/ComputeShader.h>
#include <engine/material/DomainShader.h>
#include <engine/material/GeometryShader.h>
#include <engine/material/HullShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>

#include <plat/d3d11.h>
#include <plat/d3dcompiler.h>

#include <boost/crc.hpp>

#include <string>
#include <thread>
#include <vector>

namespace {

using rendertest::logCount;
using rendertest::logHas;

constexpr HRESULT shaderCallMissing = static_cast<HRESULT>(0x80004001u);

const std::string redPixel = "float4 ps_main() : SV_Target { return float4(1, 0, 0, 1); }\n";
// The same program in other words: a comment and other spacing.
const std::string redPixelAgain = "// red\nfloat4 ps_main() : SV_Target\n{\n    return float4(1, 0, 0, 1);\n}\n";
const std::string bluePixel = "float4 ps_main() : SV_Target { return float4(0, 0, 1, 1); }\n";
const std::string brokenPixel = "float4 ps_main() : SV_Target { return undefinedThing; }\n";

const std::string domainSource = R"(struct HSOut { float3 pos : POSITION; };
struct PatchConst { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
[domain("tri")]
float4 ds_main(PatchConst pc, float3 bary : SV_DomainLocation, const OutputPatch<HSOut, 3> patch) : SV_Position {
    return float4(patch[0].pos * bary.x + patch[1].pos * bary.y + patch[2].pos * bary.z, 1);
})";

const std::string geometrySource = R"(struct GSIn { float4 pos : SV_Position; };
[maxvertexcount(1)]
void gs_main(point GSIn input[1], inout PointStream<GSIn> stream) { stream.Append(input[0]); })";

class ShaderCacheTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Shader objects of the device may not exist yet; probe once.
        ID3DBlob* code = nullptr;
        ASSERT_EQ(D3DCompile(redPixel.data(), redPixel.size(), "probe", nullptr, nullptr, "ps_main", "ps_5_0", 0, 0,
                             &code, nullptr),
                  S_OK);
        ID3D11PixelShader* probe = nullptr;
        const HRESULT made =
            graphics().d3dDevice->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &probe);
        code->Release();
        if (probe)
            probe->Release();
        if (made == shaderCallMissing)
            GTEST_SKIP() << "the device does not make shader objects yet";
    }
};

TEST_F(ShaderCacheTest, KeysAreTheStandardCrc32OfSourceAndOfEntryWithProfile) {
    boost::crc_32_type reference;
    reference.process_bytes("123456789", 9);
    EXPECT_EQ(reference.checksum(), 0xCBF43926u);
    EXPECT_EQ(QNL::shaderSourceCrc("123456789"), 0xCBF43926u);
    EXPECT_EQ(QNL::shaderEntryCrc("ps_main", "ps_5_0"), QNL::shaderSourceCrc("ps_main[*]ps_5_0"));
}

TEST_F(ShaderCacheTest, AnEqualRequestUnderAnotherNameIsFoundByItsSums) {
    QNL::RefPtr<QNL::PixelShader> first = graphics().CreatePixelShader(redPixel, "first", "ps_main", "ps_5_0");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->get());
    EXPECT_EQ(first->crc1, QNL::shaderSourceCrc(redPixel));
    QNL::RefPtr<QNL::PixelShader> second = graphics().CreatePixelShader(redPixel, "second", "ps_main", "ps_5_0");
    EXPECT_EQ(second, first);
    EXPECT_TRUE(logHas("shader [second, ps_main, profile=ps_5_0] found in cache by CRC summs"));
    EXPECT_EQ(logCount("Create Shader [second, ps_main, ps_5_0] (crc1=" + std::to_string(first->crc1) +
                       ", crc2=" + std::to_string(first->crc2) + ")"),
              0);
    EXPECT_EQ(graphics().pixelShaders.count(), 1u);
    EXPECT_EQ(first->debugName(), "pixel shader name[first] func[ps_main] profile[ps_5_0]");
}

TEST_F(ShaderCacheTest, OtherSourceWithTheSameBytecodeSharesTheRegisteredShader) {
    // Vertex shaders keep their byte code, so an equal program in other words is shared.
    const std::string vertex = "float4 vs_main(float4 p : POSITION) : SV_Position { return p; }\n";
    const std::string vertexAgain = "// again\nfloat4 vs_main(float4 p : POSITION) : SV_Position\n{ return p; }\n";
    QNL::RefPtr<QNL::VertexShader> plain = graphics().CreateVertexShader(vertex, "plain", "vs_main", "vs_5_0");
    ASSERT_TRUE(plain);
    QNL::RefPtr<QNL::VertexShader> same = graphics().CreateVertexShader(vertexAgain, "same", "vs_main", "vs_5_0");
    EXPECT_EQ(same, plain);
    EXPECT_TRUE(logHas("Create Shader [same, vs_main, vs_5_0] (crc1=" +
                       std::to_string(QNL::shaderSourceCrc(vertexAgain)) + ", crc2=" +
                       std::to_string(plain->crc2) + ")"));
    EXPECT_TRUE(logHas("shader is binary identical to other shader - use cached copy"));
    EXPECT_EQ(graphics().vertexShaders.count(), 1u);

    // Pixel shaders drop their byte code once made: each text is a shader of its own.
    QNL::RefPtr<QNL::PixelShader> red = graphics().CreatePixelShader(redPixel, "red", "ps_main", "ps_5_0");
    ASSERT_TRUE(red);
    QNL::RefPtr<QNL::PixelShader> again = graphics().CreatePixelShader(redPixelAgain, "again", "ps_main", "ps_5_0");
    ASSERT_TRUE(again);
    EXPECT_NE(again, red);
    EXPECT_FALSE(logHas("shader [again] is binary identical to [red] - use cached copy"));
    QNL::RefPtr<QNL::PixelShader> blue = graphics().CreatePixelShader(bluePixel, "blue", "ps_main", "ps_5_0");
    ASSERT_TRUE(blue);
    EXPECT_NE(blue, red);
    EXPECT_EQ(graphics().pixelShaders.count(), 3u);
}

TEST_F(ShaderCacheTest, AFailedCompileGivesNothingAndIsTriedAgain) {
    EXPECT_FALSE(graphics().CreatePixelShader(brokenPixel, "broken", "ps_main", "ps_5_0"));
    EXPECT_FALSE(graphics().CreatePixelShader(brokenPixel, "broken", "ps_main", "ps_5_0"));
    EXPECT_EQ(logCount("Create Shader [broken, ps_main, ps_5_0] (crc1=" +
                       std::to_string(QNL::shaderSourceCrc(brokenPixel)) + ", crc2=" +
                       std::to_string(QNL::shaderEntryCrc("ps_main", "ps_5_0")) + ")"),
              2);
    EXPECT_EQ(graphics().pixelShaders.count(), 0u);
    // The compiler's message names the shader and the line of the fault.
    EXPECT_EQ(logCount("Shader [broken:ps_main:ps_5_0] compilaion errors"), 2);
    EXPECT_TRUE(testsupport::logContains("broken(1,"));
    EXPECT_TRUE(testsupport::logContains("error X3000"));
}

TEST_F(ShaderCacheTest, GeometryWithoutItsEntryInTheSourceIsNeverCompiled) {
    ASSERT_TRUE(QNL::openLogFile());
    EXPECT_FALSE(graphics().CreateGeometryShader(geometrySource, "points", "gs_other", "gs_5_0"));
    EXPECT_TRUE(testsupport::logMessages().empty());
    EXPECT_EQ(graphics().geometryShaders.count(), 0u);
    QNL::RefPtr<QNL::GeometryShader> shader = graphics().CreateGeometryShader(geometrySource, "points", "gs_main", "gs_5_0");
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->debugName(), "geometry shader name[points] func[gs_main] profile[gs_5_0]");
}

TEST_F(ShaderCacheTest, DomainShadersAlwaysUseDsMainWithDs50) {
    QNL::RefPtr<QNL::DomainShader> shader = graphics().CreateDomainShader(domainSource, "terrain");
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->crc2, QNL::shaderEntryCrc("ds_main", "ds_5_0"));
    EXPECT_TRUE(logHas("Create Shader [terrain, ds_main, ds_5_0] (crc1=" + std::to_string(shader->crc1) +
                       ", crc2=" + std::to_string(shader->crc2) + ")"));
    EXPECT_EQ(graphics().CreateDomainShader(domainSource, "terrain2"), shader);
    EXPECT_TRUE(logHas("shader [terrain2, ds_main, profile=ds_5_0] found in cache by CRC summs"));
}

TEST_F(ShaderCacheTest, AProfileOfItsOwnCompilesAgainAndSharesEqualBytecode) {
    const std::string compute = "RWBuffer<float> outData : register(u0);\n"
                                "[numthreads(8, 1, 1)] void cs_main(uint3 id : SV_DispatchThreadID) { outData[id.x] = 1; }\n";
    QNL::RefPtr<QNL::ComputeShader> first = graphics().CreateComputeShader(compute, "fill", "cs_main", "cs_5_0");
    ASSERT_TRUE(first);
    QNL::RefPtr<QNL::ComputeShader> second = graphics().CreateComputeShader(compute, "fill", "cs_main", "cs_4_0");
    if (second == first)
        EXPECT_TRUE(logHas("shader is binary identical to other shader - use cached copy"));
    else
        EXPECT_EQ(graphics().computeShaders.count(), 2u);
    EXPECT_FALSE(logHas("shader [fill, cs_main, profile=cs_4_0] found in cache by CRC summs"));
}

TEST_F(ShaderCacheTest, ASweptShaderIsCompiledAnewWithANewId) {
    uint32_t firstId = 0;
    {
        QNL::RefPtr<QNL::PixelShader> shader = graphics().CreatePixelShader(bluePixel, "blue", "ps_main", "ps_5_0");
        ASSERT_TRUE(shader);
        firstId = shader->resourceId();
    }
    EXPECT_EQ(graphics().FreeUnusedResources(), 1);
    QNL::RefPtr<QNL::PixelShader> again = graphics().CreatePixelShader(bluePixel, "blue", "ps_main", "ps_5_0");
    ASSERT_TRUE(again);
    EXPECT_GT(again->resourceId(), firstId);
    EXPECT_FALSE(logHas("shader [blue, ps_main, profile=ps_5_0] found in cache by CRC summs"));
}

TEST_F(ShaderCacheTest, ConcurrentEqualRequestsEndWithOneShader) {
    std::vector<QNL::RefPtr<QNL::PixelShader>> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            results[i] = graphics().CreatePixelShader(redPixel, "red" + std::to_string(i), "ps_main", "ps_5_0");
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(results[0]);
    for (const auto& result : results)
        EXPECT_EQ(result, results[0]);
    EXPECT_EQ(graphics().pixelShaders.count(), 1u);
}

TEST_F(ShaderCacheTest, VertexStageRegistersInItsOwnRegistry) {
    const std::string vertex = "float4 vs_main(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n";
    QNL::RefPtr<QNL::VertexShader> vs = graphics().CreateVertexShader(vertex, "plain", "vs_main", "vs_5_0");
    ASSERT_TRUE(vs);
    EXPECT_EQ(graphics().vertexShaders.count(), 1u);
    EXPECT_EQ(graphics().pixelShaders.count(), 0u);
    EXPECT_EQ(vs->debugName(), "vertex shader name[plain] func[vs_main] profile[vs_5_0]");
}

} // namespace
