#include "engine/material/MaterialSheme.h"

#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"
#include "engine/material/GSCompiler.h"
#include "engine/material/MaterialShemeDevice.h"
#include "engine/material/PSCompiler.h"
#include "engine/material/VSCompiler.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderOptions.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace QNL {

namespace {

// One build at a time over all schemes; taken after the material-loading mutex and before
// the texture-loading mutex and the registries' own.
std::mutex& shemeBuildMutex() {
    static std::mutex mutex;
    return mutex;
}

struct ShemeAssignment {
    int input;
    const wchar_t* name;
    const wchar_t* defaultValue;
    bool depthPass;
};

// The output node's inputs in the order they are assigned; all of them in the G-buffer pass.
const ShemeAssignment shemeAssignments[] = {
    {5, L"Alpha", L"1.0f", true},     {1, L"Normal", L"float4(0, 0, 1, 0)", false},
    {2, L"Specular", L"0.7f", false}, {3, L"SpecPower", L"0.0f", false},
    {4, L"Glow", L"0.0f", false},     {0, L"Diffuse", L"0.5f", false},
};

const char* const texSlotNames[] = {"texSlot0", "texSlot1", "texSlot2", "texSlot3", "texSlot4",
                                    "texSlot5", "texSlot6", "texSlot7", "texSlot8", "texSlot9"};

std::wstring shemeWidenText(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
    return wide;
}

// "%.9g" of the value as a double.
std::wstring shemeClipValueText(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return shemeWidenText(text);
}

} // namespace

const char* getTexSlotName(int slot) {
    return slot >= 0 && slot < 10 ? texSlotNames[slot] : "";
}

bool MaterialSheme::build() {
    std::lock_guard<std::mutex> lock(shemeBuildMutex());
    bool built = false;
    guardedStep(QNL_HERE, [&] {
        const FileData file = FS::readFile(m_shaderFile);
        if (file.size == 0)
            return;
        std::wstring baseText;
        if (m_flags & 1)
            baseText = L"#define USE_SKELETON\n";
        baseText.reserve(baseText.size() + file.size);
        for (uint32_t i = 0; i < file.size; ++i)
            baseText.push_back(static_cast<wchar_t>(static_cast<signed char>(file.data[i])));

        releaseShaders();
        for (int pass = 0; pass < passCount; ++pass) {
            const std::wstring text = generatePassText(pass, baseText);
            if (m_passEnabled[pass])
                compilePass(text);
        }
        guardedStep(QNL_HERE, "MaterialSheme message", [&] {
            Graphics* graphics = Graphics::getInstance();
            for (size_t i = 0; i < graphics->materials.size(); ++i)
                if (const RefPtr<Material> material = graphics->materials.get(i))
                    if (material->m_sheme.get() == this)
                        material->refreshPasses();
        });
        built = true;
    });
    return built;
}

std::wstring MaterialSheme::generatePassText(int pass, const std::wstring& baseText) {
    // A disabled pass leaves the working lists as the last enabled pass made them.
    m_currentPass = pass;
    m_passTextureMask[pass] = 0;
    if (!m_passEnabled[pass])
        return std::wstring();
    startPassCode(pass);
    addDefine(L"TEXTURE_SLOTS_IN_SHEME " + std::to_wstring(textureSlots));
    if (m_wind)
        addDefine(L"WIND_ANIMATION");
    if (m_alphaClip) {
        addDefine(L"ALPHA_TEST");
        addDefine(L"ALPHA_CLIP " + shemeClipValueText(m_alphaClipValue));
    }
    guardedStep(QNL_HERE, "Build sheme[" + getNarrowName() + "] params", [&] { writeAssignments(); });
    std::wstring text;
    guardedStep(QNL_HERE, "build defines list", [&] { text = passText(baseText); });
    return text;
}

void MaterialSheme::writeAssignments() {
    const MatOp* output = m_nodes.empty() ? nullptr : m_nodes[0];
    if (!output) {
        QLOG(2) << "MaterialSheme [" << getNarrowName() << "] has no output node; default values used";
    }
    const MatOpUid uid = output ? output->m_uid : MatOpUid{};
    bool normal = false;
    for (const ShemeAssignment& row : shemeAssignments) {
        if (m_currentPass == 0 && !row.depthPass)
            continue;
        const std::wstring name = output ? output->inSlotName(row.input) : std::wstring(row.name);
        std::wstring value;
        if (output) {
            const std::wstring expression = getInputExpression(uid, row.input);
            if (!expression.empty())
                value =
                    getInputDimension(uid, row.input) == 3 ? L"float4(" + expression + L", 0)" : expression;
        }
        if (value.empty())
            value = row.defaultValue;
        addCodeLine(uid, L"MatParams." + name + L" = " + value);
        normal = normal || row.input == 1;
    }
    if (normal)
        addCodeLine(uid, L"MatParams.Normal.xyz = TRANSFORM_NORMAL");
}

std::wstring MaterialSheme::passText(const std::wstring& baseText) const {
    std::wstring text;
    for (const std::wstring& define : m_defines)
        text += L"#define " + define + L"\n";
    text += m_currentPass == 0 ? L"#define PASS_DEPTH\n" : L"#define PASS_GBUFF\n";
    const int pass = m_currentPass < 0 ? 0 : m_currentPass > 1 ? 1 : m_currentPass;
    bool declared = false;
    for (int slot = 0; slot < textureSlots; ++slot) {
        if (!(m_passTextureMask[pass] & (1u << slot)))
            continue;
        text += shemeTextureType(m_textureFiles[slot]) + shemeWidenText(getTexSlotName(slot)) +
                L" : register(t" + std::to_wstring(slot) + L");\n";
        declared = true;
    }
    if (declared)
        text += L"#define USE_TEXTURES\n";
    text += L"\n";
    text += baseText;
    text +=
        L"MatParamsStruct GetMaterialSetup(VOut Input, float3 View, float2 screenPos, bool bIsFrontFace)\n{\n"
        L"\tMatParamsStruct MatParams;\n"
        L"#ifdef USE_TEXTURES\n"
        L"\tfloat3x3 world2view = (float3x3)g_mView;\n"
        L"\tfloat3x3 local2obj = float3x3(Input.t, Input.b, Input.n);\n"
        L"\tfloat3x3 obj2world = float3x3(Input.world1, Input.world2, Input.world3);\n"
        L"\tfloat3x3 local2world = mul(local2obj, obj2world);\n"
        L"\tfloat3x3 local2view = mul(local2world, world2view);\n";
    if (getShaderOption("normals") == "default")
        text += L"#define TRANSFORM_NORMAL normalize(mul(-MatParams.Normal.xyz, local2view))\n";
    else
        text += L"#define TRANSFORM_NORMAL normalize(mul(-MatParams.Normal.xyz, local2world))\n";
    text += L"#else\n#define TRANSFORM_NORMAL float3(0,0,0)\n#endif\n";
    for (const ShemeCodeLine& line : m_codeLines)
        text += L"\t" + line.line + L";\n";
    text += L"\treturn MatParams;\n}";
    return text;
}

void MaterialSheme::compilePass(const std::wstring& text) {
    const int pass = m_currentPass;
    const std::string source = wideToNarrow(text);
    const std::string label = "material sheme=[" + getNarrowName() + "] pass=[" + std::to_string(pass) + "]";
    RefPtr<VertexShader> vertexShader;
    RefPtr<PixelShader> pixelShader;
    RefPtr<GeometryShader> geometryShader;
    guardedStep(QNL_HERE, "compile shaders", [&] {
        std::shared_ptr<AsyncJob> jobs[] = {std::make_shared<GSCompiler>(&geometryShader, source, label),
                                            std::make_shared<VSCompiler>(&vertexShader, source, label),
                                            std::make_shared<PSCompiler>(&pixelShader, source, label)};
        for (const std::shared_ptr<AsyncJob>& job : jobs) {
            if (shaderCompilerPool)
                shaderCompilerPool->addJob(job);
            else
                job->execute();
        }
        for (std::shared_ptr<AsyncJob>& job : jobs) {
            job->wait();
            job.reset();
        }
    });
    guardedStep(QNL_HERE, "finish shaders", [&] {
        if (vertexShader && vertexShader->result < 0)
            vertexShader.reset();
        if (pixelShader && pixelShader->result < 0)
            pixelShader.reset();
        if (pixelShader && m_alphaClip)
            pixelShader->alphaClip = true;
        if (vertexShader)
            vertexShader->enableSkining((m_flags & 1) != 0);
    });
    PassShaderSet& set = m_passes[pass];
    set.pixelShader = pixelShader;
    set.vertexShader = vertexShader;
    set.geometryShader = geometryShader;
    set.hullShader.reset();
    set.domainShader.reset();
    set.textureMask = m_passTextureMask[pass];
}

} // namespace QNL
