// Shaders: compiling with includes from "shaders/", compiler messages with the lines they
// name, bindings by name through reflection, byte-code comparison, the factories' checksum
// cache, input layouts of vertex shaders, and the shader pool.
#include "tests/engine/render/RenderTestSupport.h"

#include <engine/material/PixelShader.h>
#include <engine/material/ShaderIncludes.h>
#include <engine/material/ShaderPool.h>
#include <engine/material/VertexShader.h>

#include <plat/d3d11.h>
#include <plat/testing/shader.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using testsupport::logHas;
using testsupport::logMessages;

// The messages written after the first `from` messages of the log.
std::vector<std::string> shaderTestMessagesSince(size_t from) {
    std::vector<std::string> all = logMessages();
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}

const std::string shaderTestRed = "float4 main() : SV_Target { return float4(1, 0, 0, 1); }\n";

class ShaderTest : public rendertest::RenderTest {
protected:
    ID3D11Device* d3d() { return graphics().d3dDevice; }

    // A pixel shader compiled outside the factories, so its fields can be read whatever happens.
    QNL::RefPtr<QNL::PixelShader> compilePixel(const std::string& source, const std::string& name) {
        QNL::RefPtr<QNL::PixelShader> shader(new QNL::PixelShader(source, name, "main", "ps_5_0"));
        shader->device = d3d();
        shader->compile();
        return shader;
    }
};

TEST_F(ShaderTest, aCompileErrorLogsItsFileAndLineWithThatLineOfTheText) {
    const std::string source = "// broken\n"
                               "float4 main() : SV_Target {\n"
                               "    return undefinedColour;\n"
                               "}\n";
    const size_t before = logMessages().size();
    QNL::RefPtr<QNL::PixelShader> shader = compilePixel(source, "broken.hlsl");
    EXPECT_LT(shader->result, 0);
    EXPECT_EQ(shader->code, nullptr);
    EXPECT_EQ(shader->get(), nullptr);
    EXPECT_TRUE(shader->bindings.empty());
    EXPECT_EQ(shader->crc1, QNL::shaderSourceCrc(source));
    EXPECT_EQ(shader->crc2, QNL::shaderEntryCrc("main", "ps_5_0"));

    const std::vector<std::string> lines = shaderTestMessagesSince(before);
    const auto header = std::find(lines.begin(), lines.end(), "Shader [broken.hlsl:main:ps_5_0] compilaion errors");
    ASSERT_NE(header, lines.end());
    const auto message = std::find_if(header, lines.end(), [](const std::string& line) {
        return line.find("broken.hlsl(3,") != std::string::npos && line.find("error") != std::string::npos;
    });
    ASSERT_NE(message, lines.end());
    ASSERT_NE(message + 1, lines.end());
    EXPECT_EQ(*(message + 1), "\t    return undefinedColour;");
    EXPECT_EQ(lines.back(), source);

    // Through a factory: nothing, and nothing registered.
    EXPECT_FALSE(graphics().CreatePixelShader(source, "broken.hlsl", "main", "ps_5_0"));
    EXPECT_EQ(graphics().pixelShaders.count(), 0u);
}

TEST_F(ShaderTest, warningsAreLoggedAndTheShaderIsMade) {
    const std::string source = "float4 main() : SV_Target {\n"
                               "    float4 colour = 0;\n"
                               "    [notAnAttribute] for (int i = 0; i < 2; ++i) colour += 0.5;\n"
                               "    return colour;\n"
                               "}\n";
    const size_t before = logMessages().size();
    QNL::RefPtr<QNL::PixelShader> shader = compilePixel(source, "warned.hlsl");
    EXPECT_EQ(shader->result, S_OK);
    EXPECT_NE(shader->get(), nullptr);
    const std::vector<std::string> lines = shaderTestMessagesSince(before);
    const auto header = std::find(lines.begin(), lines.end(), "Shader [warned.hlsl:main:ps_5_0] compilaion warinigs");
    ASSERT_NE(header, lines.end());
    ASSERT_GE(lines.end() - header, 3);
    EXPECT_NE(header[1].find("warned.hlsl(3,"), std::string::npos) << header[1];
    EXPECT_EQ(header[2], "	    [notAnAttribute] for (int i = 0; i < 2; ++i) colour += 0.5;");
}

TEST_F(ShaderTest, everythingTheCompilerHandedOutGoesWithTheShader) {
    const int live = plat::testing::shader::liveObjects();
    {
        QNL::RefPtr<QNL::PixelShader> made = compilePixel(shaderTestRed, "live.hlsl");
        QNL::RefPtr<QNL::PixelShader> failed = compilePixel("float4 main(", "dead.hlsl");
        QNL::RefPtr<QNL::VertexShader> vertex(new QNL::VertexShader(
            d3d(), "float4 main(float4 p : POSITION) : SV_Position { return p; }\n", "v", "main", "vs_5_0"));
        ASSERT_TRUE(made->reflection && failed->messages && vertex->code && vertex->reflection);
        EXPECT_GT(plat::testing::shader::liveObjects(), live);
    }
    EXPECT_EQ(plat::testing::shader::liveObjects(), live);
}

TEST_F(ShaderTest, messageLinesAreFollowedByTheSourceLineTheyName) {
    std::string hlsl;
    for (int line = 1; line <= 12; ++line)
        hlsl += "line " + std::to_string(line) + "\n";
    const struct {
        const char* messages;
        std::vector<std::string> logged;
    } cases[] = {
        {"a.hlsl(1,5): error X3000: first line", {"a.hlsl(1,5): error X3000: first line"}},
        {"a.hlsl(12,1): error X3000: twelfth", {"a.hlsl(12,1): error X3000: twelfth", "\tline 12"}},
        {"a.hlsl(40,2): error X3000: beyond", {"a.hlsl(40,2): error X3000: beyond", "\t"}},
        {"other.hlsl(2,7): warning X3000: included", {"other.hlsl(2,7): warning X3000: included", "\tline 2"}},
        {"no position (3): here", {"no position (3): here"}},
        {"a.hlsl(99999999999999999999,1): error", {"a.hlsl(99999999999999999999,1): error"}},
        {"a.hlsl(3,1): one\r\n\nend\n", {"a.hlsl(3,1): one\r", "\tline 3", "", "end", ""}},
    };
    for (const auto& c : cases) {
        const size_t before = logMessages().size();
        QNL::Shader::logCompileMessages(c.messages, hlsl);
        EXPECT_EQ(shaderTestMessagesSince(before), c.logged) << c.messages;
    }
}

TEST_F(ShaderTest, includesResolveUnderTheShadersFolderAndAreReadOnce) {
    // The nested include names its path from "shaders/", not from the including file's folder.
    testsupport::writeFile("shaders/shadertest_inc/colour.hlsl",
                           "#include \"shadertest_inc/tone.hlsl\"\nfloat4 colour() { return tone() * 0.5; }\n");
    testsupport::writeFile("shaders/shadertest_inc/tone.hlsl", "float4 tone() { return float4(1, 1, 1, 1); }\n");
    const std::string source = "#include \"shadertest_inc/colour.hlsl\"\n"
                               "float4 main() : SV_Target { return colour(); }\n";
    QNL::RefPtr<QNL::PixelShader> first = graphics().CreatePixelShader(source, "include.hlsl", "main", "ps_5_0");
    ASSERT_TRUE(first);
    const size_t cached = QNL::ShaderIncludes::handler().cachedCount();

    // Changed on disk: the kept bytes serve the next compile of another text.
    testsupport::writeFile("shaders/shadertest_inc/colour.hlsl", "this is not HLSL\n");
    QNL::RefPtr<QNL::PixelShader> second =
        graphics().CreatePixelShader("// again\n" + source, "include2.hlsl", "main", "ps_5_0");
    ASSERT_TRUE(second);
    EXPECT_EQ(QNL::ShaderIncludes::handler().cachedCount(), cached);
}

TEST_F(ShaderTest, aMissingIncludeFailsTheCompileAndIsTriedAgainLater) {
    const std::string source = "#include \"shadertest_late.hlsl\"\n"
                               "float4 main() : SV_Target { return late(); }\n";
    const size_t before = logMessages().size();
    EXPECT_FALSE(graphics().CreatePixelShader(source, "late.hlsl", "main", "ps_5_0"));
    const std::vector<std::string> lines = shaderTestMessagesSince(before);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Shader [late.hlsl:main:ps_5_0] compilaion errors"), lines.end());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("late.hlsl(1,") != std::string::npos && line.find("shadertest_late.hlsl") != std::string::npos;
    }));

    testsupport::writeFile("shaders/shadertest_late.hlsl", "float4 late() { return float4(0, 1, 0, 1); }\n");
    EXPECT_TRUE(graphics().CreatePixelShader(source, "late.hlsl", "main", "ps_5_0"));
}

TEST_F(ShaderTest, anIncludeNameThatLeavesTheShadersFolderIsRefused) {
    testsupport::writeFile("shadertest_outside.hlsl", "float4 outside() { return float4(0, 0, 1, 1); }\n");
    for (const char* name : {"../shadertest_outside.hlsl", "..\\shadertest_outside.hlsl",
                             "shadertest_inc/../../shadertest_outside.hlsl"}) {
        SCOPED_TRACE(name);
        const std::string source = std::string("#include \"") + name + "\"\n" +
                                   "float4 main() : SV_Target { return outside(); }\n";
        const size_t cached = QNL::ShaderIncludes::handler().cachedCount();
        QNL::RefPtr<QNL::PixelShader> shader = compilePixel(source, "escape.hlsl");
        EXPECT_LT(shader->result, 0);
        ASSERT_TRUE(shader->messages);
        const std::string messages(static_cast<const char*>(shader->messages->GetBufferPointer()));
        EXPECT_NE(messages.find("shadertest_outside.hlsl"), std::string::npos) << messages;
        EXPECT_EQ(QNL::ShaderIncludes::handler().cachedCount(), cached);
    }
}

TEST_F(ShaderTest, reflectionGivesEveryBindingByName) {
    const std::string source = "cbuffer Params : register(b2) { float4 tint; };\n"
                               "Texture2D diffuse : register(t3);\n"
                               "SamplerState linearSampler : register(s1);\n"
                               "Texture2D unused : register(t5);\n"
                               "float4 main(float4 p : SV_Position) : SV_Target {\n"
                               "    return diffuse.Sample(linearSampler, p.xy) * tint;\n"
                               "}\n";
    QNL::RefPtr<QNL::PixelShader> shader = graphics().CreatePixelShader(source, "bound.hlsl", "main", "ps_5_0");
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->description.BoundResources, 3u);
    EXPECT_EQ(shader->bindings.size(), 3u);
    const struct {
        const char* name;
        D3D_SHADER_INPUT_TYPE type;
        UINT slot;
    } cases[] = {{"Params", D3D_SIT_CBUFFER, 2}, {"diffuse", D3D_SIT_TEXTURE, 3}, {"linearSampler", D3D_SIT_SAMPLER, 1}};
    for (const auto& c : cases) {
        const D3D11_SHADER_INPUT_BIND_DESC& binding = shader->getResourceSlot(c.name);
        EXPECT_EQ(binding.BindPoint, c.slot) << c.name;
        EXPECT_EQ(binding.Type, c.type) << c.name;
        EXPECT_STREQ(binding.Name, c.name);
    }
    // Unused, unknown, or not the exact name: bind point -1, even after a caller wrote into it.
    for (const char* name : {"unused", "nothing", "diffuse ", "Diffuse"})
        EXPECT_EQ(shader->getResourceSlot(name).BindPoint, 0xFFFFFFFFu) << name;
    shader->getResourceSlot("nothing").BindPoint = 4;
    EXPECT_EQ(shader->getResourceSlot("nothing").BindPoint, 0xFFFFFFFFu);

    // The pixel stage keeps no byte code once it has its object.
    EXPECT_EQ(shader->code, nullptr);
    EXPECT_FALSE(shader->isBinaryIdentical(*shader));
    EXPECT_EQ(QNL::DebugResourceNameHolder::getName(shader->get()),
              "pixel shader name[bound.hlsl] func[main] profile[ps_5_0]");
    EXPECT_EQ(shader->getDescription(), "bound.hlsl, main, ps_5_0");
}

TEST_F(ShaderTest, vertexShadersWithEqualByteCodeAreIdenticalWhateverTheirText) {
    const std::string plain = "float4 main(float4 p : POSITION) : SV_Position { return p; }\n";
    QNL::RefPtr<QNL::VertexShader> a(new QNL::VertexShader(d3d(), plain, "a", "main", "vs_5_0"));
    QNL::RefPtr<QNL::VertexShader> b(new QNL::VertexShader(d3d(), "// other words\n" + plain, "b", "main", "vs_5_0"));
    QNL::RefPtr<QNL::VertexShader> c(
        new QNL::VertexShader(d3d(), "float4 main(float4 p : POSITION) : SV_Position { return p * 2; }\n", "c", "main",
                              "vs_5_0"));
    ASSERT_TRUE(a->get() && b->get() && c->get());
    EXPECT_NE(a->crc1, b->crc1);
    EXPECT_TRUE(a->isBinaryIdentical(*b));
    EXPECT_FALSE(a->isBinaryIdentical(*c));
}

// Four bytes that, appended to prefix, give the text the CRC-32 target.
std::string shaderTestForgeCrc(const std::string& prefix, uint32_t target) {
    std::array<uint32_t, 256> table{};
    std::array<uint8_t, 256> byTopByte{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = value & 1 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
        byTopByte[value >> 24] = static_cast<uint8_t>(i);
    }
    const uint32_t start = QNL::shaderSourceCrc(prefix) ^ 0xFFFFFFFFu;
    uint32_t state = target ^ 0xFFFFFFFFu;
    for (int step = 0; step < 4; ++step) {
        const uint8_t index = byTopByte[state >> 24];
        state = ((state ^ table[index]) << 8) | index;
    }
    const uint32_t bytes = state ^ start;
    std::string tail;
    for (int i = 0; i < 4; ++i)
        tail += static_cast<char>((bytes >> (8 * i)) & 0xFF);
    return tail;
}

TEST_F(ShaderTest, aTextWithTheSameChecksumIsCompiledNotTakenFromTheCache) {
    const std::string red = shaderTestRed;
    std::string blue;
    for (int variant = 0; blue.empty() && variant < 100000; ++variant) {
        const std::string prefix =
            "float4 main() : SV_Target { return float4(0, 0, 1, 1); }\n// " + std::to_string(variant) + " ";
        const std::string tail = shaderTestForgeCrc(prefix, QNL::shaderSourceCrc(red));
        if (std::all_of(tail.begin(), tail.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
            blue = prefix + tail;
    }
    ASSERT_FALSE(blue.empty());
    ASSERT_EQ(QNL::shaderSourceCrc(blue), QNL::shaderSourceCrc(red));

    QNL::RefPtr<QNL::PixelShader> first = graphics().CreatePixelShader(red, "red", "main", "ps_5_0");
    QNL::RefPtr<QNL::PixelShader> second = graphics().CreatePixelShader(blue, "blue", "main", "ps_5_0");
    ASSERT_TRUE(first && second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->source, blue);
    EXPECT_FALSE(logHas("shader [blue, main, profile=ps_5_0] found in cache by CRC summs"));
    // The same text again is found, and not compiled.
    const size_t before = logMessages().size();
    EXPECT_EQ(graphics().CreatePixelShader(blue, "blue", "main", "ps_5_0"), second);
    const std::vector<std::string> lines = shaderTestMessagesSince(before);
    EXPECT_EQ(lines, std::vector<std::string>{"shader [blue, main, profile=ps_5_0] found in cache by CRC summs"});
}

const char* const shaderTestSkinnedVs = "struct In { float4 p : POSITION; float4 c : COLOR0; uint4 bones : COLOR1; };\n"
                                        "float4 main(In v) : SV_Position { return v.p * v.c + float4(v.bones); }\n";
const char* const shaderTestInstancedVs = "struct In { float4 p : POSITION; float4 row : TEXCOORD1; };\n"
                                          "float4 main(In v) : SV_Position { return v.p + v.row; }\n";

TEST_F(ShaderTest, theFirstLayoutMadeStaysWhoeverAsksLater) {
    const D3D11_INPUT_ELEMENT_DESC own[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 1, DXGI_FORMAT_R8G8B8A8_UINT, 0, 20, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    QNL::RefPtr<QNL::VertexShader> vs = graphics().CreateVertexShader(shaderTestSkinnedVs, "own", "main", "vs_5_0");
    ASSERT_TRUE(vs);
    EXPECT_TRUE(vs->overrideLayout(nullptr, 0));
    EXPECT_EQ(vs->getInputLayout(), nullptr);
    EXPECT_TRUE(vs->overrideLayout(own, 3));
    ID3D11InputLayout* layout = vs->getInputLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(vs->enableSkining(true), S_OK);
    EXPECT_TRUE(vs->overrideLayout(own, 1));
    EXPECT_EQ(vs->getInputLayout(), layout);

    // The built-in formats: the first call decides.
    QNL::RefPtr<QNL::VertexShader> skinned(new QNL::VertexShader(d3d(), shaderTestSkinnedVs, "s", "main", "vs_5_0"));
    EXPECT_EQ(skinned->enableSkining(true), S_OK);
    ID3D11InputLayout* seven = skinned->getInputLayout();
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(skinned->enableSkining(false), S_OK);
    EXPECT_TRUE(logHas("Disable skinning"));
    EXPECT_EQ(skinned->getInputLayout(), seven);
}

TEST_F(ShaderTest, aLayoutThatDoesNotMatchItsShaderIsRefusedAndMayBeAskedAgain) {
    QNL::RefPtr<QNL::VertexShader> vs(new QNL::VertexShader(d3d(), shaderTestSkinnedVs, "bones", "main", "vs_5_0"));
    ASSERT_TRUE(vs->get());
    EXPECT_EQ(vs->enableSkining(false), E_FAIL);
    EXPECT_TRUE(logHas("VertexShader::overrideLayout failed!"));
    EXPECT_TRUE(logHas("VertexShader::enableSkining (false) CreateInputLayout failed!"));
    EXPECT_EQ(vs->getInputLayout(), nullptr);
    EXPECT_EQ(vs->enableSkining(true), S_OK);
    EXPECT_NE(vs->getInputLayout(), nullptr);

    QNL::RefPtr<QNL::VertexShader> instanced(
        new QNL::VertexShader(d3d(), shaderTestInstancedVs, "rows", "main", "vs_5_0"));
    EXPECT_EQ(instanced->enableSkining(true), E_FAIL);
    EXPECT_TRUE(logHas("VertexShader::enableSkining (true) CreateInputLayout failed!"));
    EXPECT_EQ(instanced->enableSkining(false), S_OK);
    EXPECT_NE(instanced->getInputLayout(), nullptr);

    // A shader that did not compile has no object to make a layout for.
    QNL::RefPtr<QNL::VertexShader> broken(new QNL::VertexShader(d3d(), "float4 main(", "broken", "main", "vs_5_0"));
    EXPECT_EQ(broken->get(), nullptr);
    EXPECT_FALSE(broken->overrideLayout(nullptr, 0));
    EXPECT_TRUE(logHas("VertexShader::overrideLayout failed! m_pShader = NULL"));
    EXPECT_FALSE(graphics().CreateVertexShader("float4 main(", "broken", "main", "vs_5_0"));
}

TEST_F(ShaderTest, shaderObjectsLiveInPoolCellsReusedLastReleasedFirst) {
    void* a = QNL::ShaderPool::allocate();
    void* b = QNL::ShaderPool::allocate();
    ASSERT_TRUE(a && b);
    QNL::ShaderPool::release(a);
    QNL::ShaderPool::release(b);
    EXPECT_EQ(QNL::ShaderPool::allocate(), b);
    EXPECT_EQ(QNL::ShaderPool::allocate(), a);
    QNL::ShaderPool::release(a);
    QNL::ShaderPool::release(b);

    const void* cell = nullptr;
    {
        QNL::RefPtr<QNL::PixelShader> shader = graphics().CreatePixelShader(shaderTestRed, "pooled", "main", "ps_5_0");
        ASSERT_TRUE(shader);
        cell = shader.get();
        EXPECT_GE(QNL::ShaderPool::cellSize(), sizeof(QNL::VertexShader));
    }
    EXPECT_EQ(graphics().FreeUnusedResources(), 1);
    EXPECT_TRUE(logHas("Release shader [pooled, main, ps_5_0]"));
    void* next = QNL::ShaderPool::allocate();
    EXPECT_EQ(next, cell);
    QNL::ShaderPool::release(next);
}

} // namespace
