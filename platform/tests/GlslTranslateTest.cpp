// HLSL → container → GLSL on llvmpipe: a VS+PS pair drawn pixel-exact, a compute shader
// against a CPU reference, the binding tables per profile as GL itself sees them, refused
// input, and the translation cache under threads.
#include <plat/d3dcompiler.h>

#include "platform/gfx/GlContext.h"
#include "platform/shader/Container.h"
#include "platform/shader/Glsl.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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

class GlslOnGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gl_.createHeadless(), plat::gfx::GlStatus::Ok) << gl_.message();
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    plat::gfx::GlContext gl_;
};

// --- a VS+PS pair drawn into a 64x64 target ---

const char* const kGlslDrawVs = R"(
cbuffer Placement : register(b0) { float4 toClip; };
struct VSIn { float2 uv : TEXCOORD0; float2 pos : POSITION; };
struct VSOut { float4 pos : SV_Position; float4 weight : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i) {
    VSOut o;
    o.pos = float4(i.pos * toClip.xy + toClip.zw, 0.5, 1.0);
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
    glDrawArrays(GL_TRIANGLES, 0, 3);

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

} // namespace
