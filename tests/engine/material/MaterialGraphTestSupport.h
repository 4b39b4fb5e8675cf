// Small graphs built in code: nodes by type name, connections, one generated pass, and a
// pixel shader around the generated lines for the HLSL compiler.
#pragma once

#include <engine/core/Log.h>
#include <engine/core/WideToNarrow.h>
#include <engine/material/MatOp.h>
#include <engine/material/MatOpRegistry.h>
#include <engine/material/MaterialSheme.h>

#include <plat/d3dcompiler.h>

#include <gtest/gtest.h>

#include <string>

namespace graphtest {

// A fresh log file in the test's folder, for tests that read their lines back.
inline void openLog() { QNL::openLogFile(); }

// A pixel shader whose GetMaterialSetup runs every code line of the scheme, then the
// assignments; the compiler's messages and the text when it fails, else empty.
inline std::string compileSetup(const QNL::MaterialSheme& sheme, const std::string& assignments) {
    std::string text =
        "struct VOut { float4 position : SV_Position; float4 tc : TEXCOORD0; float4 brushColor : COLOR0;\n"
        "  float4 vertexColor : COLOR1; float3 t : TEXCOORD1; float3 b : TEXCOORD2; float3 n : TEXCOORD3; "
        "};\n"
        "struct MatParamsStruct { float4 Diffuse; float4 Normal; float4 Specular; float4 SpecPower;\n"
        "  float4 Glow; float Alpha; };\n"
        "cbuffer Engine : register(b0) { float4 g_EngineParam; float4 g_currMaterialParams;\n"
        "  float4x4 g_mView; float4x4 g_mViewInv; float3 CameraVector; };\n"
        "Texture2D texDepth : register(t8); SamplerState samPoint : register(s2);\n"
        "SamplerState samLinear : register(s0);\n";
    for (int slot = 0; slot < 8; ++slot)
        text += "Texture2D texSlot" + std::to_string(slot) + " : register(t" + std::to_string(slot) + ");\n";
    text +=
        "MatParamsStruct GetMaterialSetup(VOut Input, float3 View, float2 screenPos, bool bIsFrontFace)\n{\n"
        "\tMatParamsStruct MatParams = (MatParamsStruct)0;\n"
        "\tfloat3x3 local2obj = float3x3(Input.t, Input.b, Input.n);\n"
        "\tfloat3x3 local2world = local2obj;\n"
        "\tfloat3x3 local2view = mul(local2world, (float3x3)g_mView);\n";
    for (const QNL::ShemeCodeLine& line : sheme.m_codeLines)
        text += "\t" + QNL::wideToNarrow(line.line) + ";\n";
    text += assignments +
            "\treturn MatParams;\n}\n"
            "float4 ps_main(VOut Input, bool front : SV_IsFrontFace) : SV_Target\n{\n"
            "\treturn GetMaterialSetup(Input, float3(0, 0, 1), Input.position.xy, front).Diffuse;\n}\n";
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT result = D3DCompile(text.data(), text.size(), "graph", nullptr, nullptr, "ps_main",
                                      "ps_5_0", 0, 0, &code, &errors);
    std::string messages;
    if (FAILED(result)) {
        messages = errors ? std::string(static_cast<const char*>(errors->GetBufferPointer()),
                                        errors->GetBufferSize())
                          : std::string("failed without messages");
        messages += "\n" + text;
    }
    if (code)
        code->Release();
    if (errors)
        errors->Release();
    return messages;
}

class Graph {
public:
    Graph() { sheme.clear(); }

    QNL::MatOp* add(const std::wstring& type, const std::wstring& str = L"", float v0 = 0, float v1 = 0,
                    float v2 = 0, float v3 = 0) {
        QNL::MatOp* node = QNL::createMatOp(type, &sheme, 0, 0);
        EXPECT_NE(node, nullptr) << QNL::wideToNarrow(type);
        if (!node)
            return nullptr;
        node->m_str = str;
        node->m_val[0] = v0;
        node->m_val[1] = v1;
        node->m_val[2] = v2;
        node->m_val[3] = v3;
        sheme.m_nodes.push_back(node);
        return node;
    }

    // A constant source of 1 to 4 components.
    QNL::MatOp* constant(int dimension) {
        static const wchar_t* const types[] = {L"Constant", L"Constant2", L"Constant3", L"Constant4"};
        return add(types[dimension - 1], L"", 0.25f, 0.5f, 0.75f, 1.0f);
    }

    void link(QNL::MatOp* from, int output, QNL::MatOp* to, int input) {
        sheme.connect(from->m_uid, output, to->m_uid, input);
    }

    // Generates the node's code in pass 1 by reading its output 0; answers its line.
    std::wstring generate(QNL::MatOp* node, int pass = 1) {
        sheme.startPassCode(pass);
        QNL::MatOp* probe = QNL::createMatOp(L"Material", &sheme, 0, 0);
        sheme.m_nodes.push_back(probe);
        link(node, 0, probe, 0);
        sheme.getInputExpression(probe->m_uid, 0);
        return lineOf(node);
    }

    std::wstring lineOf(const QNL::MatOp* node) const {
        for (const QNL::ShemeCodeLine& line : sheme.m_codeLines)
            if (line.uid == node->m_uid)
                return line.line;
        return L"<no line>";
    }

    int linesOf(const QNL::MatOp* node) const {
        int count = 0;
        for (const QNL::ShemeCodeLine& line : sheme.m_codeLines)
            count += line.uid == node->m_uid;
        return count;
    }

    bool hasDefine(const std::wstring& name) const {
        for (const std::wstring& define : sheme.m_defines)
            if (define == name)
                return true;
        return false;
    }

    // A pixel shader that returns value as the diffuse colour; see compileSetup.
    std::string compile(const std::wstring& value) const {
        return compileSetup(sheme, "\tMatParams.Diffuse = " + QNL::wideToNarrow(value) + ";\n");
    }

    QNL::MaterialSheme sheme;
};

} // namespace graphtest
