// The node library: every kind's statement (type, variable, expression with its inputs and
// defaults), output width, defines and texture slots, its slot tables, and that the
// generated code compiles with the HLSL compiler.
#include "MaterialGraphTestSupport.h"

#include <engine/material/MatOpNormal.h>
#include <engine/material/MatOpView.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using graphtest::Graph;

namespace {

struct LibraryCase {
    const wchar_t* type;
    const wchar_t* str;
    float v0, v1, v2;
    // Width of the constant on each input; 0 leaves the input unconnected.
    int inputs[4];
    int dimension;
    // $0..$3: the expressions of the inputs.
    const wchar_t* expression;
    bool usesTextures;
    uint16_t mask;
    bool compiles;
    const char* space = nullptr;
};

std::wstring libraryFill(std::wstring text, const std::vector<std::wstring>& inputs) {
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::wstring key = L"$" + std::to_wstring(i);
        for (size_t at; (at = text.find(key)) != std::wstring::npos;)
            text.replace(at, key.size(), inputs[i]);
    }
    return text;
}

std::wstring libraryAsFloat4(const std::wstring& value, int dimension) {
    switch (dimension) {
    case 2:
        return L"float4(" + value + L", 0, 0)";
    case 3:
        return L"float4(" + value + L", 0)";
    default:
        return value;
    }
}

const wchar_t* const bump =
    L"$0 + /*View*/mul(-View.xyz, transpose(local2view)).xy/mul(-View.xyz, transpose(local2view)).z*$1";
const wchar_t* const wave =
    L"float4(0, 1, 1000, (sin( (asuint(g_EngineParam.x)%1000)*3.14159265359f*2.0f/1000"
    L")*.5f+.5f)*(1-(0))+0)";
const wchar_t* const phasedWave =
    L"float4(-2, 0.5, 250, (sin( (asuint(g_EngineParam.x)%250)*3.14159265359f*2.0f/"
    L"250+$0)*.5f+.5f)*(0.5-(-2))+-2)";

const LibraryCase libraryCases[] = {
    {L"Texture",
     L"2",
     0,
     0,
     0,
     {0, 0, 0, 0},
     4,
     L"texSlot2.Sample( samLinear, Input.tc.xy )",
     true,
     1 << 2,
     true},
    {L"Texture", L"", 0, 0, 0, {2, 2, 0, 0}, 4, L"texSlot0.Sample( samLinear, $0+$1 )", true, 1, true},
    {L"Texture",
     L"7",
     0,
     0,
     0,
     {2, 0, 1, 0},
     4,
     L"texSlot7.SampleLevel( samLinear, $0, $2 )",
     true,
     1 << 7,
     true},
    {L"Texture",
     L"12",
     0,
     0,
     0,
     {0, 0, 1, 0},
     4,
     L"texSlot12.SampleLevel( samLinear, Input.tc.xy, $2 )",
     true,
     0,
     false},
    {L"Texture",
     L"-1",
     0,
     0,
     0,
     {0, 0, 0, 0},
     4,
     L"texSlot-1.Sample( samLinear, Input.tc.xy )",
     true,
     0,
     false},
    {L"TexCoord", L"", 0, 0, 0, {0, 0, 0, 0}, 4, L"Input.tc", false, 0, true},
    {L"TexCoord", L"", 0, 0, 0, {2, 0, 0, 0}, 4, L"Input.tc+float4($0, $0)", false, 0, true},
    {L"TexCoord", L"", 0, 0, 0, {3, 0, 0, 0}, 4, L"Input.tc", false, 0, true},
    {L"TexCoord", L"", 0, 0, 0, {4, 0, 0, 0}, 4, L"Input.tc+$0", false, 0, true},
    {L"TexCoord", L"", 0, 0, 0, {1, 0, 0, 0}, 4, L"Input.tc+$0", false, 0, true},
    {L"SceneDepth",
     L"",
     0,
     0,
     0,
     {0, 0, 0, 0},
     1,
     L"/*sampleDepth(texDepth, screenPos.xy);*/texDepth.Sample( samPoint, screenPos.xy).r",
     false,
     0,
     true},
    {L"PixelDepth", L"", 0, 0, 0, {0, 0, 0, 0}, 1, L"Input.position.z/Input.position.w", false, 0, true},
    {L"ScreenCoord", L"", 0, 0, 0, {0, 0, 0, 0}, 2, L"screenPos", false, 0, true},
    {L"BrushColor", L"", 0, 0, 0, {0, 0, 0, 0}, 4, L"Input.brushColor", false, 0, true},
    {L"MaterialParams", L"", 0, 0, 0, {0, 0, 0, 0}, 4, L"g_currMaterialParams", false, 0, true},
    {L"VertexColor", L"", 0, 0, 0, {0, 0, 0, 0}, 4, L"Input.vertexColor", false, 0, true},
    {L"BumpOffset", L"", 0, 0, 0, {2, 1, 0, 0}, 2, bump, false, 0, true},
    {L"ViewVector", L"", 0, 0, 0, {0, 0, 0, 0}, 3, L"mul(View.xyz, transpose(local2view))", true, 0, true},
    {L"ViewVector", L"", 0, 0, 0, {0, 0, 0, 0}, 3, L"View", true, 0, true, "View"},
    {L"ViewVector",
     L"",
     0,
     0,
     0,
     {0, 0, 0, 0},
     3,
     L"View.xyz/*mul(View.xyz, (float3x3)g_mViewInv)*/",
     true,
     0,
     true,
     "World"},
    {L"ViewVector",
     L"",
     0,
     0,
     0,
     {0, 0, 0, 0},
     3,
     L"mul(View.xyz, transpose(local2view))",
     true,
     0,
     true,
     "world"},
    {L"NormalVector", L"", 0, 0, 0, {0, 0, 0, 0}, 3, L"MatParams.Normal.xyz", true, 0, true},
    {L"NormalVector",
     L"",
     0,
     0,
     0,
     {0, 0, 0, 0},
     3,
     L"MatParams.Normal.xyz/*mul(MatParams.Normal.xyz, local2view)*/",
     true,
     0,
     true,
     "View"},
    {L"NormalVector",
     L"",
     0,
     0,
     0,
     {0, 0, 0, 0},
     3,
     L"mul(MatParams.Normal.xyz, local2world)",
     true,
     0,
     true,
     "World"},
    {L"Mul", L"", 0, 0, 0, {1, 3, 0, 0}, 3, L"$0 * $1", false, 0, true},
    {L"Mul", L"", 0, 0, 0, {4, 4, 0, 0}, 4, L"$0 * $1", false, 0, true},
    {L"Mul", L"", 0, 0, 0, {2, 4, 0, 0}, 2, L"$0 * $1", false, 0, false},
    {L"Mul", L"", 0, 0, 0, {1, 0, 0, 0}, 1, L"$0 * ", false, 0, false},
    {L"Mul", L"", 0, 0, 0, {0, 3, 0, 0}, 0, L" * $1", false, 0, false},
    {L"Mad", L"", 0, 0, 0, {4, 4, 4, 0}, 4, L"mad( $0, $1, $2)", false, 0, true},
    {L"Div", L"", 0, 0, 0, {3, 3, 0, 0}, 3, L"$0 / $1", false, 0, true},
    {L"Add", L"", 0, 0, 0, {2, 2, 0, 0}, 2, L"$0 + $1", false, 0, true},
    {L"Sub", L"", 0, 0, 0, {4, 4, 0, 0}, 4, L"$0 - $1", false, 0, true},
    {L"Max", L"", 0, 0, 0, {1, 1, 0, 0}, 1, L"max($0, $1)", false, 0, true},
    {L"Min", L"", 0, 0, 0, {3, 3, 0, 0}, 3, L"min($0, $1)", false, 0, true},
    {L"Frac", L"", 0, 0, 0, {2, 0, 0, 0}, 2, L"frac($0)", false, 0, true},
    {L"Ceil", L"", 0, 0, 0, {1, 0, 0, 0}, 1, L"ceil($0)", false, 0, true},
    {L"Floor", L"", 0, 0, 0, {4, 0, 0, 0}, 4, L"floor($0)", false, 0, true},
    {L"Fmod", L"", 0, 0, 0, {1, 1, 0, 0}, 1, L"fmod($0, $1)", false, 0, true},
    {L"Log", L"", 0, 0, 0, {3, 0, 0, 0}, 3, L"log($0)", false, 0, true},
    {L"Log2", L"", 0, 0, 0, {1, 0, 0, 0}, 1, L"log2($0)", false, 0, true},
    {L"Log10", L"", 0, 0, 0, {2, 0, 0, 0}, 2, L"log10($0)", false, 0, true},
    {L"Sign", L"", 0, 0, 0, {1, 0, 0, 0}, 1, L"sign($0)", false, 0, true},
    {L"Power", L"", 0, 0, 0, {1, 1, 0, 0}, 1, L"pow($0, $1)", false, 0, true},
    {L"Lerp", L"", 0, 0, 0, {4, 4, 1, 0}, 4, L"lerp( $0, $1, $2)", false, 0, true},
    {L"Lerp", L"", 0, 0, 0, {3, 0, 0, 0}, 3, L"lerp( $0, , )", false, 0, false},
    {L"Time", L"", 0, 0, 0, {0, 0, 0, 0}, 1, L"asuint(g_EngineParam.x)", false, 0, true},
    {L"TimeWave", L"", 0, 1, 1000, {0, 0, 0, 0}, 4, wave, false, 0, true},
    {L"TimeWave", L"", -2, 0.5f, 250, {1, 0, 0, 0}, 4, phasedWave, false, 0, true},
    {L"CameraVector", L"", 0, 0, 0, {0, 0, 0, 0}, 3, L"CameraVector", false, 0, true},
    {L"FaceSign", L"", 0, 0, 0, {0, 0, 0, 0}, 1, L"(bIsFrontFace ? 1 : -1)", false, 0, true},
    {L"Constant", L"", 0.25f, 0, 0, {0, 0, 0, 0}, 1, L"0.25", false, 0, true},
    {L"Constant", L"", 1e-07f, 0, 0, {0, 0, 0, 0}, 1, L"1e-07", false, 0, true},
    {L"Constant2", L"", 2, -0.5f, 0, {0, 0, 0, 0}, 2, L"float2(2, -0.5)", false, 0, true},
    {L"Constant3", L"", 1, 2, 3.25f, {0, 0, 0, 0}, 3, L"float3(1, 2, 3.25)", false, 0, true},
    {L"Constant4", L"", 0.125f, 0, 1, {0, 0, 0, 0}, 4, L"float4(0.125, 0, 1, 0)", false, 0, true},
    {L"Mask", L"", 0, 0, 0, {3, 0, 0, 0}, 3, L"$0", false, 0, true},
    {L"Mask", L"", 0, 0, 0, {0, 0, 0, 0}, 0, L"", false, 0, false},
    {L"Clamp", L"", 0, 0, 0, {3, 0, 0, 0}, 3, L"clamp($0, 0.0f, 1.0f)", false, 0, true},
    {L"Clamp", L"", 0, 0, 0, {1, 1, 1, 0}, 1, L"clamp($0, $1, $2)", false, 0, true},
    {L"Saturate", L"", 0, 0, 0, {4, 0, 0, 0}, 4, L"saturate($0)", false, 0, true},
    {L"Append", L"", 0, 0, 0, {1, 0, 2, 0}, 3, L"float3($0, $2)", false, 0, true},
    {L"Append", L"", 0, 0, 0, {1, 1, 1, 1}, 4, L"float4($0, $1, $2, $3)", false, 0, true},
    {L"Append", L"", 0, 0, 0, {0, 3, 0, 0}, 3, L"float3($1)", false, 0, true},
    {L"Append", L"", 0, 0, 0, {0, 0, 0, 0}, 0, L"float0()", false, 0, false},
    {L"Abs", L"", 0, 0, 0, {3, 0, 0, 0}, 3, L"abs( $0 )", false, 0, true},
    {L"Invert", L"", 0, 0, 0, {2, 0, 0, 0}, 2, L" - $0", false, 0, true},
    {L"OneMinus", L"", 0, 0, 0, {1, 0, 0, 0}, 1, L"1 - $0", false, 0, true},
    {L"Panner",
     L"",
     0.1f,
     0.2f,
     0,
     {0, 0, 0, 0},
     2,
     L"Input.tc.xy+ float2(0.1,0.2)*asuint(g_EngineParam.x)",
     false,
     0,
     true},
    {L"Panner", L"", -1, 0, 0, {2, 1, 0, 0}, 2, L"$0+ float2(-1,0)*$1", false, 0, true},
    {L"Step", L"", 0, 0, 0, {1, 1, 0, 0}, 1, L"step($0, $1)", false, 0, true},
    {L"SmoothStep", L"", 0, 0, 0, {1, 1, 1, 0}, 1, L"smoothstep($0, $1, $2)", false, 0, true},
    {L"Sin", L"", 0, 0, 0, {1, 0, 0, 0}, 1, L"sin($0)", false, 0, true},
    {L"Cos", L"", 0, 0, 0, {2, 0, 0, 0}, 2, L"cos($0)", false, 0, true},
    {L"Tan", L"", 0, 0, 0, {3, 0, 0, 0}, 3, L"tan($0)", false, 0, true},
    {L"ASin", L"", 0, 0, 0, {1, 0, 0, 0}, 1, L"asin($0)", false, 0, true},
    {L"ACos", L"", 0, 0, 0, {1, 0, 0, 0}, 1, L"acos($0)", false, 0, true},
    {L"ATan", L"", 0, 0, 0, {4, 0, 0, 0}, 4, L"atan($0)", false, 0, true},
    {L"Exp", L"", 0, 0, 0, {1, 0, 0, 0}, 1, L"exp($0)", false, 0, true},
    {L"Exp2", L"", 0, 0, 0, {2, 0, 0, 0}, 2, L"exp2($0)", false, 0, true},
    {L"Dot", L"", 0, 0, 0, {3, 3, 0, 0}, 1, L"dot( $0 , $1 )", false, 0, true},
    {L"Distance", L"", 0, 0, 0, {2, 2, 0, 0}, 1, L"distance( $0 , $1 )", false, 0, true},
    {L"Cross", L"", 0, 0, 0, {3, 3, 0, 0}, 3, L"cross( $0 , $1 )", false, 0, true},
    {L"Normalize", L"", 0, 0, 0, {3, 0, 0, 0}, 3, L"normalize( $0 )", false, 0, true},
    {L"Reflect", L"", 0, 0, 0, {3, 3, 0, 0}, 3, L"reflect( $0 , $1 )", false, 0, true},
    {L"DeriveNormalZ",
     L"",
     0,
     0,
     0,
     {2, 0, 0, 0},
     3,
     L"float3( $0.xy, sqrt(1-($0.x*$0.x + $0.y*$0.y)) )",
     false,
     0,
     true},
};

void librarySetSpace(MatOp* node, const char* space) {
    if (auto* view = dynamic_cast<MatOpView*>(node))
        view->m_coordSpace = space;
    if (auto* normal = dynamic_cast<MatOpNormal*>(node))
        normal->m_coordSpace = space;
}

TEST(MatOpLibrary, everyKindWritesItsStatementWithItsInputsAndDefaults) {
    std::vector<std::wstring> covered;
    for (const LibraryCase& c : libraryCases) {
        const std::string label = wideToNarrow(c.type) + "[" + wideToNarrow(c.expression) + "]";
        Graph graph;
        MatOp* node = graph.add(c.type, c.str, c.v0, c.v1, c.v2);
        ASSERT_NE(node, nullptr) << label;
        if (c.space)
            librarySetSpace(node, c.space);
        std::vector<std::wstring> inputs;
        for (int i = 0; i < 4; ++i) {
            if (c.inputs[i] == 0) {
                inputs.push_back(L"");
                continue;
            }
            MatOp* source = graph.constant(c.inputs[i]);
            graph.link(source, 0, node, i);
            inputs.push_back(source->varName());
        }
        const std::wstring line = graph.generate(node);
        const std::wstring type =
            c.dimension == 1 ? std::wstring(L"float") : L"float" + std::to_wstring(c.dimension);
        EXPECT_EQ(line, type + L" " + node->varName() + L" = " + libraryFill(c.expression, inputs)) << label;
        EXPECT_EQ(node->slotDimension(0), c.dimension) << label;
        EXPECT_EQ(node->typeText(), type) << label;
        EXPECT_EQ(graph.hasDefine(L"USE_TEXTURES"), c.usesTextures) << label;
        EXPECT_EQ(graph.sheme.m_defines.size(), c.usesTextures ? 1u : 0u) << label;
        EXPECT_EQ(graph.sheme.m_passTextureMask[1], c.mask) << label;
        EXPECT_EQ(graph.sheme.m_passTextureMask[0], 0) << label;
        // Upstream lines first, the node's own last, each once.
        ASSERT_FALSE(graph.sheme.m_codeLines.empty());
        EXPECT_EQ(graph.sheme.m_codeLines.back().uid, node->m_uid) << label;
        EXPECT_EQ(graph.linesOf(node), 1) << label;
        if (c.compiles) {
            EXPECT_EQ(graph.compile(libraryAsFloat4(node->varName(), c.dimension)), "") << label;
        }
        covered.push_back(c.type);
    }
    for (size_t i = 1; i < registeredMatOpCount() && i < 61; ++i) {
        EXPECT_NE(std::find(covered.begin(), covered.end(), registeredMatOpName(i)), covered.end())
            << wideToNarrow(registeredMatOpName(i));
    }
}

TEST(MatOpLibrary, theMaterialNodeHasTheSevenParameterInputsAndWritesNothing) {
    Graph graph;
    MatOp* material = graph.add(L"Material");
    EXPECT_EQ(material->group(), 0);
    EXPECT_EQ(material->inSlotsCount(), 7);
    EXPECT_EQ(material->outSlotsCount(), 0);
    const wchar_t* const names[] = {L"Diffuse", L"Normal", L"Specular", L"SpecPower",
                                    L"Glow",    L"Alpha",  L"VertPos"};
    const int dimensions[] = {4, 4, 4, 4, 4, 1, 4};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(material->inSlotName(i), names[i]);
        EXPECT_EQ(material->slotDimension(~i), dimensions[i]);
    }
    EXPECT_EQ(material->emitCode(), L"");
}

// Group, slot counts, and the names, widths and selectors of the slots, per kind.
struct LibrarySlotCase {
    const wchar_t* type;
    int group;
    // "name:width" per input, then "|", then "name:width:selector" per output (widths of
    // unconnected dynamic slots are 0).
    const char* slots;
};

const LibrarySlotCase librarySlotCases[] = {
    {L"Texture", 1, "uv:0 offset:0 lod:1 | color:4: r:1:r g:1:g b:1:b a:1:a"},
    {L"TexCoord", 1, "offset:2 | v4:4: uv1:2:xy uv2:2:zw"},
    {L"SceneDepth", 1, "| depth:1:"},
    {L"PixelDepth", 1, "| depth:1:"},
    {L"ScreenCoord", 1, "| xy:2: x:1:x y:1:y"},
    {L"BrushColor", 1, "| color:4: r:1:r g:1:g b:1:b a:1:a"},
    {L"MaterialParams", 1, "| v4:4: x:1:x y:1:y z:1:z w:1:w"},
    {L"VertexColor", 1, "| color:4: r:1:r g:1:g b:1:b a:1:a"},
    {L"BumpOffset", 2, "uv:2 strength:1 | uv:2:xy"},
    {L"ViewVector", 2, "| xyz:3: x:1:x y:1:y z:1:z"},
    {L"NormalVector", 2, "| xyz:3: x:1:x y:1:y z:1:z"},
    {L"Mul", 4, "op1:0 op2:0 | result:0:"},
    {L"Mad", 4, "mul:0 mul:0 add:0 | result:0:"},
    {L"Div", 4, "op1:0 op2:0 | result:0:"},
    {L"Add", 4, "op1:0 op2:0 | result:0:"},
    {L"Sub", 4, "op1:0 op2:0 | result:0:"},
    {L"Max", 4, "op1:0 op2:0 | result:0:"},
    {L"Min", 4, "op1:0 op2:0 | result:0:"},
    {L"Frac", 4, "src:0 | result:0:"},
    {L"Ceil", 4, "src:0 | result:0:"},
    {L"Floor", 4, "src:0 | result:0:"},
    {L"Fmod", 4, "dividend:0 divisor:0 | result:0:"},
    {L"Log", 4, "src:0 | result:0:"},
    {L"Log2", 4, "src:0 | result:0:"},
    {L"Log10", 4, "src:0 | result:0:"},
    {L"Sign", 4, "src:0 | result:0:"},
    {L"Power", 4, "src:0 power:1 | result:0:"},
    {L"Lerp", 4, "op1:0 op2:0 k:0 | result:0:"},
    {L"Time", 2, "| msec:1:"},
    {L"TimeWave", 2, "| wave:4: min:1:x max:1:y period:1:z wave:1:w"},
    {L"CameraVector", 2, "| vec:3:"},
    {L"FaceSign", 2, "| sign:1:"},
    {L"Constant", 3, "| 0.500:1:"},
    {L"Constant2", 3, "| val:2: 0.500:1:x -1.000:1:y"},
    {L"Constant3", 3, "| val:3: 0.500:1:x -1.000:1:y 2.000:1:z"},
    {L"Constant4", 3, "| val:4: 0.500:1:x -1.000:1:y 2.000:1:z 0.000:1:w"},
    {L"Mask", 3, "src:0 | :0:"},
    {L"Clamp", 4, "val:0 min:0 max:0 | resut:0:"},
    {L"Saturate", 4, "src:0 | resut:0:"},
    {L"Append", 4, "val1:0 val2:0 val3:0 val4:0 | resut:0:"},
    {L"Abs", 4, "op:0 | resut:0:"},
    {L"Invert", 4, "op:0 | resut:0:"},
    {L"OneMinus", 4, "op:0 | resut:0:"},
    {L"Panner", 4, "tc:0 time:0 | result:2:"},
    {L"Step", 4, "op1:0 op2:0 | resut:0:"},
    {L"SmoothStep", 4, "min:0 max:0 val:0 | resut:0:"},
    {L"Sin", 4, "op:0 | resut:0:"},
    {L"Cos", 4, "op:0 | resut:0:"},
    {L"Tan", 4, "op:0 | resut:0:"},
    {L"ASin", 4, "op:0 | resut:0:"},
    {L"ACos", 4, "op:0 | resut:0:"},
    {L"ATan", 4, "op:0 | resut:0:"},
    {L"Exp", 4, "op:0 | resut:0:"},
    {L"Exp2", 4, "op:0 | resut:0:"},
    {L"Dot", 4, "vec1:0 vec2:0 | resut:1:"},
    {L"Distance", 4, "vec1:0 vec2:0 | distance:1:"},
    {L"Cross", 4, "vec1:3 vec2:3 | resut:3:"},
    {L"Normalize", 4, "vec:0 | resut:0:"},
    {L"Reflect", 4, "src:0 normal:0 | reflect:0:"},
    {L"DeriveNormalZ", 4, "xy:2 | xyz:3:"},
};

std::string librarySlotText(MatOp& node) {
    std::string text;
    const int inputs = node.typeName() == L"TimeWave" ? 0 : node.inSlotsCount();
    for (int i = 0; i < inputs; ++i)
        text += wideToNarrow(node.inSlotName(i)) + ":" + std::to_string(node.slotDimension(~i)) + " ";
    text += "|";
    for (int k = 0; k < node.outSlotsCount(); ++k)
        text += " " + wideToNarrow(node.outSlotName(k)) + ":" + std::to_string(node.slotDimension(k)) + ":" +
                wideToNarrow(node.slotSwizzle(k));
    return text;
}

TEST(MatOpLibrary, everyKindHasItsGroupAndSlotTable) {
    ASSERT_EQ(std::size(librarySlotCases), 60u);
    for (const LibrarySlotCase& c : librarySlotCases) {
        Graph graph;
        MatOp* node = graph.add(c.type, L"", 0.5f, -1.0f, 2.0f, 0.0f);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->group(), c.group) << wideToNarrow(c.type);
        EXPECT_EQ(librarySlotText(*node), c.slots) << wideToNarrow(c.type);
        // Past the last slot on either side: nothing.
        for (int slot : {node->outSlotsCount() + 4, ~(node->inSlotsCount() + 3)}) {
            const SlotInfo info = node->slotInfo(slot);
            EXPECT_EQ(info.dimension, 0);
            EXPECT_EQ(info.name, L"");
            EXPECT_EQ(info.swizzle, L"");
        }
        EXPECT_EQ(node->inSlotName(node->inSlotsCount() + 3), L"");
    }
}

TEST(MatOpLibrary, timeWaveReportsNoInputsAndMaskOffersTheSourcesComponents) {
    Graph graph;
    EXPECT_EQ(graph.add(L"TimeWave")->inSlotsCount(), 0);
    for (int width = 1; width <= 4; ++width) {
        MatOp* mask = graph.add(L"Mask");
        graph.link(graph.constant(width), 0, mask, 0);
        graph.sheme.startPassCode(1);
        EXPECT_EQ(mask->outSlotsCount(), width + 1);
        EXPECT_EQ(mask->slotDimension(0), width);
        EXPECT_EQ(mask->slotDimension(~0), width);
        EXPECT_EQ(mask->slotSwizzle(width), std::wstring(1, L"xyzw"[width - 1]));
    }
}

TEST(MatOpLibrary, mulTakesTheVectorWidthOfAScalarTimesAVector) {
    const struct {
        int first, second, expected;
    } cases[] = {{1, 3, 3}, {1, 0, 1}, {1, 1, 1}, {2, 4, 2}, {4, 1, 4}, {0, 3, 0}};
    for (const auto& c : cases) {
        Graph graph;
        MatOp* mul = graph.add(L"Mul");
        if (c.first)
            graph.link(graph.constant(c.first), 0, mul, 0);
        if (c.second)
            graph.link(graph.constant(c.second), 0, mul, 1);
        graph.sheme.startPassCode(1);
        EXPECT_EQ(mul->slotDimension(0), c.expected) << c.first << " x " << c.second;
    }
}

TEST(MatOpLibrary, onlyAnOutputOfOpenWidthFollowsTheInputs) {
    // A float2 on input 0: the width of output 0; the first slot past the outputs stays empty.
    const struct {
        const wchar_t* type;
        int first;
    } cases[] = {{L"Material", 0}, {L"Add", 2},   {L"Cross", 3}, {L"Append", 2},
                 {L"TexCoord", 4}, {L"Clamp", 2}, {L"Lerp", 2},  {L"Dot", 1}};
    for (const auto& c : cases) {
        Graph graph;
        MatOp* node = graph.add(c.type);
        graph.link(graph.constant(2), 0, node, 0);
        graph.sheme.startPassCode(1);
        const SlotInfo past = node->slotInfo(node->outSlotsCount());
        EXPECT_EQ(node->slotDimension(0), c.first) << wideToNarrow(c.type);
        EXPECT_EQ(past.dimension, 0) << wideToNarrow(c.type);
        EXPECT_EQ(past.name, L"") << wideToNarrow(c.type);
    }
}

TEST(MatOpLibrary, aTexturesSelectedChannelIsReadThroughItsSelectorAndItsSlotIsMarkedPerPass) {
    Graph graph;
    MatOp* texture = graph.add(L"Texture", L"3");
    MatOp* oneMinus = graph.add(L"OneMinus");
    graph.link(texture, 1, oneMinus, 0);
    const std::wstring line = graph.generate(oneMinus, 0);
    EXPECT_EQ(line, L"float " + oneMinus->varName() + L" = 1 - " + texture->varName() + L".r");
    EXPECT_EQ(graph.sheme.m_passTextureMask[0], 1 << 3);
    EXPECT_EQ(graph.sheme.m_passTextureMask[1], 0);
    EXPECT_EQ(graph.compile(oneMinus->varName()), "");
}

TEST(MatOpLibrary, aConstantLabelsItsOutputWithThreeDecimals) {
    Graph graph;
    MatOp* constant = graph.add(L"Constant", L"", 0.25f);
    EXPECT_EQ(constant->outSlotName(0), L"0.250");
    EXPECT_EQ(graph.generate(constant), L"float " + constant->varName() + L" = 0.25");
}

} // namespace
