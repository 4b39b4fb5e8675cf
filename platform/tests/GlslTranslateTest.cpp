// HLSL → container → GLSL on llvmpipe: a VS+PS pair drawn pixel-exact, a compute shader
// against a CPU reference, the binding tables per profile as GL itself sees them, refused
// input, and the translation cache under threads.
#include <plat/d3dcompiler.h>

#include "platform/gfx/GlContext.h"
#include "platform/shader/Container.h"
#include "platform/shader/Glsl.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using plat::shader::GlslStage;
using plat::shader::Stage;

namespace plat::shader {
// Printed by gtest on a mismatch.
std::ostream& operator<<(std::ostream& os, const GlslUniformBlock& b) {
    return os << "{b" << b.slot << " -> " << b.binding << ", " << b.size << " bytes}";
}
std::ostream& operator<<(std::ostream& os, const GlslSampled& s) {
    os << "{t" << s.textureSlot << ", ";
    if (s.samplerSlot == kNoSampler)
        os << "no sampler";
    else
        os << "s" << s.samplerSlot;
    return os << " -> unit " << s.unit << "}";
}
std::ostream& operator<<(std::ostream& os, const GlslImage& i) {
    return os << "{u" << i.slot << " -> unit " << i.unit << ", format 0x" << std::hex << i.glFormat << std::dec << "}";
}
std::ostream& operator<<(std::ostream& os, const GlslStorage& s) {
    return os << "{" << (s.uav ? "u" : "t") << s.slot << " -> " << s.binding << "}";
}
std::ostream& operator<<(std::ostream& os, const GlslInput& i) {
    return os << "{" << i.semantic << i.index << " at " << i.location << "}";
}
bool operator==(const GlslUniformBlock& a, const GlslUniformBlock& b) {
    return std::tie(a.slot, a.binding, a.size) == std::tie(b.slot, b.binding, b.size);
}
bool operator==(const GlslSampled& a, const GlslSampled& b) {
    return std::tie(a.textureSlot, a.samplerSlot, a.unit) == std::tie(b.textureSlot, b.samplerSlot, b.unit);
}
bool operator==(const GlslImage& a, const GlslImage& b) {
    return std::tie(a.slot, a.unit, a.glFormat) == std::tie(b.slot, b.unit, b.glFormat);
}
bool operator==(const GlslStorage& a, const GlslStorage& b) {
    return std::tie(a.slot, a.uav, a.binding) == std::tie(b.slot, b.uav, b.binding);
}
bool operator==(const GlslInput& a, const GlslInput& b) {
    return std::tie(a.semantic, a.index, a.location) == std::tie(b.semantic, b.index, b.location);
}
} // namespace plat::shader

namespace {

using plat::shader::kNoSampler;

std::vector<uint8_t> glslHlslBytes(const std::string& src, const char* entry, const char* profile) {
    ID3DBlob* code = nullptr;
    ID3DBlob* msgs = nullptr;
    HRESULT hr = D3DCompile(src.data(), src.size(), "glsl.hlsl", nullptr, nullptr, entry, profile, 0, 0, &code, &msgs);
    std::string messages = msgs ? static_cast<const char*>(msgs->GetBufferPointer()) : "";
    if (msgs)
        msgs->Release();
    EXPECT_EQ(hr, S_OK) << messages;
    std::vector<uint8_t> bytes;
    if (code) {
        const auto* p = static_cast<const uint8_t*>(code->GetBufferPointer());
        bytes.assign(p, p + code->GetBufferSize());
        code->Release();
    }
    return bytes;
}

GlslStage glslTranslated(const std::vector<uint8_t>& bytes) {
    std::optional<plat::shader::Container> c = plat::shader::decode(bytes.data(), bytes.size());
    EXPECT_TRUE(c.has_value());
    if (!c)
        return GlslStage{};
    std::string error;
    std::optional<GlslStage> stage = plat::shader::translateToGlsl(*c, &error);
    EXPECT_TRUE(stage.has_value()) << error;
    EXPECT_TRUE(error.empty()) << error;
    return stage ? std::move(*stage) : GlslStage{};
}

GLenum glslShaderType(Stage stage) {
    switch (stage) {
    case Stage::Vertex: return GL_VERTEX_SHADER;
    case Stage::Pixel: return GL_FRAGMENT_SHADER;
    case Stage::Geometry: return GL_GEOMETRY_SHADER;
    case Stage::Hull: return GL_TESS_CONTROL_SHADER;
    case Stage::Domain: return GL_TESS_EVALUATION_SHADER;
    case Stage::Compute: return GL_COMPUTE_SHADER;
    }
    return 0;
}

// A separable program of the translated stage; 0 (and a failure with the log) when GL refuses it.
GLuint glslProgram(const GlslStage& stage) {
    const char* text = stage.source.c_str();
    GLuint program = glCreateShaderProgramv(glslShaderType(stage.stage), 1, &text);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(size_t(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        ADD_FAILURE() << "GL refused the GLSL:\n" << log << "\n" << stage.source;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// llvmpipe keeps process-wide state once it has drawn; the unload of its driver at the
// last eglTerminate would leave that unreachable, and LeakSanitizer would call it a leak.
// Loaded DRI drivers therefore stay for the process.
void glslPinDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.size() > 7 && name.compare(name.size() - 7, 7, "_dri.so") == 0)
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

class GlslOnGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gl_.createHeadless(), plat::gfx::GlStatus::Ok) << gl_.message();
        glslPinDriver();
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    plat::gfx::GlContext gl_;
};

// --- a VS+PS pair drawn into a 64x64 target ---

const char* const kGlslDrawVs = R"(
cbuffer Placement : register(b0) { float4 toClip; };
struct VSIn { float2 uv : TEXCOORD0; float2 pos : POSITION; };
struct VSOut { float4 pos : SV_Position; float4 weight : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i, uint instance : SV_InstanceID) {
    VSOut o;
    // Counted from 0 whatever the first instance: any other depth is clipped away.
    o.pos = float4(i.pos * toClip.xy + toClip.zw, 0.5 + instance, 1.0);
    o.weight = float4(1.0, 0.5, 0.5, 1.0);
    o.uv = i.uv;
    return o;
})";

const char* const kGlslDrawPs = R"(
Texture2D<float4> albedo : register(t2);
SamplerState nearest : register(s1);
cbuffer Tint : register(b0) { float alpha; float3 tint; };
struct PSIn { float4 pos : SV_Position; float2 uv : TEXCOORD0; float4 weight : COLOR0; };
float4 main(PSIn i) : SV_Target {
    float4 t = albedo.Sample(nearest, i.uv);
    float a = i.pos.y < 32.0 ? alpha : 1.0;
    return float4(t.rgb * tint * i.weight.rgb, a);
})";

uint32_t glslTexel(uint32_t x, uint32_t y) {
    // Green even and blue a multiple of 4: halving and quartering them stays exact.
    const uint32_t r = 16 + x * 29, g = 2 * (y * 15 + x), b = 4 * (x * 7 + y);
    return r | g << 8 | b << 16 | 0xFFu << 24;
}

TEST_F(GlslOnGl, VertexAndPixelPairDrawsTheExpectedImage) {
    const GlslStage vs = glslTranslated(glslHlslBytes(kGlslDrawVs, "main", "vs_5_0"));
    const GlslStage ps = glslTranslated(glslHlslBytes(kGlslDrawPs, "main", "ps_5_0"));
    ASSERT_EQ(vs.stage, Stage::Vertex);
    ASSERT_EQ(ps.stage, Stage::Pixel);
    // The same register b0 in both stages, at different GL bindings.
    ASSERT_EQ(vs.uniformBlocks, (std::vector<plat::shader::GlslUniformBlock>{{0, 0, 16}}));
    ASSERT_EQ(ps.uniformBlocks, (std::vector<plat::shader::GlslUniformBlock>{{0, 14, 16}}));
    ASSERT_EQ(ps.sampled, (std::vector<plat::shader::GlslSampled>{{2, 1, 32}}));
    ASSERT_EQ(vs.inputs.size(), 2u);

    const GLuint vsProgram = glslProgram(vs), psProgram = glslProgram(ps);
    ASSERT_NE(vsProgram, 0u);
    ASSERT_NE(psProgram, 0u);
    GLuint pipeline = 0;
    glCreateProgramPipelines(1, &pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vsProgram);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, psProgram);
    glValidateProgramPipeline(pipeline);
    GLint valid = 0;
    glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &valid);
    EXPECT_EQ(valid, GL_TRUE);

    // Vertices in pixels, (x, y, u, v); the long edge misses every pixel centre.
    const float e = 64.25f;
    const float vertices[] = {0, 0, 0, 0, e, 0, e / 64, 0, 0, e, 0, e / 64};
    GLuint vbo = 0, vao = 0;
    glCreateBuffers(1, &vbo);
    glNamedBufferStorage(vbo, sizeof vertices, vertices, 0);
    glCreateVertexArrays(1, &vao);
    glVertexArrayVertexBuffer(vao, 0, vbo, 0, 4 * sizeof(float));
    for (const plat::shader::GlslInput& in : vs.inputs) {
        ASSERT_EQ(in.index, 0u);
        ASSERT_TRUE(in.semantic == "POSITION" || in.semantic == "TEXCOORD") << in.semantic;
        glEnableVertexArrayAttrib(vao, in.location);
        glVertexArrayAttribFormat(vao, in.location, 2, GL_FLOAT, GL_FALSE, in.semantic == "POSITION" ? 0 : 8);
        glVertexArrayAttribBinding(vao, in.location, 0);
    }

    // Pixels to clip space, y down as D3D's viewport has it.
    const float placement[4] = {2.0f / 64, -2.0f / 64, -1.0f, 1.0f};
    // alpha, tint; then words a std140 reading of the float3 would take.
    const float tint[8] = {0.6f, 1.0f, 1.0f, 0.5f, 9.0f, 9.0f, 9.0f, 9.0f};
    GLuint buffers[2] = {};
    glCreateBuffers(2, buffers);
    glNamedBufferStorage(buffers[0], sizeof placement, placement, 0);
    glNamedBufferStorage(buffers[1], sizeof tint, tint, 0);
    glBindBufferRange(GL_UNIFORM_BUFFER, vs.uniformBlocks[0].binding, buffers[0], 0, vs.uniformBlocks[0].size);
    glBindBufferRange(GL_UNIFORM_BUFFER, ps.uniformBlocks[0].binding, buffers[1], 0, ps.uniformBlocks[0].size);

    std::vector<uint32_t> texels(64);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            texels[y * 8 + x] = glslTexel(x, y);
    GLuint texture = 0, sampler = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, 8, 8);
    glTextureSubImage2D(texture, 0, 0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glCreateSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTextureUnit(ps.sampled[0].unit, texture);
    glBindSampler(ps.sampled[0].unit, sampler);

    GLuint target = 0, framebuffer = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &target);
    glTextureStorage2D(target, 1, GL_RGBA8, 64, 64);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);
    ASSERT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    const float clear[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, clear);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, 64, 64);
    glUseProgram(0);
    glBindProgramPipeline(pipeline);
    glBindVertexArray(vao);
    glDrawArraysInstancedBaseInstance(GL_TRIANGLES, 0, 3, 1, 7);

    std::vector<uint32_t> pixels(64 * 64);
    glGetTextureImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(pixels.size() * 4), pixels.data());
    size_t wrong = 0;
    std::string firstWrong;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint32_t expected = 0xFF0000u << 0; // the clear colour: blue, alpha 0
            if (x + y <= 63) {
                const uint32_t t = glslTexel(x / 8, y / 8);
                const uint32_t r = t & 0xFF, g = (t >> 8 & 0xFF) / 2, b = (t >> 16 & 0xFF) / 4;
                const uint32_t a = y < 32 ? 153 : 255;
                expected = r | g << 8 | b << 16 | a << 24;
            }
            if (pixels[y * 64 + x] != expected && wrong++ == 0)
                firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                             std::to_string(pixels[y * 64 + x]) + " instead of " + std::to_string(expected);
        }
    EXPECT_EQ(wrong, 0u) << "first wrong pixel " << firstWrong << "\n" << vs.source << "\n" << ps.source;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    GLuint textures[2] = {texture, target};
    glDeleteTextures(2, textures);
    glDeleteSamplers(1, &sampler);
    glDeleteBuffers(2, buffers);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgramPipelines(1, &pipeline);
    glDeleteProgram(vsProgram);
    glDeleteProgram(psProgram);
}

// --- a compute shader against a CPU reference ---

TEST_F(GlslOnGl, ComputeShaderWritesTheReferencePattern) {
    const GlslStage cs = glslTranslated(glslHlslBytes(R"(
RWTexture2D<float4> image : register(u1);
RWStructuredBuffer<uint> cells : register(u0);
StructuredBuffer<uint> seeds : register(t3);
cbuffer Params : register(b2) { uint width; float scale; };
[numthreads(4, 2, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    image[id.xy] = float4(id.x, id.y, id.x * id.y * scale, 1.0);
    cells[id.y * width + id.x] = id.x * 1000 + id.y + seeds[id.x];
})", "main", "cs_5_0"));
    ASSERT_EQ(cs.stage, Stage::Compute);
    EXPECT_EQ(cs.localSize[0], 4u);
    EXPECT_EQ(cs.localSize[1], 2u);
    EXPECT_EQ(cs.localSize[2], 1u);
    ASSERT_EQ(cs.uniformBlocks, (std::vector<plat::shader::GlslUniformBlock>{{2, 2, 16}}));
    ASSERT_EQ(cs.images, (std::vector<plat::shader::GlslImage>{{1, 1, GL_RGBA32F}}));
    ASSERT_EQ(cs.storage, (std::vector<plat::shader::GlslStorage>{{0, true, 0}, {3, false, 8}}));
    const GLuint program = glslProgram(cs);
    ASSERT_NE(program, 0u);

    constexpr uint32_t kWidth = 16, kHeight = 8;
    struct {
        uint32_t width;
        float scale;
        uint32_t pad[2];
    } params = {kWidth, 0.5f, {0, 0}};
    std::vector<uint32_t> seeds(kWidth);
    for (uint32_t x = 0; x < kWidth; ++x)
        seeds[x] = 7 * x * x + 3;
    const std::vector<uint32_t> poison(kWidth * kHeight, 0xDEADBEEFu);
    GLuint buffers[3] = {};
    glCreateBuffers(3, buffers);
    glNamedBufferStorage(buffers[0], sizeof params, &params, 0);
    glNamedBufferStorage(buffers[1], GLsizeiptr(seeds.size() * 4), seeds.data(), 0);
    glNamedBufferStorage(buffers[2], GLsizeiptr(poison.size() * 4), poison.data(), 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, cs.uniformBlocks[0].binding, buffers[0]);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, cs.storage[1].binding, buffers[1]);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, cs.storage[0].binding, buffers[2]);
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, cs.images[0].glFormat, kWidth, kHeight);
    glBindImageTexture(cs.images[0].unit, texture, 0, GL_FALSE, 0, GL_READ_WRITE, cs.images[0].glFormat);

    glUseProgram(program);
    glDispatchCompute(kWidth / cs.localSize[0], kHeight / cs.localSize[1], 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);

    std::vector<float> texels(kWidth * kHeight * 4);
    glGetTextureImage(texture, 0, GL_RGBA, GL_FLOAT, GLsizei(texels.size() * 4), texels.data());
    std::vector<uint32_t> cells(kWidth * kHeight);
    glGetNamedBufferSubData(buffers[2], 0, GLsizeiptr(cells.size() * 4), cells.data());
    size_t wrong = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const float* t = &texels[(y * kWidth + x) * 4];
            const float expected[4] = {float(x), float(y), float(x * y) * 0.5f, 1.0f};
            wrong += !std::equal(t, t + 4, expected);
            EXPECT_EQ(cells[y * kWidth + x], x * 1000 + y + seeds[x]) << x << ", " << y;
        }
    EXPECT_EQ(wrong, 0u) << cs.source;

    glUseProgram(0);
    glDeleteTextures(1, &texture);
    glDeleteBuffers(3, buffers);
    glDeleteProgram(program);
}

// --- binding tables per profile, checked against what GL reads from the GLSL ---

// What GL says a linked program declares: (kind, binding or unit) and stage interface locations.
struct GlslDeclared {
    std::set<std::pair<char, int>> bindings; // 'b' UBO, 't' sampler unit, 'u' image unit, 's' SSBO
    std::set<int> inputs, outputs;           // first locations of user variables
};

void glslCollectLocations(GLuint program, GLenum interface, std::set<int>* into) {
    GLint count = 0;
    glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLenum prop = GL_LOCATION;
        GLint location = -1;
        glGetProgramResourceiv(program, interface, GLuint(i), 1, &prop, 1, nullptr, &location);
        if (location >= 0)
            into->insert(location);
    }
}

GlslDeclared glslDeclared(GLuint program) {
    GlslDeclared d;
    const std::pair<GLenum, char> blocks[] = {{GL_UNIFORM_BLOCK, 'b'}, {GL_SHADER_STORAGE_BLOCK, 's'}};
    for (const auto& [interface, kind] : blocks) {
        GLint count = 0;
        glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i) {
            const GLenum prop = GL_BUFFER_BINDING;
            GLint binding = -1;
            glGetProgramResourceiv(program, interface, GLuint(i), 1, &prop, 1, nullptr, &binding);
            d.bindings.insert({kind, binding});
        }
    }
    GLint uniforms = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        const GLenum props[] = {GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE, GL_BLOCK_INDEX};
        GLint v[4] = {};
        glGetProgramResourceiv(program, GL_UNIFORM, GLuint(i), 4, props, 4, nullptr, v);
        if (v[3] != -1 || v[1] < 0)
            continue; // a block member
        // GL_IMAGE_1D .. GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY are one run of values.
        const char kind = v[0] >= GL_IMAGE_1D && v[0] <= GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY ? 'u' : 't';
        for (GLint k = 0; k < std::max(v[2], 1); ++k) {
            GLint unit = -1;
            glGetUniformiv(program, v[1] + k, &unit);
            d.bindings.insert({kind, unit});
        }
    }
    glslCollectLocations(program, GL_PROGRAM_INPUT, &d.inputs);
    glslCollectLocations(program, GL_PROGRAM_OUTPUT, &d.outputs);
    return d;
}

struct GlslTableCase {
    const char* what;
    const char* profile;
    const char* source;
    std::vector<plat::shader::GlslUniformBlock> uniformBlocks;
    std::vector<plat::shader::GlslSampled> sampled;
    std::vector<plat::shader::GlslImage> images;
    std::vector<plat::shader::GlslStorage> storage;
    std::vector<plat::shader::GlslInput> inputs; // vertex shaders
    std::set<int> varyingsIn, varyingsOut;       // stage interface locations
    uint32_t localSize[3];
};

TEST_F(GlslOnGl, BindingTablesOfEachProfileMatchTheGlsl) {
    using plat::shader::varyingLocation;
    // Placed before the translations below, which then meet the same locations; the
    // matrix placed here by its first row must grow to four.
    const int worldPos = int(varyingLocation("WorldPos", 0));
    const int worldMat = int(varyingLocation("WORLDMAT", 0));
    ASSERT_GE(worldPos, 22);
    ASSERT_EQ(worldMat, worldPos + 1);
    ASSERT_LT(worldMat + 4, 32);
    const GlslTableCase cases[] = {
        {"vertex: cbuffer, sampled texture, unused texture, inputs and varyings", "vs_5_0",
         R"(cbuffer PerFrame : register(b2) { float4x4 viewProj; float lift; };
Texture2D heightMap : register(t3);
SamplerState pointSampler : register(s1);
Texture2D unusedMap : register(t5);
struct VSIn { float3 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD2; uint id : SV_VertexID; };
struct VSOut { float4 pos : SV_Position; float4 col : COLOR0; float2 uv : texcoord1; float3 world : WORLDPOS; };
VSOut main(VSIn i) {
    VSOut o;
    float h = heightMap.SampleLevel(pointSampler, i.uv, 0).r;
    o.pos = mul(float4(i.pos.x, h + lift, i.pos.z, 1), viewProj);
    o.col = i.col * (i.id & 1);
    o.uv = i.uv;
    o.world = i.pos;
    return o;
})",
         {{2, 2, 80}}, {{3, 1, 0}}, {}, {},
         {{"POSITION", 0, 0}, {"COLOR", 0, 1}, {"TEXCOORD", 2, 2}},
         {0, 1, 2}, {16, 1, worldPos}, {1, 1, 1}},
        {"pixel: globals, a texture with two samplers, a loaded texture, two targets", "ps_5_0",
         R"(float4 tint;
Texture2D diffuse;
SamplerState linearSampler;
SamplerState shadowSampler : register(s3);
Texture2D<uint> ids : register(t7);
struct PSOut { float4 colour : SV_Target0; float4 extra : SV_Target2; };
PSOut main(float4 pos : SV_Position, float3 n : NORMAL, float2 uv : TEXCOORD0) {
    PSOut o;
    o.colour = diffuse.Sample(linearSampler, uv) * tint + ids.Load(int3(pos.xy, 0)) + n.x;
    o.extra = diffuse.Sample(shadowSampler, uv * 2);
    return o;
})",
         {{0, 14, 16}}, {{0, 0, 32}, {0, 3, 33}, {7, kNoSampler, 34}}, {}, {}, {},
         {0, 18}, {0, 2}, {1, 1, 1}},
        {"vertex: array and matrix varyings", "vs_5_0",
         R"(struct O { float4 p : SV_Position; float4x4 m : WORLDMAT; float4 t[2] : TEXCOORD4; };
O main(float4 p : POSITION) { O o; o.p = p; o.m = float4x4(p, p, p, p); o.t[0] = p; o.t[1] = p * 2; return o; })",
         {}, {}, {}, {}, {{"POSITION", 0, 0}}, {0}, {4, 5, worldMat}, {1, 1, 1}},
        {"pixel: array and matrix varyings, an array of targets", "ps_5_0",
         R"(struct O { float4 c[2] : SV_Target1; };
O main(float4 p : SV_Position, float4 t[2] : TEXCOORD4, float4x4 m : WORLDMAT) {
    O o;
    o.c[0] = t[0] + m[1];
    o.c[1] = t[1] + m[3];
    return o;
})",
         {}, {}, {}, {}, {}, {4, worldMat}, {1, 2}, {1, 1, 1}},
        {"pixel: an array of textures; integer packing std140 cannot express", "ps_5_0",
         R"(Texture2D layers[3] : register(t4);
SamplerState s : register(s0);
cbuffer Ints : register(b1) { int a; int3 b; };
float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    return layers[0].Sample(s, uv) + layers[2].Sample(s, uv) + b.x + a;
})",
         {{1, 15, 16}}, {{4, 0, 32}, {5, 0, 33}, {6, 0, 34}}, {}, {}, {}, {0}, {0}, {1, 1, 1}},
        {"compute: a typed buffer UAV", "cs_5_0",
         R"(RWBuffer<float> typedOut : register(u1);
[numthreads(8, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) { typedOut[id.x] = 1; })",
         {}, {}, {{1, 1, GL_R32F}}, {}, {}, {}, {}, {8, 1, 1}},
        {"pixel: packing std140 cannot express, at its stage's binding", "ps_5_0",
         R"(cbuffer Fog : register(b5) { float density; float3 colour; float2 range; float far; };
float4 main(float4 pos : SV_Position, float3 world : WORLDPOS) : SV_Target {
    return float4(colour * density + world * range.x, far + range.y);
})",
         {{5, 19, 32}}, {}, {}, {}, {}, {worldPos}, {0}, {1, 1, 1}},
        {"compute: every view kind", "cs_5_0",
         R"(RWTexture2D<float> heights : register(u0);
RWTexture2D<uint2> pairs : register(u3);
RWTexture2D<int4> signedOut : register(u4);
RWTexture2D<unorm float4> colours : register(u5);
StructuredBuffer<float4> points : register(t2);
RWStructuredBuffer<uint> counts : register(u1);
ByteAddressBuffer raw : register(t4);
RWByteAddressBuffer rawOut : register(u2);
Buffer<float4> typed : register(t6);
cbuffer Params : register(b1) { uint width; };
[numthreads(8, 4, 2)]
void main(uint3 id : SV_DispatchThreadID) {
    heights[id.xy] = points[id.x].x + asfloat(raw.Load(id.x * 4)) + typed[id.y].y;
    pairs[id.xy] = pairs[id.yx] + uint2(1, 2);
    signedOut[id.xy] = int4(id.xyz, 1);
    colours[id.xy] = float4(0.5, 0.25, 0, 1);
    counts[id.x] = width;
    rawOut.Store(0, 2);
})",
         {{1, 1, 16}}, {{6, kNoSampler, 0}},
         {{0, 0, GL_R32F}, {3, 3, GL_RG32UI}, {4, 4, GL_RGBA32I}, {5, 5, GL_RGBA32F}},
         {{1, true, 1}, {2, true, 2}, {2, false, 8}, {4, false, 9}}, {}, {}, {}, {8, 4, 2}},
        {"geometry", "gs_5_0",
         R"(struct GSIn { float4 pos : SV_Position; float2 uv : TEXCOORD0; float4 col : COLOR1; };
cbuffer Sprite : register(b3) { float size; };
[maxvertexcount(3)]
void main(point GSIn input[1], inout TriangleStream<GSIn> stream) {
    GSIn v = input[0];
    for (int i = 0; i < 3; ++i) {
        v.pos = input[0].pos + float4(i * size, 0, 0, 0);
        stream.Append(v);
    }
    stream.RestartStrip();
})",
         {{3, 31, 16}}, {}, {}, {}, {}, {0, 17}, {0, 17}, {1, 1, 1}},
        {"hull", "hs_5_0",
         R"(struct VSOut { float3 pos : POSITION; float2 uv : TEXCOORD3; };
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
VSOut main(InputPatch<VSOut, 3> patch, uint i : SV_OutputControlPointID) { return patch[i]; })",
         {{0, 42, 16}}, {}, {}, {}, {}, {3, 21}, {3, 21}, {1, 1, 1}},
        {"domain", "ds_5_0",
         R"(struct HSOut { float3 pos : POSITION; float2 uv : TEXCOORD3; };
struct PatchConst { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
Texture2D heightMap : register(t1);
SamplerState samp : register(s2);
cbuffer Lift : register(b4) { float lift; };
struct DSOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
[domain("tri")]
DSOut main(PatchConst pc, float3 bary : SV_DomainLocation, const OutputPatch<HSOut, 3> patch) {
    DSOut o;
    float3 p = patch[0].pos * bary.x + patch[1].pos * bary.y + patch[2].pos * bary.z;
    p.y += heightMap.SampleLevel(samp, p.xz, 0).r + lift;
    o.pos = float4(p, 1);
    o.uv = patch[0].uv;
    return o;
})",
         {{4, 60, 16}}, {{1, 2, 128}}, {}, {}, {}, {3, 21}, {0}, {1, 1, 1}},
    };
    for (const GlslTableCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = glslHlslBytes(c.source, "main", c.profile);
        ASSERT_FALSE(bytes.empty());
        const GlslStage s = glslTranslated(bytes);
        EXPECT_EQ(s.uniformBlocks, c.uniformBlocks);
        EXPECT_EQ(s.sampled, c.sampled);
        EXPECT_EQ(s.images, c.images);
        EXPECT_EQ(s.storage, c.storage);
        EXPECT_EQ(s.inputs, c.inputs);
        EXPECT_TRUE(std::equal(s.localSize, s.localSize + 3, c.localSize));

        // Vertex inputs sit where the reflection says.
        const auto container = plat::shader::decode(bytes.data(), bytes.size());
        ASSERT_TRUE(container.has_value());
        if (s.stage == Stage::Vertex) {
            ASSERT_EQ(container->reflection.inputs.size(), s.inputs.size());
        }
        for (size_t i = 0; i < s.inputs.size(); ++i) {
            EXPECT_EQ(container->reflection.inputs[i].semantic, s.inputs[i].semantic);
            EXPECT_EQ(container->reflection.inputs[i].index, s.inputs[i].index);
            EXPECT_EQ(container->reflection.inputs[i].location, s.inputs[i].location);
        }

        // GL compiles the GLSL and finds the bindings of the tables there.
        const GLuint program = glslProgram(s);
        ASSERT_NE(program, 0u);
        const GlslDeclared d = glslDeclared(program);
        std::set<std::pair<char, int>> expected;
        for (const auto& b : s.uniformBlocks)
            expected.insert({'b', int(b.binding)});
        for (const auto& t : s.sampled)
            expected.insert({'t', int(t.unit)});
        for (const auto& u : s.images)
            expected.insert({'u', int(u.unit)});
        for (const auto& b : s.storage)
            expected.insert({'s', int(b.binding)});
        EXPECT_EQ(d.bindings, expected) << s.source;
        if (s.stage != Stage::Vertex) {
            EXPECT_EQ(d.inputs, c.varyingsIn) << s.source;
        } else {
            for (const auto& in : s.inputs)
                EXPECT_EQ(d.inputs.count(int(in.location)), 1u) << in.semantic << in.index << "\n" << s.source;
        }
        EXPECT_EQ(d.outputs, c.varyingsOut) << s.source;
        glDeleteProgram(program);
    }
}

// --- varying locations ---

std::optional<plat::shader::Container> glslContainer(const char* src, const char* entry, const char* profile) {
    const std::vector<uint8_t> bytes = glslHlslBytes(src, entry, profile);
    return plat::shader::decode(bytes.data(), bytes.size());
}

TEST(GlslVaryings, SemanticsHaveOneLocationForTheProcess) {
    using plat::shader::varyingLocation;
    const struct {
        const char* name;
        uint32_t index;
        uint32_t location;
    } fixed[] = {{"TEXCOORD", 0, 0}, {"TEXCOORD", 15, 15}, {"texCoord", 7, 7}, {"COLOR", 0, 16},
                 {"COLOR", 1, 17},   {"NORMAL", 0, 18},    {"TANGENT", 0, 19}, {"BINORMAL", 0, 20},
                 {"POSITION", 0, 21}};
    for (const auto& f : fixed)
        EXPECT_EQ(varyingLocation(f.name, f.index), f.location) << f.name << f.index;
    // Past the fixed range of a name there is no location.
    EXPECT_EQ(varyingLocation("TEXCOORD", 16), plat::shader::kNoVaryingLocation);
    EXPECT_EQ(varyingLocation("COLOR", 2), plat::shader::kNoVaryingLocation);
    // Others are placed once, then found again whatever their case.
    const uint32_t a = varyingLocation("GLSL_TEST_A", 0), b = varyingLocation("GLSL_TEST_A", 1);
    EXPECT_GE(a, 22u);
    EXPECT_LT(a, plat::shader::kVaryingLocations);
    EXPECT_NE(a, b);
    EXPECT_EQ(varyingLocation("glsl_test_a", 0), a);
    EXPECT_EQ(varyingLocation("Glsl_Test_A", 1), b);
}

TEST(GlslVaryings, AMatrixCannotGrowAcrossAnotherSemantic) {
    // In a child: the locations taken stay taken for the process.
    EXPECT_EXIT(
        {
            const uint32_t first = plat::shader::varyingLocation("GLSL_CROSS", 0);
            const uint32_t other = plat::shader::varyingLocation("GLSL_OTHER", 0);
            auto c = glslContainer(R"(struct O { float4 p : SV_Position; float4x4 m : GLSL_CROSS0; };
O main(float4 p : POSITION) { O o; o.p = p; o.m = float4x4(p, p, p, p); return o; })",
                                   "main", "vs_5_0");
            std::string error;
            const bool refused = c && !plat::shader::translateToGlsl(*c, &error);
            std::fprintf(stderr, "%s\n", error.c_str());
            std::_Exit(refused && other == first + 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "no varying location is left for GLSL_CROSS0 of the vertex shader");
}

TEST(GlslVaryings, RunningOutOfLocationsIsReportedNotWrapped) {
    // In a child: the locations taken stay taken for the process.
    EXPECT_EXIT(
        {
            uint32_t last = 0;
            uint32_t i = 0;
            for (; i < 64; ++i) {
                const uint32_t l = plat::shader::varyingLocation("GLSL_FILL", i);
                if (l == plat::shader::kNoVaryingLocation)
                    break;
                if (l >= plat::shader::kVaryingLocations || (i > 0 && l != last + 1))
                    std::_Exit(2);
                last = l;
            }
            std::_Exit(i == 64 || last != plat::shader::kVaryingLocations - 1 ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- refused input ---

const char* const kGlslSmallPs = R"(
cbuffer C : register(b0) { float4 k; };
Texture2D t : register(t0);
SamplerState s : register(s0);
float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv) * k; })";

TEST(GlslRefusals, BadInputGivesAnErrorNotACrash) {
    const auto good = glslContainer(kGlslSmallPs, "main", "ps_5_0");
    ASSERT_TRUE(good.has_value());
    struct Case {
        const char* what;
        std::function<void(plat::shader::Container&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"no SPIR-V", [](plat::shader::Container& c) { c.spirv.clear(); }, "holds no SPIR-V"},
        {"garbage after the header",
         [](plat::shader::Container& c) {
             std::mt19937 random(7);
             for (size_t i = 5; i < c.spirv.size(); ++i)
                 c.spirv[i] = random();
         },
         "invalid SPIR-V"},
        {"cut short", [](plat::shader::Container& c) { c.spirv.resize(c.spirv.size() / 2); }, "invalid SPIR-V"},
        {"wrong magic", [](plat::shader::Container& c) { c.spirv[0] = 0x12345678; }, "holds no SPIR-V"},
        {"stage of another shader", [](plat::shader::Container& c) { c.stage = Stage::Vertex; },
         "is not a vertex shader"},
        {"unknown stage", [](plat::shader::Container& c) { c.stage = Stage(17); }, "unknown stage 17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::shader::Container damaged = *good;
        c.damage(damaged);
        std::string error;
        EXPECT_FALSE(plat::shader::translateToGlsl(damaged, &error).has_value());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(plat::shader::translateToGlsl(damaged, nullptr).has_value());
    }

    // Shaders that compile but that the GL mapping cannot place.
    const std::pair<const char*, const char*> unplaceable[] = {
        {R"(cbuffer Mixed : register(b0) { uint count; float3 dir; };
float4 main() : SV_Target { return float4(dir * count, 1); })",
         "b0 of the pixel shader has a packing std140 cannot express and members of more than one scalar type"},
        {R"(RWStructuredBuffer<uint> far : register(u9);
float4 main() : SV_Target { far[0] = 1; return 0; })",
         "u9 of the pixel shader is past u7"},
    };
    for (const auto& [source, message] : unplaceable) {
        SCOPED_TRACE(message);
        const auto c = glslContainer(source, "main", "ps_5_0");
        ASSERT_TRUE(c.has_value());
        std::string error;
        EXPECT_FALSE(plat::shader::translateToGlsl(*c, &error).has_value());
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST(GlslRefusals, RandomlyDamagedSpirvNeverCrashes) {
    const auto good = glslContainer(kGlslSmallPs, "main", "ps_5_0");
    ASSERT_TRUE(good.has_value());
    std::mt19937 random(20240601);
    int translated = 0;
    for (int round = 0; round < 300; ++round) {
        plat::shader::Container damaged = *good;
        const int flips = 1 + int(random() % 3);
        for (int k = 0; k < flips; ++k) {
            const size_t at = 5 + random() % (damaged.spirv.size() - 5);
            damaged.spirv[at] ^= 1u << (random() % 32);
        }
        std::string error;
        const auto out = plat::shader::translateToGlsl(damaged, &error);
        if (out)
            ++translated;
        else
            EXPECT_FALSE(error.empty());
    }
    // Most flips break the module; the ones that keep it valid still translate.
    EXPECT_LT(translated, 300);
}

// --- the cache ---

TEST(GlslCache, SameBytesShareOneTranslationAndOthersAddEntries) {
    const std::vector<uint8_t> a = glslHlslBytes(kGlslSmallPs, "main", "ps_5_0");
    const std::vector<uint8_t> b = glslHlslBytes(kGlslDrawPs, "main", "ps_5_0");
    plat::shader::GlslCache cache;
    std::string error;
    const auto first = cache.get(a.data(), a.size(), &error);
    ASSERT_NE(first, nullptr) << error;
    std::vector<uint8_t> copy = a; // equal bytes elsewhere in memory
    EXPECT_EQ(cache.get(copy.data(), copy.size(), &error), first);
    EXPECT_EQ(cache.size(), 1u);
    const auto second = cache.get(b.data(), b.size(), &error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(second->sampled, (std::vector<plat::shader::GlslSampled>{{2, 1, 32}}));

    // A translation outlives clear(); the next get makes a new one.
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(first->source, glslTranslated(a).source);
    const auto again = cache.get(a.data(), a.size(), &error);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->source, first->source);

    // Refused bytes give an error and leave nothing behind.
    std::vector<uint8_t> broken = a;
    broken.resize(broken.size() - 3);
    error.clear();
    EXPECT_EQ(cache.get(broken.data(), broken.size(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(cache.get(nullptr, 12, &error), nullptr);
    EXPECT_EQ(cache.get(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(GlslCache, EightThreadsGetOneObjectPerProgram) {
    std::vector<std::vector<uint8_t>> programs;
    for (int i = 0; i < 4; ++i)
        programs.push_back(glslHlslBytes("float4 main(float2 uv : TEXCOORD0) : SV_Target { return float4(uv, " +
                                             std::to_string(i) + ", 1); }",
                                         "main", "ps_5_0"));
    plat::shader::GlslCache cache;
    constexpr int kThreads = 8, kRounds = 40;
    std::vector<std::vector<const GlslStage*>> seen(kThreads);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                const auto& p = programs[size_t(t + r) % programs.size()];
                std::string error;
                const auto stage = cache.get(p.data(), p.size(), &error);
                if (!stage) {
                    ++failures;
                    continue;
                }
                seen[size_t(t)].push_back(stage.get());
                if (r % 10 == 9)
                    (void)cache.size();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(cache.size(), programs.size());
    std::vector<const GlslStage*> objects;
    for (const auto& p : programs)
        objects.push_back(cache.get(p.data(), p.size(), nullptr).get());
    for (int t = 0; t < kThreads; ++t)
        for (int r = 0; r < kRounds; ++r)
            EXPECT_EQ(seen[size_t(t)][size_t(r)], objects[size_t(t + r) % programs.size()]);
}

} // namespace
