// Shader preparation for the OpenGL back end, per shader: HLSL → container (D3DCompile), then
// container → GLSL through the translation cache, cold (every call translates) and warm
// (every call is a hit).
#include <plat/d3dcompiler.h>

#include "platform/shader/Glsl.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct BenchShader {
    const char* profile;
    const char* source;
};

const BenchShader kVertex = {"vs_5_0", R"(
cbuffer PerFrame : register(b0) { float4x4 viewProj; float4x4 world; float3 eye; float time; };
struct VSIn { float3 pos : POSITION; float4 colour : COLOR0; float4 uv : TEXCOORD0; float4 tangent : TANGENT; float4 normal : NORMAL; };
struct VSOut { float4 pos : SV_Position; float4 colour : COLOR0; float4 uv : TEXCOORD0; float3 normal : NORMAL; float3 view : TEXCOORD1; };
VSOut main(VSIn i) {
    VSOut o;
    float4 w = mul(float4(i.pos, 1), world);
    o.pos = mul(w, viewProj);
    o.colour = i.colour;
    o.uv = i.uv + float4(time, 0, 0, 0);
    o.normal = mul(i.normal.xyz, (float3x3)world);
    o.view = eye - w.xyz;
    return o;
})"};

const BenchShader kPixel = {"ps_5_0", R"(
Texture2D albedo : register(t0);
Texture2D normals : register(t1);
Texture2D<float> shadow : register(t2);
SamplerState linearWrap : register(s0);
SamplerComparisonState shadowCompare : register(s1);
cbuffer Light : register(b1) { float3 direction; float intensity; float3 colour; float ambient; };
struct PSIn { float4 pos : SV_Position; float4 colour : COLOR0; float4 uv : TEXCOORD0; float3 normal : NORMAL; float3 view : TEXCOORD1; };
float4 main(PSIn i) : SV_Target {
    float3 n = normalize(i.normal + normals.Sample(linearWrap, i.uv.zw).xyz * 2 - 1);
    float lit = saturate(dot(n, -direction)) * intensity;
    lit *= shadow.SampleCmpLevelZero(shadowCompare, i.pos.xy / 1024, 0.5);
    float3 h = normalize(normalize(i.view) - direction);
    float specular = pow(saturate(dot(n, h)), 32);
    float4 base = albedo.Sample(linearWrap, i.uv.xy) * i.colour;
    return float4(base.rgb * (colour * lit + ambient) + specular, base.a);
})"};

const BenchShader kCompute = {"cs_5_0", R"(
RWTexture2D<float> heights : register(u0);
StructuredBuffer<float4> hills : register(t0);
cbuffer Params : register(b0) { uint count; float scale; uint2 size; };
[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    if (any(id.xy >= size))
        return;
    float h = 0;
    for (uint k = 0; k < count; ++k) {
        float4 hill = hills[k];
        float2 d = (float2(id.xy) - hill.xy) / hill.z;
        h += hill.w * exp(-dot(d, d));
    }
    heights[id.xy] = h * scale;
})"};

std::vector<uint8_t> compileForBench(const BenchShader& shader, benchmark::State& state) {
    ID3DBlob* code = nullptr;
    const std::string src = shader.source;
    const HRESULT hr =
        D3DCompile(src.data(), src.size(), "bench.hlsl", nullptr, nullptr, "main", shader.profile, 0, 0, &code, nullptr);
    std::vector<uint8_t> bytes;
    if (FAILED(hr) || !code) {
        state.SkipWithError("D3DCompile failed");
        return bytes;
    }
    const auto* p = static_cast<const uint8_t*>(code->GetBufferPointer());
    bytes.assign(p, p + code->GetBufferSize());
    code->Release();
    return bytes;
}

void BM_HlslToSpirv(benchmark::State& state, const BenchShader* shader) {
    const std::string src = shader->source;
    for (auto _ : state) {
        ID3DBlob* code = nullptr;
        const HRESULT hr =
            D3DCompile(src.data(), src.size(), "bench.hlsl", nullptr, nullptr, "main", shader->profile, 0, 0, &code, nullptr);
        if (FAILED(hr)) {
            state.SkipWithError("D3DCompile failed");
            break;
        }
        benchmark::DoNotOptimize(code->GetBufferPointer());
        code->Release();
    }
}

void BM_SpirvToGlslCold(benchmark::State& state, const BenchShader* shader) {
    const std::vector<uint8_t> bytes = compileForBench(*shader, state);
    plat::shader::GlslCache cache;
    for (auto _ : state) {
        cache.clear();
        std::string error;
        auto stage = cache.get(bytes.data(), bytes.size(), &error);
        if (!stage) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(stage->source.data());
    }
}

void BM_SpirvToGlslWarm(benchmark::State& state, const BenchShader* shader) {
    const std::vector<uint8_t> bytes = compileForBench(*shader, state);
    plat::shader::GlslCache cache;
    std::string error;
    if (!cache.get(bytes.data(), bytes.size(), &error))
        state.SkipWithError(error.c_str());
    for (auto _ : state) {
        auto stage = cache.get(bytes.data(), bytes.size(), nullptr);
        benchmark::DoNotOptimize(stage.get());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_HlslToSpirv, vertex, &kVertex)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HlslToSpirv, pixel, &kPixel)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HlslToSpirv, compute, &kCompute)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpirvToGlslCold, vertex, &kVertex)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpirvToGlslCold, pixel, &kPixel)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpirvToGlslCold, compute, &kCompute)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpirvToGlslWarm, vertex, &kVertex)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpirvToGlslWarm, pixel, &kPixel)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpirvToGlslWarm, compute, &kCompute)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
