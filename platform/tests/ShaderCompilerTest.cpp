// HLSL compiler: bindings and signatures per profile, messages, includes, bytecode identity
// and the reflection of damaged bytecode.
#include <plat/d3dcompiler.h>
#include <plat/testing/Isolation.h>
#include <plat/testing/shader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kHlslFlags = D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR | D3DCOMPILE_PREFER_FLOW_CONTROL |
                            D3DCOMPILE_ENABLE_STRICTNESS | D3DCOMPILE_OPTIMIZATION_LEVEL3;

struct HlslOutcome {
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> code;
    std::string messages;
    bool hadCode = false;
    bool hadMessages = false;
};

HlslOutcome hlslCompile(const std::string& src, const char* entry, const char* profile,
                        const char* name = "test.hlsl", ID3DInclude* include = nullptr,
                        const D3D_SHADER_MACRO* defines = nullptr) {
    HlslOutcome out;
    ID3DBlob* code = nullptr;
    ID3DBlob* msgs = nullptr;
    out.hr = D3DCompile(src.data(), src.size(), name, defines, include, entry, profile, kHlslFlags, 0, &code, &msgs);
    if (code) {
        out.hadCode = true;
        const auto* p = static_cast<const uint8_t*>(code->GetBufferPointer());
        out.code.assign(p, p + code->GetBufferSize());
        EXPECT_EQ(code->Release(), 0u);
    }
    if (msgs) {
        out.hadMessages = true;
        out.messages = static_cast<const char*>(msgs->GetBufferPointer());
        EXPECT_EQ(msgs->Release(), 0u);
    }
    return out;
}

struct HlslBinding {
    std::string name;
    D3D_SHADER_INPUT_TYPE type;
    UINT point;
    bool operator==(const HlslBinding& o) const { return name == o.name && type == o.type && point == o.point; }
};

std::ostream& operator<<(std::ostream& os, const HlslBinding& b) {
    return os << b.name << " type " << int(b.type) << " at " << b.point;
}

struct HlslReflected {
    D3D11_SHADER_DESC desc{};
    std::vector<HlslBinding> bindings; // sorted by name
    std::vector<std::string> inputs;   // "TEXCOORD/2"
    std::vector<std::string> outputs;
};

HlslReflected hlslReflect(const std::vector<uint8_t>& code) {
    HlslReflected out;
    ID3D11ShaderReflection* r = nullptr;
    EXPECT_EQ(D3DReflect(code.data(), code.size(), IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&r)), S_OK);
    if (!r)
        return out;
    EXPECT_EQ(r->GetDesc(&out.desc), S_OK);
    std::map<std::string, HlslBinding> byName;
    for (UINT i = 0; i < out.desc.BoundResources; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC b{};
        EXPECT_EQ(r->GetResourceBindingDesc(i, &b), S_OK);
        EXPECT_EQ(b.BindCount, 1u) << b.Name;
        byName[b.Name] = {b.Name, b.Type, b.BindPoint};
    }
    for (auto& [name, b] : byName)
        out.bindings.push_back(b);
    for (UINT i = 0; i < out.desc.InputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC p{};
        EXPECT_EQ(r->GetInputParameterDesc(i, &p), S_OK);
        out.inputs.push_back(std::string(p.SemanticName) + "/" + std::to_string(p.SemanticIndex));
    }
    for (UINT i = 0; i < out.desc.OutputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC p{};
        EXPECT_EQ(r->GetOutputParameterDesc(i, &p), S_OK);
        out.outputs.push_back(std::string(p.SemanticName) + "/" + std::to_string(p.SemanticIndex));
    }
    D3D11_SHADER_INPUT_BIND_DESC past{};
    EXPECT_EQ(r->GetResourceBindingDesc(out.desc.BoundResources, &past), E_INVALIDARG);
    EXPECT_EQ(r->Release(), 0u);
    return out;
}

struct ProfileCase {
    const char* what;
    const char* profile;
    const char* entry;
    const char* source;
    std::vector<HlslBinding> bindings; // by name
    std::vector<std::string> inputs;   // by register
    std::vector<std::string> outputs;
};

TEST(ShaderCompiler, reportsTheActiveBindingsAndTheInputSignatureOfEachProfile) {
    const ProfileCase cases[] = {
        {"vertex: registers by class, unused texture dropped, system values skipped", "vs_5_0", "main",
         R"(cbuffer PerFrame : register(b2) { float4x4 viewProj; float lift; float3 eye; };
Texture2D heightMap : register(t3);
SamplerState pointSampler : register(s1);
Texture2D unusedMap : register(t5);
struct VSIn { float3 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD2; uint id : SV_VertexID; };
struct VSOut { float4 pos : SV_Position; float4 col : COLOR0; float2 uv : texcoord1; };
VSOut main(VSIn i) {
    VSOut o;
    float h = heightMap.SampleLevel(pointSampler, i.uv, 0).r;
    o.pos = mul(float4(i.pos.x, h + lift, i.pos.z, 1), viewProj);
    o.col = i.col + float4(eye, 0);
    o.uv = i.uv;
    return o;
})",
         {{"PerFrame", D3D_SIT_CBUFFER, 2}, {"heightMap", D3D_SIT_TEXTURE, 3}, {"pointSampler", D3D_SIT_SAMPLER, 1}},
         {"POSITION/0", "COLOR/0", "TEXCOORD/2"},
         {"COLOR/0", "TEXCOORD/1"}},
        {"pixel: globals and resources without registers", "ps_5_0", "psMain",
         R"(float4 tint;
Texture2D diffuse;
SamplerState linearSampler;
Texture2D<uint> ids : register(t7);
float4 psMain(float4 pos : SV_Position, float2 uv : TEXCOORD0, float3 n : NORMAL) : SV_Target {
    return diffuse.Sample(linearSampler, uv) * tint + ids.Load(int3(0, 0, 0)) + n.x;
})",
         {{"$Globals", D3D_SIT_CBUFFER, 0},
          {"diffuse", D3D_SIT_TEXTURE, 0},
          {"ids", D3D_SIT_TEXTURE, 7},
          {"linearSampler", D3D_SIT_SAMPLER, 0}},
         {"TEXCOORD/0", "NORMAL/0"},
         {"SV_TARGET/0"}},
        {"compute: every view kind", "cs_5_0", "build",
         R"(RWTexture2D<float> heights : register(u0);
StructuredBuffer<float4> points : register(t2);
RWStructuredBuffer<uint> counts : register(u1);
ByteAddressBuffer raw : register(t4);
RWByteAddressBuffer rawOut : register(u2);
Buffer<float4> typed : register(t6);
cbuffer Params : register(b1) { uint width; };
[numthreads(8, 8, 1)]
void build(uint3 id : SV_DispatchThreadID) {
    heights[id.xy] = points[id.x].x + asfloat(raw.Load(id.x * 4)) + typed[id.y].y;
    counts[id.x] = width;
    rawOut.Store(0, 2);
})",
         {{"Params", D3D_SIT_CBUFFER, 1},
          {"counts", D3D_SIT_UAV_RWSTRUCTURED, 1},
          {"heights", D3D_SIT_UAV_RWTYPED, 0},
          {"points", D3D_SIT_STRUCTURED, 2},
          {"raw", D3D_SIT_BYTEADDRESS, 4},
          {"rawOut", D3D_SIT_UAV_RWBYTEADDRESS, 2},
          {"typed", D3D_SIT_TEXTURE, 6}},
         {},
         {}},
        {"geometry", "gs_5_0", "gsMain",
         R"(struct GSIn { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
cbuffer Sprite : register(b3) { float size; };
[maxvertexcount(3)]
void gsMain(point GSIn input[1], inout TriangleStream<GSIn> stream) {
    GSIn v = input[0];
    for (int i = 0; i < 3; ++i) {
        v.pos = input[0].pos + float4(i * size, 0, 0, 0);
        stream.Append(v);
    }
    stream.RestartStrip();
})",
         {{"Sprite", D3D_SIT_CBUFFER, 3}},
         {"TEXCOORD/0"},
         {"TEXCOORD/0"}},
        {"hull", "hs_5_0", "hsMain",
         R"(struct VSOut { float3 pos : POSITION; };
struct PatchConst { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
cbuffer Tess : register(b0) { float factor; };
PatchConst constants(InputPatch<VSOut, 3> patch) {
    PatchConst pc;
    pc.edges[0] = pc.edges[1] = pc.edges[2] = factor;
    pc.inside = factor;
    return pc;
}
[domain("tri")] [partitioning("fractional_odd")] [outputtopology("triangle_cw")]
[outputcontrolpoints(3)] [patchconstantfunc("constants")]
VSOut hsMain(InputPatch<VSOut, 3> patch, uint i : SV_OutputControlPointID) { return patch[i]; })",
         {{"Tess", D3D_SIT_CBUFFER, 0}},
         {"POSITION/0"},
         {"POSITION/0"}},
        {"domain", "ds_5_0", "dsMain",
         R"(struct HSOut { float3 pos : POSITION; };
struct PatchConst { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
Texture2D heightMap : register(t0);
SamplerState samp : register(s0);
[domain("tri")]
float4 dsMain(PatchConst pc, float3 bary : SV_DomainLocation, const OutputPatch<HSOut, 3> patch) : SV_Position {
    float3 p = patch[0].pos * bary.x + patch[1].pos * bary.y + patch[2].pos * bary.z;
    p.y += heightMap.SampleLevel(samp, p.xz, 0).r;
    return float4(p, 1);
})",
         {{"heightMap", D3D_SIT_TEXTURE, 0}, {"samp", D3D_SIT_SAMPLER, 0}},
         {"POSITION/0"},
         {}},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.what);
        HlslOutcome out = hlslCompile(c.source, c.entry, c.profile);
        ASSERT_EQ(out.hr, S_OK) << out.messages;
        EXPECT_FALSE(out.hadMessages) << out.messages;
        ASSERT_GE(out.code.size(), 4u);
        EXPECT_EQ(std::memcmp(out.code.data(), "BRKS", 4), 0);
        HlslReflected r = hlslReflect(out.code);
        EXPECT_EQ(r.bindings, c.bindings);
        EXPECT_EQ(r.inputs, c.inputs);
        EXPECT_EQ(r.outputs, c.outputs);
        EXPECT_EQ(r.desc.Flags, kHlslFlags);
        const std::map<std::string, UINT> stages = {
            {"vs", D3D11_SHVER_VERTEX_SHADER}, {"ps", D3D11_SHVER_PIXEL_SHADER},  {"gs", D3D11_SHVER_GEOMETRY_SHADER},
            {"hs", D3D11_SHVER_HULL_SHADER},   {"ds", D3D11_SHVER_DOMAIN_SHADER}, {"cs", D3D11_SHVER_COMPUTE_SHADER}};
        EXPECT_EQ(r.desc.Version, stages.at(std::string(c.profile, 2)) << 16 | 0x50);
    }
}

TEST(ShaderCompiler, stageAndConstantBufferLayoutFollowHlslPacking) {
    HlslOutcome out = hlslCompile(R"(cbuffer Light : register(b0) { float4x4 world; float range; float3 dir; float2 uv; };
float4 main(float4 p : POSITION) : SV_Position { return mul(p, world) * range + float4(dir, uv.x); })",
                                  "main", "vs_5_0");
    ASSERT_EQ(out.hr, S_OK) << out.messages;
    ID3D11ShaderReflection* r = nullptr;
    ASSERT_EQ(D3DReflect(out.code.data(), out.code.size(), IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&r)),
              S_OK);
    D3D11_SHADER_DESC desc{};
    ASSERT_EQ(r->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Version >> 16, UINT(D3D11_SHVER_VERTEX_SHADER));
    ASSERT_EQ(desc.ConstantBuffers, 1u);
    ID3D11ShaderReflectionConstantBuffer* cb = r->GetConstantBufferByName("Light");
    D3D11_SHADER_BUFFER_DESC bd{};
    ASSERT_EQ(cb->GetDesc(&bd), S_OK);
    EXPECT_STREQ(bd.Name, "Light");
    EXPECT_EQ(bd.Size, 96u); // 64 + 4 + 12, then uv starts a new 16-byte row
    const struct {
        const char* name;
        UINT offset, size;
    } vars[] = {{"world", 0, 64}, {"range", 64, 4}, {"dir", 68, 12}, {"uv", 80, 8}};
    ASSERT_EQ(bd.Variables, 4u);
    for (UINT i = 0; i < 4; ++i) {
        D3D11_SHADER_VARIABLE_DESC vd{};
        ASSERT_EQ(cb->GetVariableByIndex(i)->GetDesc(&vd), S_OK);
        EXPECT_STREQ(vd.Name, vars[i].name);
        EXPECT_EQ(vd.StartOffset, vars[i].offset) << vars[i].name;
        EXPECT_EQ(vd.Size, vars[i].size) << vars[i].name;
    }
    D3D11_SHADER_VARIABLE_DESC vd{};
    EXPECT_EQ(cb->GetVariableByIndex(4)->GetDesc(&vd), E_FAIL);
    EXPECT_EQ(r->GetConstantBufferByIndex(1)->GetDesc(&bd), E_FAIL);
    EXPECT_EQ(r->GetConstantBufferByName("Other")->GetDesc(&bd), E_FAIL);
    D3D11_SHADER_INPUT_BIND_DESC b{};
    EXPECT_EQ(r->GetResourceBindingDescByName("Light", &b), S_OK);
    EXPECT_EQ(b.Type, D3D_SIT_CBUFFER);
    EXPECT_EQ(r->GetResourceBindingDescByName("world", &b), E_INVALIDARG);
    EXPECT_EQ(r->Release(), 0u);
}

TEST(ShaderCompiler, warningsSucceedWithTheMessages) {
    HlslOutcome out = hlslCompile("#pragma once\nfloat4 main() : SV_Target { return 1; }\n", "main", "ps_5_0", "w.hlsl");
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_TRUE(out.hadCode);
    ASSERT_TRUE(out.hadMessages);
    EXPECT_TRUE(std::regex_search(out.messages, std::regex(R"(^w\.hlsl\(1,\d+\): warning X\d+: )"))) << out.messages;
    EXPECT_EQ(out.messages.find("error"), std::string::npos) << out.messages;
}

TEST(ShaderCompiler, compilesOnSeveralThreadsAtOnceGiveTheSameBytes) {
    const std::string src = "cbuffer C : register(b0) { float4 k; };\nTexture2D t : register(t1);\n"
                            "SamplerState s : register(s2);\n"
                            "float4 main(float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv) * k; }\n";
    const std::vector<uint8_t> expected = hlslCompile(src, "main", "ps_5_0").code;
    ASSERT_FALSE(expected.empty());
    std::vector<std::thread> threads;
    std::atomic<int> same{0};
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 4; ++n) {
                ID3DBlob* code = nullptr;
                if (D3DCompile(src.data(), src.size(), "mt.hlsl", nullptr, nullptr, "main", "ps_5_0", 0x8C10, 0, &code,
                               nullptr) == S_OK &&
                    code->GetBufferSize() == expected.size() &&
                    std::memcmp(code->GetBufferPointer(), expected.data(), expected.size()) == 0)
                    ++same;
                if (code)
                    code->Release();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(same.load(), 12);
}

struct ErrorCase {
    const char* what;
    const char* source;
    int line;
};

TEST(ShaderCompiler, errorsFailWithD3DStyleMessagesNamingTheirLine) {
    const ErrorCase cases[] = {
        {"unknown name", "float4 main() : SV_Target {\n    float4 c = 1;\n    return foo;\n}\n", 3},
        {"missing semicolon", "float4 main() : SV_Target {\n    return 1\n}\n", 3},
        {"bad type on line 1", "flaot4 main() : SV_Target { return 1; }\n", 1},
        {"error after many lines", "\n\n\n\n\n\n\n\n\n\n\nfloat4 main() : SV_Target { return undefinedThing; }\n", 12},
    };
    const std::regex first(R"(^ps\.hlsl\((\d+),(\d+)\): error X\d+: .+)");
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        HlslOutcome out = hlslCompile(c.source, "main", "ps_5_0", "ps.hlsl");
        EXPECT_EQ(out.hr, E_FAIL);
        EXPECT_FALSE(out.hadCode);
        ASSERT_TRUE(out.hadMessages);
        const std::string line = out.messages.substr(0, out.messages.find('\n'));
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, first)) << out.messages;
        EXPECT_EQ(std::stoi(m[1].str()), c.line) << out.messages;
        EXPECT_GE(std::stoi(m[2].str()), 1);
    }
}

// A line of the compiler's log, or a run in the source, of a hundred thousand characters.
TEST(ShaderCompiler, longLinesAndLongRunsGiveTheirMessagesAndBindings) {
    std::string run;
    for (int i = 0; i < 50000; ++i)
        run += "a ";
    run.pop_back();
    HlslOutcome failed = hlslCompile("#error " + run + "\nfloat4 main() : SV_Target { return 1; }\n", "main", "ps_5_0");
    EXPECT_EQ(failed.hr, E_FAIL);
    const std::string first = failed.messages.substr(0, failed.messages.find('\n'));
    EXPECT_EQ(first.rfind("test.hlsl(1,1): error X3000: ", 0), 0u) << first.substr(0, 80);
    EXPECT_NE(first.find(run), std::string::npos) << first.size() << " " << first.substr(0, 120);
    // The count of errors at the end says nothing of its own.
    EXPECT_EQ(failed.messages.find("compilation error"), std::string::npos);

    const std::string source = "ByteAddressBuffer" + std::string(100000, '\n') + "raw : register(t4);\n"
                               "RWByteAddressBuffer \t rawOut : register(u2);\n"
                               "[numthreads(1, 1, 1)]\nvoid main() { rawOut.Store(0, raw.Load(0)); }\n";
    HlslOutcome built = hlslCompile(source, "main", "cs_5_0");
    ASSERT_EQ(built.hr, S_OK) << built.messages.substr(0, 400);
    EXPECT_EQ(hlslReflect(built.code).bindings,
              (std::vector<HlslBinding>{{"raw", D3D_SIT_BYTEADDRESS, 4}, {"rawOut", D3D_SIT_UAV_RWBYTEADDRESS, 2}}));
}

TEST(ShaderCompiler, badArgumentsFailWithAMessage) {
    const char* ok = "float4 main() : SV_Target { return 1; }";
    const struct {
        const char* profile;
        const char* entry;
    } cases[] = {{"ps_6_0", "main"}, {"xs_5_0", "main"}, {"ps_5_0", "other"}, {"ps_5_0", ""}, {nullptr, "main"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile ? c.profile : "null") + " " + c.entry);
        HlslOutcome out = hlslCompile(ok, c.entry, c.profile, "args.hlsl");
        EXPECT_EQ(out.hr, E_FAIL);
        EXPECT_FALSE(out.hadCode);
        EXPECT_NE(out.messages.find("args.hlsl"), std::string::npos) << out.messages;
        EXPECT_NE(out.messages.find("error X"), std::string::npos) << out.messages;
    }
    EXPECT_NE(hlslCompile(ok, "other", "ps_5_0", "args.hlsl").messages.find("error X3501: 'other'"), std::string::npos);
    // Without output pointers the result alone tells.
    EXPECT_EQ(D3DCompile(ok, std::strlen(ok), "n", nullptr, nullptr, "main", "ps_5_0", 0, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(D3DCompile(ok, std::strlen(ok), "n", nullptr, nullptr, "main", "ps_9_0", 0, 0, nullptr, nullptr), E_FAIL);
}

TEST(ShaderCompiler, macrosArePrependedWithoutMovingLineNumbers) {
    const std::string src = "float4 main() : SV_Target {\n    return VALUE * SCALE;\n}\n";
    const D3D_SHADER_MACRO defines[] = {{"VALUE", "float4(1, 2, 3, 4)"}, {"SCALE", "2"}, {nullptr, nullptr}};
    EXPECT_EQ(hlslCompile(src, "main", "ps_5_0", "m.hlsl", nullptr, defines).hr, S_OK);
    const D3D_SHADER_MACRO other[] = {{"VALUE", "float4(1, 2, 3, 5)"}, {"SCALE", "2"}, {nullptr, nullptr}};
    EXPECT_NE(hlslCompile(src, "main", "ps_5_0", "m.hlsl", nullptr, defines).code,
              hlslCompile(src, "main", "ps_5_0", "m.hlsl", nullptr, other).code);
    HlslOutcome missing = hlslCompile(src, "main", "ps_5_0", "m.hlsl");
    EXPECT_EQ(missing.hr, E_FAIL);
    EXPECT_EQ(missing.messages.rfind("m.hlsl(2,", 0), 0u) << missing.messages;
}

// Include handler over a map of files; records every call.
class HlslFiles final : public ID3DInclude {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> opens;
    std::vector<const void*> handedOut, closed;

    HRESULT Open(D3D_INCLUDE_TYPE, LPCSTR name, const void*, const void** data, UINT* bytes) override {
        opens.push_back(name);
        auto it = files.find(name);
        if (it == files.end())
            return E_FAIL;
        // A copy per open, so a read after Close would be caught by the sanitizer.
        buffers_.push_back(std::make_unique<std::string>(it->second));
        *data = buffers_.back()->data();
        *bytes = UINT(buffers_.back()->size());
        handedOut.push_back(*data);
        return S_OK;
    }
    HRESULT Close(const void* data) override {
        closed.push_back(data);
        return S_OK;
    }
    size_t openCount(const std::string& name) const { return size_t(std::count(opens.begin(), opens.end(), name)); }

private:
    std::vector<std::unique_ptr<std::string>> buffers_;
};

TEST(ShaderCompiler, eachIncludeIsOpenedOnceByItsWrittenNameAndClosedAfterUse) {
    HlslFiles files;
    files.files["common.hlsli"] = "#ifndef COMMON\n#define COMMON\nfloat4 shade(float4 c) { return c * 0.5; }\n#endif\n";
    files.files["lighting/sun.hlsli"] = "#include \"common.hlsli\"\nfloat4 sun() { return shade(float4(1, 1, 0, 1)); }\n";
    const std::string src = "#include \"common.hlsli\"\n#include \"lighting/sun.hlsli\"\n#include \"common.hlsli\"\n"
                            "float4 main() : SV_Target { return sun() + shade(1); }\n";
    HlslOutcome out = hlslCompile(src, "main", "ps_5_0", "inc.hlsl", &files);
    ASSERT_EQ(out.hr, S_OK) << out.messages;
    EXPECT_EQ(files.openCount("common.hlsli"), 1u);
    EXPECT_EQ(files.openCount("lighting/sun.hlsli"), 1u);
    EXPECT_EQ(files.opens.size(), 2u);
    std::vector<const void*> handed = files.handedOut, closed = files.closed;
    std::sort(handed.begin(), handed.end());
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, handed);

    // A second compile asks again: the handler does its own caching.
    files.opens.clear();
    EXPECT_EQ(hlslCompile(src, "main", "ps_5_0", "inc.hlsl", &files).hr, S_OK);
    EXPECT_EQ(files.opens.size(), 2u);
}

TEST(ShaderCompiler, anErrorInAnIncludeNamesTheIncludeAndItsLine) {
    HlslFiles files;
    files.files["broken.hlsli"] = "float4 fine() { return 1; }\nfloat4 wrong() { return missingName; }\n";
    const std::string src = "\n\n#include \"broken.hlsli\"\nfloat4 main() : SV_Target { return wrong(); }\n";
    HlslOutcome out = hlslCompile(src, "main", "ps_5_0", "main.hlsl", &files);
    EXPECT_EQ(out.hr, E_FAIL);
    EXPECT_EQ(out.messages.rfind("broken.hlsli(2,", 0), 0u) << out.messages;
    EXPECT_EQ(files.closed.size(), 1u);
}

TEST(ShaderCompiler, aMissingIncludeFailsAndIsAskedForOnce) {
    HlslFiles files;
    const std::string src = "float4 x;\n#include \"missing.hlsli\"\nfloat4 main() : SV_Target { return x; }\n";
    HlslOutcome out = hlslCompile(src, "main", "ps_5_0", "miss.hlsl", &files);
    EXPECT_EQ(out.hr, E_FAIL);
    EXPECT_FALSE(out.hadCode);
    EXPECT_EQ(files.openCount("missing.hlsli"), 1u);
    EXPECT_TRUE(files.closed.empty());
    EXPECT_NE(out.messages.find("missing.hlsli"), std::string::npos) << out.messages;
    EXPECT_EQ(out.messages.rfind("miss.hlsl(2,", 0), 0u) << out.messages;
    // Without a handler an include fails the same way.
    EXPECT_EQ(hlslCompile(src, "main", "ps_5_0", "miss.hlsl").hr, E_FAIL);
}

TEST(ShaderCompiler, includesThatIncludeThemselvesFailWithAnErrorLine) {
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        const char* refused; // the include refused for its depth, null when the compile succeeds
    } rows[] = {
        {"includes itself", {{"self.hlsli", "#include \"self.hlsli\"\nfloat4 f() { return 1; }\n"}}, "self.hlsli"},
        {"two include each other",
         {{"a.hlsli", "#include \"b.hlsli\"\nfloat4 f() { return 1; }\n"}, {"b.hlsli", "#include \"a.hlsli\"\n"}},
         "a.hlsli"},
        {"includes itself under a guard",
         {{"a.hlsli", "#ifndef A\n#define A\n#include \"a.hlsli\"\nfloat4 f() { return 1; }\n#endif\n"}},
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        HlslFiles files;
        files.files = row.files;
        const std::string src = std::string("#include \"") + row.files.begin()->first +
                                "\"\nfloat4 main() : SV_Target { return f(); }\n";
        HlslOutcome out = hlslCompile(src, "main", "ps_5_0", "loop.hlsl", &files);
        for (const auto& [name, text] : row.files)
            EXPECT_EQ(files.openCount(name), 1u) << name;
        EXPECT_EQ(files.closed.size(), files.handedOut.size());
        if (!row.refused) {
            EXPECT_EQ(out.hr, S_OK) << out.messages;
            continue;
        }
        EXPECT_EQ(out.hr, E_FAIL);
        EXPECT_FALSE(out.hadCode);
        EXPECT_NE(out.messages.find(std::string("loop.hlsl: error X3000: includes nested deeper than 64 at '") +
                                    row.refused + "'\n"),
                  std::string::npos)
            << out.messages.substr(0, 500);
    }
}

TEST(ShaderCompiler, commentsLayoutAndSourceNameLeaveTheBytesUnchanged) {
    const std::string plain = "Texture2D t : register(t0);\nSamplerState s : register(s0);\n"
                              "float4 main(float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv) * 2; }\n";
    const std::string commented = "// the sky pass\n/* samples\n   the sky */\nTexture2D t : register(t0); // colour\n"
                                  "SamplerState   s : register(s0);\n\n\nfloat4 main(float2 uv : TEXCOORD0) : SV_Target\n"
                                  "{\n    return t.Sample(s, uv) * 2; // doubled\n}\n";
    const HlslOutcome a = hlslCompile(plain, "main", "ps_5_0", "sky.hlsl");
    ASSERT_EQ(a.hr, S_OK) << a.messages;
    EXPECT_EQ(a.code, hlslCompile(plain, "main", "ps_5_0", "sky.hlsl").code);
    EXPECT_EQ(a.code, hlslCompile(commented, "main", "ps_5_0", "other/name.hlsl").code);
    const std::string changed = "Texture2D t : register(t0);\nSamplerState s : register(s0);\n"
                                "float4 main(float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv) * 3; }\n";
    EXPECT_NE(a.code, hlslCompile(changed, "main", "ps_5_0", "sky.hlsl").code);
    const std::string moved = "Texture2D t : register(t1);\nSamplerState s : register(s0);\n"
                              "float4 main(float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv) * 2; }\n";
    EXPECT_NE(a.code, hlslCompile(moved, "main", "ps_5_0", "sky.hlsl").code);
}

TEST(ShaderCompiler, reflectRefusesWhatIsNotWholeBytecode) {
    const HlslOutcome out = hlslCompile("float4 main() : SV_Target { return 1; }", "main", "ps_5_0");
    ASSERT_EQ(out.hr, S_OK) << out.messages;
    void* r = reinterpret_cast<void*>(1);
    std::vector<uint8_t> bad = out.code;
    bad[0] = 'X';
    const struct {
        const char* what;
        const void* data;
        size_t size;
        HRESULT hr;
    } cases[] = {
        {"wrong magic", bad.data(), bad.size(), E_INVALIDARG},
        {"truncated", out.code.data(), out.code.size() - 1, E_INVALIDARG},
        {"header only", out.code.data(), 8, E_INVALIDARG},
        {"empty", out.code.data(), 0, E_INVALIDARG},
        {"null", nullptr, 0, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(D3DReflect(c.data, c.size, IID_ID3D11ShaderReflection, &r), c.hr);
        EXPECT_EQ(r, nullptr);
    }
    // Every shorter prefix is refused, none read past its end.
    for (size_t size = 0; size < out.code.size(); ++size) {
        std::vector<uint8_t> prefix(out.code.begin(), out.code.begin() + std::ptrdiff_t(size));
        ASSERT_EQ(D3DReflect(prefix.data(), prefix.size(), IID_ID3D11ShaderReflection, &r), E_INVALIDARG) << size;
    }
    std::vector<uint8_t> longer = out.code;
    longer.push_back(0);
    EXPECT_EQ(D3DReflect(longer.data(), longer.size(), IID_ID3D11ShaderReflection, &r), E_INVALIDARG);
    EXPECT_EQ(D3DReflect(out.code.data(), out.code.size(), IID_ID3D10Blob, &r), E_NOINTERFACE);
    EXPECT_EQ(r, nullptr);
}

TEST(ShaderCompiler, blobsAndReflectionAreCountedComObjects) {
    const int before = plat::testing::shader::liveObjects();
    ID3DBlob* blob = nullptr;
    ASSERT_EQ(D3DCreateBlob(12, &blob), S_OK);
    EXPECT_EQ(blob->GetBufferSize(), 12u);
    const auto* p = static_cast<const uint8_t*>(blob->GetBufferPointer());
    EXPECT_EQ(std::count(p, p + 12, 0), 12);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(blob->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown->Release(), 1u);
    void* other = nullptr;
    EXPECT_EQ(blob->QueryInterface(IID_ID3D11ShaderReflection, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    const char* src = "float4 main() : SV_Target { return 1; }";
    ID3DBlob* code = nullptr;
    ASSERT_EQ(D3DCompile(src, std::strlen(src), "c", nullptr, nullptr, "main", "ps_5_0", 0, 0, &code, nullptr), S_OK);
    ID3D11ShaderReflection* r = nullptr;
    ASSERT_EQ(D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), IID_ID3D11ShaderReflection,
                         reinterpret_cast<void**>(&r)),
              S_OK);
    EXPECT_EQ(plat::testing::shader::liveObjects(), before + 3);
    ID3D11ShaderReflection* again = nullptr;
    ASSERT_EQ(r->QueryInterface(IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, r);
    EXPECT_EQ(again->Release(), 1u);
    // The reflection keeps its own copy: it outlives the bytecode.
    EXPECT_EQ(code->Release(), 0u);
    D3D11_SHADER_DESC desc{};
    EXPECT_EQ(r->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Version >> 16, UINT(D3D11_SHVER_PIXEL_SHADER));
    EXPECT_EQ(r->Release(), 0u);
    EXPECT_EQ(blob->Release(), 0u);
    EXPECT_EQ(plat::testing::shader::liveObjects(), before);
}

void hlslWriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string hlslReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ShaderCompiler, theBuildToolWritesTheCompilersBytesAsAnArray) {
    const std::string tool = plat::testing::executableFolder() + "/brk-hlslc";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    const std::string common = "float4 fade(float4 c) { return c * 0.25; }\n";
    const std::string pass = "#include \"common.hlsli\"\nTexture2D depth : register(t2);\n"
                             "float4 main(float4 p : SV_Position) : SV_Target { return fade(depth.Load(int3(p.xy, 0))); }\n";
    hlslWriteText("lib/common.hlsli", common);
    hlslWriteText("src/ao.hlsl", pass);
    ASSERT_EQ(std::system((tool + " src/ao.hlsl main ps_5_0 ao.h kAoBytes -I lib").c_str()), 0);
    const std::string header = hlslReadText("ao.h");
    EXPECT_NE(header.find("unsigned char kAoBytes["), std::string::npos);
    std::vector<uint8_t> written;
    std::istringstream numbers(header.substr(header.find('{') + 1));
    for (std::string item; std::getline(numbers, item, ',');)
        if (item.find('}') == std::string::npos)
            written.push_back(uint8_t(std::stoi(item)));

    HlslFiles files;
    files.files["common.hlsli"] = common;
    ID3DBlob* code = nullptr;
    ASSERT_EQ(D3DCompile(pass.data(), pass.size(), "ao.hlsl", nullptr, &files, "main", "ps_5_0",
                         D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &code, nullptr),
              S_OK);
    const auto* p = static_cast<const uint8_t*>(code->GetBufferPointer());
    EXPECT_EQ(written, std::vector<uint8_t>(p, p + code->GetBufferSize()));
    code->Release();

    hlslWriteText("src/bad.hlsl", "float4 main() : SV_Target { return nothing; }\n");
    EXPECT_NE(std::system((tool + " src/bad.hlsl main ps_5_0 bad.h kBad 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists("bad.h"));
    EXPECT_NE(std::system((tool + " src/ao.hlsl main ps_5_0 ao2.h kAo 2>/dev/null").c_str()), 0); // no -I lib
}

} // namespace
