// The shipped shader includes against the records the engine writes into their constant
// buffers: the camera constants (forty rows) and the script's sun parameters; the passes lit
// by the sun read the shadow cascades where the renderer binds them.
#include "tests/engine/render/RenderTestSupport.h"

#include <engine/material/PixelShader.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/ShadowCascades.h>

#include <plat/d3dcompiler.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

struct ConstantField {
    const char* name;
    UINT offset;
};

struct ConstantBlock {
    const char* include;
    const char* buffer;
    UINT size;
    std::vector<ConstantField> fields;
};

class ShaderConstantsTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        testsupport::copyShaderIncludes(BRK_SOURCE_DIR "/data/shaders");
    }
};

} // namespace

TEST_F(ShaderConstantsTest, theIncludesLayOutTheRecordsTheEngineWrites) {
    constexpr UINT row = 16;
    const std::vector<ConstantBlock> blocks = {
        {"engineConstants.hlsli",
         "EngineConstants",
         40 * row,
         {{"g_mViewProj", 0},
          {"g_mViewProjInv", 4 * row},
          {"g_mProj", 8 * row},
          {"g_mProjInv", 12 * row},
          {"g_mView", 16 * row},
          {"g_mViewInv", 20 * row},
          {"g_frustumPlanes", 28 * row},
          {"CameraVector", 34 * row},
          {"g_projParams", 35 * row},
          {"g_EngineParam", 36 * row},
          {"g_EngineParam1", 37 * row},
          {"g_EngineParam2", 38 * row},
          {"g_EngineParam3", 39 * row}}},
        {"sunParams.hlsli",
         "SunParamsConst",
         UINT(sizeof(QNL::SunParams)),
         {{"sunDir", offsetof(QNL::SunParams, sunDir)},
          {"sunColor", offsetof(QNL::SunParams, sunColor)},
          {"ambientColor", offsetof(QNL::SunParams, ambientColor)},
          {"moonDir", offsetof(QNL::SunParams, moonDir)},
          {"moonColor", offsetof(QNL::SunParams, moonColor)},
          {"skyParams", offsetof(QNL::SunParams, skyParams)},
          {"fogParams", offsetof(QNL::SunParams, fogParams)},
          {"fogColorSun", offsetof(QNL::SunParams, fogColorSun)},
          {"fogColorOppositeSun", offsetof(QNL::SunParams, fogColorOppositeSun)},
          {"weatherParams", offsetof(QNL::SunParams, weatherParams)}}},
    };
    for (const ConstantBlock& block : blocks) {
        SCOPED_TRACE(block.include);
        // Every field is read, so the whole block stays in the compiled shader.
        std::string sum;
        for (const ConstantField& field : block.fields)
            sum += std::string(" + ") + field.name + "[0]";
        const std::string source = std::string("#include \"") + block.include + "\"\n" +
                                   "float4 main() : SV_Target { return float4(0, 0, 0, 0)" + sum + "; }\n";
        QNL::RefPtr<QNL::PixelShader> shader = graphics().CreatePixelShader(source, block.include, "main", "ps_5_0");
        ASSERT_TRUE(shader);
        ASSERT_NE(shader->reflection, nullptr);
        ID3D11ShaderReflectionConstantBuffer* buffer = shader->reflection->GetConstantBufferByName(block.buffer);
        D3D11_SHADER_BUFFER_DESC desc{};
        ASSERT_EQ(buffer->GetDesc(&desc), S_OK);
        EXPECT_EQ(desc.Size, block.size);
        for (const ConstantField& field : block.fields) {
            D3D11_SHADER_VARIABLE_DESC variable{};
            ASSERT_EQ(buffer->GetVariableByName(field.name)->GetDesc(&variable), S_OK) << field.name;
            EXPECT_EQ(variable.StartOffset, field.offset) << field.name;
        }
    }
}

// The sun light and the water shade by the same cascades: both pixel shaders read the noise,
// the cascade array, the matrices and the comparison sampler at the slots bindShadowMaps fills,
// and the matrices' block is the 256-byte record the lighting uploads.
TEST_F(ShaderConstantsTest, theSunLitPassesReadTheCascadesWhereTheRendererBindsThem) {
    const struct {
        const char* name;
        D3D_SHADER_INPUT_TYPE type;
        UINT slot;
    } inputs[] = {
        {"texNoiseRGB", D3D_SIT_TEXTURE, 9},
        {"texShadowCascades", D3D_SIT_TEXTURE, QNL::shadowCascadeArraySlot},
        {"ShadowsConst", D3D_SIT_CBUFFER, 5},
        {"samplerShadow", D3D_SIT_SAMPLER, 6},
    };
    for (const char* file : {"sunLight.hlsl", "water.hlsl"}) {
        SCOPED_TRACE(file);
        const std::string source = testsupport::readFile(std::string(BRK_SOURCE_DIR "/data/shaders/") + file);
        QNL::RefPtr<QNL::PixelShader> shader = graphics().CreatePixelShader(source, file, "ps_main", "ps_5_0");
        ASSERT_TRUE(shader);
        ASSERT_NE(shader->reflection, nullptr);
        for (const auto& input : inputs) {
            const D3D11_SHADER_INPUT_BIND_DESC& bound = shader->getResourceSlot(input.name);
            EXPECT_EQ(bound.BindPoint, input.slot) << input.name;
            EXPECT_EQ(bound.Type, input.type) << input.name;
        }
        ID3D11ShaderReflectionConstantBuffer* buffer = shader->reflection->GetConstantBufferByName("ShadowsConst");
        D3D11_SHADER_BUFFER_DESC desc{};
        ASSERT_EQ(buffer->GetDesc(&desc), S_OK);
        EXPECT_EQ(desc.Size, UINT(sizeof(D3DXMATRIX) * QNL::shadowCascadeCount));
    }
}
