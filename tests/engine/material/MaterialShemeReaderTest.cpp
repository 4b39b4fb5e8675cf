// Reading scheme files: the elements and their defaults, node values and options, the
// breadth-first connection walk, cull modes with their rasterizer description, the byte
// widening of files, and bad input (malformed, truncated, unknown types, missing nodes and
// pins, cycles, duplicate UIDs), each with its log line and no crash.
#include "MaterialGraphTestSupport.h"

#include <engine/core/WideToNarrow.h>
#include <engine/material/MatOp.h>
#include <engine/material/MatOpView.h>
#include <engine/material/MaterialSheme.h>

#include <tests/support/LogMessages.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace QNL;

namespace {

// UIDs of the texts U(n): byte 0 is n, the rest 0.
std::string readerUid(int n) {
    const char hex[] = "0123456789ABCDEF";
    std::string text;
    text += hex[n & 15];
    text += hex[(n >> 4) & 15];
    return text + std::string(30, '0');
}

MatOpUid readerUidBytes(int n) {
    MatOpUid uid{};
    uid[0] = static_cast<uint8_t>(n);
    return uid;
}

std::string readerOp(const std::string& type, int uid, const std::string& extra = "") {
    return "<" + type + " UID=\"" + readerUid(uid) + "\" " + extra + "/>";
}

std::string readerLink(int out, int outSlot, int in, int inSlot) {
    return "<c outUID=\"" + readerUid(out) + "\" outSlot=\"" + std::to_string(outSlot) + "\" inUID=\"" +
           readerUid(in) + "\" inSlot=\"" + std::to_string(inSlot) + "\"/>";
}

std::wstring readerWide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

bool readerLoad(MaterialSheme& sheme, const std::string& text) {
    return sheme.LoadFromString(readerWide(text));
}

TEST(MaterialShemeReader, aNewSchemeHasItsOutputNodeAndDefaults) {
    MaterialSheme sheme;
    ASSERT_EQ(sheme.m_nodes.size(), 1u);
    EXPECT_EQ(sheme.m_nodes[0]->typeName(), L"Material");
    EXPECT_EQ(sheme.m_cullMode, 1);
    EXPECT_EQ(sheme.rasterDesc().CullMode, D3D11_CULL_BACK);
    EXPECT_EQ(sheme.m_currentPass, 2);
    EXPECT_EQ(sheme.m_shaderFile, L"shaders/base.hlsl");
    EXPECT_FLOAT_EQ(sheme.m_alphaClipValue, 0.5f);
}

TEST(MaterialShemeReader, anEmptyOperatorsElementGivesANodelessSchemeWithDefaults) {
    graphtest::openLog();
    MaterialSheme sheme;
    ASSERT_TRUE(readerLoad(sheme, "<operators/>"));
    EXPECT_TRUE(sheme.m_nodes.empty());
    EXPECT_TRUE(sheme.m_passEnabled[0] && sheme.m_passEnabled[1]);
    EXPECT_EQ(sheme.m_cullMode, 1);
    EXPECT_EQ(sheme.m_shaderFile, L"shaders/base.hlsl");
    EXPECT_FALSE(sheme.m_wind);
    EXPECT_FALSE(sheme.m_alphaClip);
    EXPECT_TRUE(testsupport::logHas("MaterialSheme::LoadFromString() complete"));
}

TEST(MaterialShemeReader, operatorsGetTheirPositionValuesTextsOptionsAndUid) {
    MaterialSheme sheme;
    ASSERT_TRUE(readerLoad(
        sheme, "<operators>" + readerOp("Material", 1) + "<Texture UID=\"F10A" + std::string(28, '0') +
                   "\" x=\"12.5\" y=\"-4\" str=\"12\" val0=\"0.5\" "
                   "val3=\"-2\" comment=\"rock\" collapsed=\"true\"/>" +
                   readerOp("Texture", 3, "str=\"a1\"") + readerOp("Texture", 4, "str=\"\"") +
                   readerOp("Texture", 5, "str=\"+7\"") +
                   readerOp("Sin", 6, "str=\"a1\" collapsed=\"TRUE\"") +
                   readerOp("ViewVector", 7, "coordspace=\"World\"") + readerOp("NormalVector", 8) +
                   "</operators>"));
    ASSERT_EQ(sheme.m_nodes.size(), 8u);
    const MatOp* texture = sheme.m_nodes[1];
    EXPECT_EQ(texture->m_uid[0], 0x1F);
    EXPECT_EQ(texture->m_uid[1], 0xA0);
    EXPECT_FLOAT_EQ(texture->m_x, 12.5f);
    EXPECT_FLOAT_EQ(texture->m_y, -4.0f);
    EXPECT_EQ(texture->m_str, L"12");
    EXPECT_FLOAT_EQ(texture->m_val[0], 0.5f);
    EXPECT_FLOAT_EQ(texture->m_val[1], 0.0f);
    EXPECT_FLOAT_EQ(texture->m_val[3], -2.0f);
    EXPECT_EQ(texture->m_comment, L"rock");
    EXPECT_TRUE(texture->m_collapsed);
    EXPECT_EQ(sheme.m_nodes[2]->m_str, L"-1");
    EXPECT_EQ(sheme.m_nodes[3]->m_str, L"-1");
    EXPECT_EQ(sheme.m_nodes[4]->m_str, L"+7");
    EXPECT_EQ(sheme.m_nodes[5]->m_str, L"a1");
    EXPECT_FALSE(sheme.m_nodes[5]->m_collapsed);
    EXPECT_EQ(static_cast<MatOpView*>(sheme.m_nodes[6])->m_coordSpace, "World");
    EXPECT_EQ(sheme.findOp(readerUidBytes(8))->typeName(), L"NormalVector");
    EXPECT_EQ(sheme.findOp(readerUidBytes(9)), nullptr);
}

TEST(MaterialShemeReader, theTopLevelElementsSetCullingWindAlphaClipShaderPassesAndTextures) {
    graphtest::openLog();
    const struct {
        const char* text;
        int cull;
        bool wind, clip;
        float clipValue;
        const wchar_t* shader;
        bool depth, gbuff;
    } cases[] = {
        {"<culling name=\"FRONT\"/>", 2, false, false, 0.5f, L"shaders/base.hlsl", true, true},
        {"<culling name=\"BACK\"/><culling name=\"FRONT\"/>", 1, false, false, 0.5f, L"shaders/base.hlsl",
         true, true},
        {"<culling name=\"NONE\"/>", 0, false, false, 0.5f, L"shaders/base.hlsl", true, true},
        {"<culling name=\"back\"/>", 0, false, false, 0.5f, L"shaders/base.hlsl", true, true},
        {"<culling/>", 0, false, false, 0.5f, L"shaders/base.hlsl", true, true},
        {"<wind/><alphaclip/>", 1, true, true, 0.5f, L"shaders/base.hlsl", true, true},
        {"<alphaclip value=\"0.3\"/>", 1, false, true, 0.3f, L"shaders/base.hlsl", true, true},
        {"<shader>shaders/tree.hlsl</shader>", 1, false, false, 0.5f, L"shaders/tree.hlsl", true, true},
        {"<shader><![CDATA[shaders/leaf.hlsl]]></shader>", 1, false, false, 0.5f, L"shaders/leaf.hlsl", true,
         true},
        {"<shader/>", 1, false, false, 0.5f, L"", true, true},
        {"<passes><p name=\"GBuff\" enabled=\"false\"/></passes>", 1, false, false, 0.5f,
         L"shaders/base.hlsl", true, false},
        {"<passes><p name=\"depth\" enabled=\"false\"/></passes>", 1, false, false, 0.5f,
         L"shaders/base.hlsl", true, true},
        {"<passes><p name=\"Depth\" enabled=\"no\"/><q name=\"Depth\" enabled=\"true\"/><r "
         "name=\"GBuff\"/></passes>",
         1, false, false, 0.5f, L"shaders/base.hlsl", true, false},
    };
    for (const auto& c : cases) {
        MaterialSheme sheme;
        ASSERT_TRUE(readerLoad(sheme, c.text)) << c.text;
        EXPECT_EQ(sheme.m_cullMode, c.cull) << c.text;
        EXPECT_EQ(sheme.rasterDesc().CullMode, c.cull == 1   ? D3D11_CULL_BACK
                                               : c.cull == 2 ? D3D11_CULL_FRONT
                                                             : D3D11_CULL_NONE)
            << c.text;
        EXPECT_EQ(sheme.m_wind, c.wind) << c.text;
        EXPECT_EQ(sheme.m_alphaClip, c.clip) << c.text;
        EXPECT_FLOAT_EQ(sheme.m_alphaClipValue, c.clipValue) << c.text;
        EXPECT_EQ(sheme.m_shaderFile, c.shader) << c.text;
        EXPECT_EQ(sheme.m_passEnabled[0], c.depth) << c.text;
        EXPECT_EQ(sheme.m_passEnabled[1], c.gbuff) << c.text;
    }
    MaterialSheme culled;
    ASSERT_TRUE(readerLoad(culled, "<culling name=\"NONE\"/>"));
    const D3D11_RASTERIZER_DESC& desc = culled.rasterDesc();
    EXPECT_EQ(desc.FillMode, D3D11_FILL_SOLID);
    EXPECT_FALSE(desc.FrontCounterClockwise);
    EXPECT_TRUE(desc.DepthClipEnable);
    EXPECT_FALSE(desc.ScissorEnable || desc.MultisampleEnable || desc.AntialiasedLineEnable);
    EXPECT_TRUE(testsupport::logHas("Culling NONE"));
    EXPECT_TRUE(testsupport::logHas("SetCullMode(0)"));
}

TEST(MaterialShemeReader, textureSlotsStayInsideTheEightSlots) {
    graphtest::openLog();
    MaterialSheme sheme;
    ASSERT_TRUE(readerLoad(sheme,
                           "<textures><slot id=\"3\" texpath=\"textures/rock.dds\"/><slot texpath=\"a.dds\"/>"
                           "<other id=\"4\" texpath=\"b.dds\"/><slot id=\"8\" texpath=\"c.dds\"/>"
                           "<slot id=\"-1\" texpath=\"d.dds\"/><slot id=\"7\"/></textures>"));
    EXPECT_EQ(sheme.m_textureFiles[3], L"textures/rock.dds");
    EXPECT_EQ(sheme.m_textureFiles[0], L"a.dds");
    EXPECT_EQ(sheme.m_textureFiles[4], L"");
    EXPECT_EQ(sheme.m_textureFiles[7], L"");
    EXPECT_TRUE(
        testsupport::logHas("MaterialSheme::LoadFromString() texture slot 8 out of range 0..7 skipped"));
}

TEST(MaterialShemeReader, connectionsAreAppliedBreadthFirstAndALaterOneReplacesAnEarlier) {
    // 1 Material, 2 Constant, 3 Sin <- 2, 4 Cos <- 3; Material.Diffuse first from 2 (level 1),
    // then from 4 (level 3), which replaces it.
    MaterialSheme sheme;
    ASSERT_TRUE(readerLoad(sheme, "<operators>" + readerOp("Material", 1) + readerOp("Constant", 2) +
                                      readerOp("Sin", 3) + readerOp("Cos", 4) + "</operators><connections>" +
                                      readerLink(4, 0, 1, 0) + readerLink(3, 0, 4, 0) +
                                      readerLink(2, 0, 3, 0) + readerLink(2, 0, 1, 0) + "</connections>"));
    ASSERT_EQ(sheme.m_connections.size(), 3u);
    const ShemeConnection& last = sheme.m_connections.back();
    EXPECT_EQ(last.inUid, readerUidBytes(1));
    EXPECT_EQ(last.outUid, readerUidBytes(4));
    EXPECT_EQ(sheme.m_connections[0].outUid, readerUidBytes(2));
    EXPECT_EQ(sheme.m_connections[0].inUid, readerUidBytes(3));
}

TEST(MaterialShemeReader, connectAnswersTheNewIndexAndDisconnectRemovesInOrder) {
    MaterialSheme sheme;
    const MatOpUid a = readerUidBytes(1), b = readerUidBytes(2), c = readerUidBytes(3);
    EXPECT_EQ(sheme.connect(a, 0, b, 0), 0);
    EXPECT_EQ(sheme.connect(a, 1, b, 1), 1);
    EXPECT_EQ(sheme.connect(c, 0, c, 2), 2);
    EXPECT_EQ(sheme.connect(c, 3, b, 0), 2);
    ASSERT_EQ(sheme.m_connections.size(), 3u);
    EXPECT_EQ(sheme.m_connections[0].inSlot, 1);
    EXPECT_EQ(sheme.m_connections[2].outSlot, 3);
    EXPECT_TRUE(sheme.disconnectInput(b, 1));
    EXPECT_FALSE(sheme.disconnectInput(b, 1));
    ASSERT_EQ(sheme.m_connections.size(), 2u);
    EXPECT_EQ(sheme.m_connections[0].inUid, c);
}

TEST(MaterialShemeReader, badInputGetsTheFailurePathOrIsPassedOverSilentlyAndNoCrash) {
    const std::string good = "<operators>" + readerOp("Material", 1) + readerOp("Sin", 2) + "</operators>";
    const struct {
        std::string text;
        bool parses;
        size_t nodes, connections;
        // The failure line; nullptr: the reader writes none of its own.
        const char* logged;
    } cases[] = {
        {"<operators><Material UID=\"", false, 1, 0, "MaterialSheme::LoadFromString() load XML failed!"},
        {"<operators><Sin></operators>", false, 1, 0, "MaterialSheme::LoadFromString() load XML failed!"},
        {good.substr(0, good.size() - 5), false, 1, 0, "MaterialSheme::LoadFromString() load XML failed!"},
        {"just text", false, 1, 0, "MaterialSheme::LoadFromString() load XML failed!"},
        {"", false, 1, 0, "MaterialSheme::LoadFromString() load XML failed!"},
        {"<operators>" + readerOp("Material", 1) + readerOp("Multiply", 2) + readerOp("Sin", 3) +
             "</operators>",
         true, 2, 0, nullptr},
        {"<operators>" + readerOp("Material", 1) + "</operators><connections>" + readerLink(9, 0, 1, 0) +
             "</connections>",
         true, 1, 0, nullptr},
        {"<operators>" + readerOp("Sin", 2) + "</operators><connections>" + readerLink(2, 0, 9, 0) +
             "</connections>",
         true, 1, 1, nullptr},
        {good + "<connections>" + readerLink(2, 0, 1, 12) + "</connections>", true, 2, 1,
         nullptr},
        {good + "<connections>" + readerLink(2, 7, 1, 0) + "</connections>", true, 2, 1,
         nullptr},
        {"<operators>" + readerOp("Material", 1) + readerOp("Sin", 2) + readerOp("Cos", 3) +
             "</operators><connections>" + readerLink(2, 0, 3, 0) + readerLink(3, 0, 2, 0) +
             readerLink(3, 0, 1, 0) + "</connections>",
         true, 3, 0, nullptr},
        {"<operators>" + readerOp("Material", 1) + readerOp("Sin", 2) + "</operators><connections>" +
             readerLink(2, 0, 2, 0) + readerLink(2, 0, 1, 0) + "</connections>",
         true, 2, 0, nullptr},
        {"<operators>" + readerOp("Material", 1) + readerOp("Time", 4) + readerOp("Sin", 2) +
             readerOp("Cos", 3) + "</operators><connections>" + readerLink(4, 0, 2, 1) +
             readerLink(2, 0, 3, 0) + readerLink(3, 0, 2, 0) + readerLink(3, 0, 1, 0) + "</connections>",
         true, 4, 4, nullptr},
        {"<operators>" + readerOp("Material", 1) + readerOp("Sin", 2) + readerOp("Cos", 2) + "</operators>",
         true, 3, 0,
         nullptr},
        {"<operators><Sin UID=\"12AB\"/><Cos UID=\"zz" + std::string(30, '0') + "\"/><Tan/></operators>",
         true, 3, 0, nullptr},
        {good + "<connections><c outUID=\"" + readerUid(2) + "\" inUID=\"12\"/></connections>", true, 2, 1,
         nullptr},
    };
    for (const auto& c : cases) {
        graphtest::openLog();
        MaterialSheme sheme;
        EXPECT_EQ(readerLoad(sheme, c.text), c.parses) << c.text;
        EXPECT_EQ(sheme.m_nodes.size(), c.nodes) << c.text;
        EXPECT_EQ(sheme.m_connections.size(), c.connections) << c.text;
        if (c.logged)
            EXPECT_TRUE(testsupport::logContains(c.logged)) << c.text;
        else
            for (const std::string& line : testsupport::logMessages())
                EXPECT_TRUE(line.rfind("SetCullMode(", 0) == 0 || line == "MaterialSheme::LoadFromString()" ||
                            line.rfind("base = [", 0) == 0 ||
                            line == "MaterialSheme::LoadFromString() read textures" ||
                            line == "MaterialSheme::LoadFromString() complete")
                    << c.text << ": " << line;
        // Generating from the output node ends, cycles included.
        if (!sheme.m_nodes.empty()) {
            sheme.startPassCode(1);
            for (int input = 0; input < 7; ++input)
                sheme.getInputExpression(sheme.m_nodes[0]->m_uid, input);
        }
    }
}

TEST(MaterialShemeReader, releasingShadersEmptiesBothPassSetsAndClearingEmptiesTheGraph) {
    MaterialSheme sheme;
    RefPtr<PixelShader> shader(new PixelShader("", "reader.ps", "ps_main", "ps_5_0"));
    for (PassShaderSet& pass : sheme.m_passes) {
        pass.pixelShader = shader;
        pass.textureMask = 3;
    }
    sheme.connect(readerUidBytes(1), 0, readerUidBytes(2), 0);
    sheme.addCodeLine(readerUidBytes(1), L"float x = 1");
    sheme.releaseShaders();
    EXPECT_EQ(shader->refCount(), 1);
    for (const PassShaderSet& pass : sheme.m_passes) {
        EXPECT_FALSE(pass.pixelShader);
        EXPECT_EQ(pass.textureMask, 0);
    }
    sheme.clear();
    EXPECT_TRUE(sheme.m_nodes.empty());
    EXPECT_TRUE(sheme.m_connections.empty());
    EXPECT_TRUE(sheme.m_codeLines.empty());
}

TEST(MaterialShemeReader, aFailedParseLeavesTheSchemeAsItWas) {
    MaterialSheme sheme;
    ASSERT_TRUE(readerLoad(sheme, "<operators>" + readerOp("Material", 1) + readerOp("Sin", 2) +
                                      "</operators><culling name=\"FRONT\"/><wind/>"));
    EXPECT_FALSE(readerLoad(sheme, "<operators><Cos/>"));
    EXPECT_EQ(sheme.m_nodes.size(), 2u);
    EXPECT_EQ(sheme.m_cullMode, 2);
    EXPECT_TRUE(sheme.m_wind);
}

TEST(MaterialShemeReader, fileBytesAboveSevenBitsArriveAsFF80ToFFFF) {
    MaterialSheme sheme(L"schemes_reader_bytes.msm");
    {
        std::ofstream file("schemes_reader_bytes.msm", std::ios::binary);
        file << "<operators><Sin comment=\"caf\xE9\x80\xFF\" UID=\"" << readerUid(2) << "\"/></operators>";
    }
    ASSERT_TRUE(sheme.loadFromFile());
    ASSERT_EQ(sheme.m_nodes.size(), 1u);
    EXPECT_EQ(sheme.m_nodes[0]->m_comment,
              std::wstring(L"caf") + wchar_t(0xFFE9) + wchar_t(0xFF80) + wchar_t(0xFFFF));

    MaterialSheme missing(L"schemes_reader_missing.msm");
    EXPECT_FALSE(missing.loadFromFile());
    EXPECT_EQ(missing.m_nodes.size(), 1u);
}

} // namespace
