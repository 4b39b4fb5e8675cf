// Shaders compiled on several threads at once, as the "ShaderCompiler" workers do: the first
// compiles of the process create the one include handler together, every stage kind reads
// the same include, and each text ends as one registered shader. Run under ThreadSanitizer.
#include "../RenderTestSupport.h"

#include <engine/material/ShaderIncludes.h>

#include <string>
#include <thread>
#include <vector>

namespace {

const char* const shaderthreadsCommon = "float4 shaderthreadsTint() { return float4(0.5, 0.25, 1, 1); }\n";

class ShaderThreadsTest : public rendertest::RenderTest {};

TEST_F(ShaderThreadsTest, stagesCompileTogetherAndShareTheirInclude) {
    testsupport::writeFile("shaders/shaderthreads/common.hlsl", shaderthreadsCommon);
    const std::string include = "#include \"shaderthreads/common.hlsl\"\n";
    const std::string vertex = include + "float4 main(float4 p : POSITION) : SV_Position { return p * shaderthreadsTint(); }\n";
    const std::string pixel = include + "float4 main() : SV_Target { return shaderthreadsTint(); }\n";
    const std::string compute = include + "RWBuffer<float> outData : register(u0);\n"
                                          "[numthreads(8, 1, 1)] void main(uint3 id : SV_DispatchThreadID) "
                                          "{ outData[id.x] = shaderthreadsTint().x; }\n";
    QNL::Graphics& gfx = graphics();
    constexpr int rounds = 3;
    std::vector<QNL::RefPtr<QNL::VertexShader>> vertexShaders(rounds);
    std::vector<QNL::RefPtr<QNL::PixelShader>> pixelShaders(rounds);
    std::vector<QNL::RefPtr<QNL::ComputeShader>> computeShaders(rounds);
    std::vector<std::thread> threads;
    for (int i = 0; i < rounds; ++i) {
        threads.emplace_back([&, i] { vertexShaders[i] = gfx.CreateVertexShader(vertex, "v", "main", "vs_5_0"); });
        threads.emplace_back([&, i] { pixelShaders[i] = gfx.CreatePixelShader(pixel, "p", "main", "ps_5_0"); });
        threads.emplace_back([&, i] { computeShaders[i] = gfx.CreateComputeShader(compute, "c", "main", "cs_5_0"); });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < rounds; ++i) {
        ASSERT_TRUE(vertexShaders[i] && pixelShaders[i] && computeShaders[i]) << i;
        EXPECT_EQ(vertexShaders[i], vertexShaders[0]);
        EXPECT_EQ(pixelShaders[i], pixelShaders[0]);
        EXPECT_EQ(computeShaders[i], computeShaders[0]);
        EXPECT_EQ(pixelShaders[i]->getResourceSlot("outData").BindPoint, 0xFFFFFFFFu);
        EXPECT_EQ(computeShaders[i]->getResourceSlot("outData").BindPoint, 0u);
    }
    EXPECT_EQ(gfx.vertexShaders.count() + gfx.pixelShaders.count() + gfx.computeShaders.count(), 3u);
    EXPECT_EQ(QNL::ShaderIncludes::handler().cachedCount(), 1u);
}

} // namespace
