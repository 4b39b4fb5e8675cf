// A material scheme: a graph of material nodes (the first is the output node "Material")
// joined by connections, read from a scheme file (.msm, XML), with its cull mode and
// rasterizer state, wind and alpha clip, base shader file, enabled passes, default texture
// files and the shaders of its two passes. Objects come from the scheme pool.
//
// While the shaders of a pass are generated, nodes call the services getInputExpression,
// getInputDimension, getPassTextureMask, addDefine, hasCode and addCodeLine: asking for an
// input writes the code of the node that feeds it first, once per pass.
#pragma once

#include "engine/core/FixedObjectPool.h"
#include "engine/material/MatOp.h"
#include "engine/material/PassShaderSet.h"
#include "engine/render/RasterState.h"
#include "engine/render/Resource.h"

#include <plat/d3d11.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

// "texSlot0" to "texSlot9": the shader name of a material texture slot; empty beyond.
const char* getTexSlotName(int slot);

struct ShemeConnection {
    MatOpUid inUid{};
    int32_t inSlot = 0;
    MatOpUid outUid{};
    int32_t outSlot = 0;
};

struct ShemeCodeLine {
    MatOpUid uid{};
    std::wstring line;
};

class MaterialSheme : public Resource {
public:
    QNL_POOLED_ALLOCATION(pool)

    static constexpr int textureSlots = 8;
    static constexpr int passCount = 2;

    // A "Material" node at (0, 0) and cull mode 1.
    MaterialSheme();
    // A scheme named (resource name) after its file.
    explicit MaterialSheme(std::wstring fileName);
    // The file name widened one character per byte.
    explicit MaterialSheme(const std::string& fileName);
    explicit MaterialSheme(const char* fileName) : MaterialSheme(std::string(fileName)) {}
    ~MaterialSheme() override;
    MaterialSheme(const MaterialSheme&) = delete;
    MaterialSheme& operator=(const MaterialSheme&) = delete;

    // Reads the file named by the resource name (getName); false when it holds no bytes or
    // does not parse.
    bool loadFromFile();
    // Parses a scheme; false (scheme unchanged) when the text is no well-formed XML.
    bool LoadFromString(const std::wstring& text);

    // Empties both pass shader sets, then sweeps unused resources.
    void releaseShaders();
    // releaseShaders, deletes every node, empties connections and code lines.
    void clear();

    MatOp* findOp(const MatOpUid& uid) const;
    // Replaces the connection into that input; answers the new record's index.
    int32_t connect(const MatOpUid& outUid, int32_t outSlot, const MatOpUid& inUid, int32_t inSlot);
    bool disconnectInput(const MatOpUid& inUid, int32_t inSlot);

    // 0 none, 1 back faces, 2 front faces culled; replaces the rasterizer state (taken from
    // Graphics::CreateRasterState once Graphics exists) and its description.
    void SetCullMode(int32_t mode);
    const D3D11_RASTERIZER_DESC& rasterDesc() const { return m_rasterDesc; }

    // Writes the HLSL text of each enabled pass and compiles it on the "ShaderCompiler"
    // pool into the pass shader sets, then lets the registered materials of this scheme take
    // the new shaders. Builds of all schemes run one at a time (the build mutex). False,
    // leaving the shaders as they were, when the base shader file cannot be read.
    bool build();
    // The text of the current pass around the code lines, over the base file's text.
    std::wstring passText(const std::wstring& baseText) const;
    // The code generation of one pass (0 depth, 1 G-buffer) as build does it before compiling:
    // startPassCode, the pass's defines, the output node's assignments and passText. Empty for
    // a disabled pass, which leaves the working lists as the last enabled pass made them.
    std::wstring generatePassText(int pass, const std::wstring& baseText);

    // Code generation of one pass: sets the current pass, clears its texture mask, the
    // code lines and the defines.
    void startPassCode(int pass);
    // Services for nodes while a pass is generated.
    std::wstring getInputExpression(const MatOpUid& uid, int input);
    int32_t getInputDimension(const MatOpUid& uid, int input);
    uint16_t& getPassTextureMask();
    void addDefine(const std::wstring& name);
    bool hasCode(const MatOpUid& uid) const;
    void addCodeLine(const MatOpUid& uid, const std::wstring& line);

    static constexpr uint32_t cellsPerBlock = 1024;
    // Blocks of 1,024 schemes.
    static FixedObjectPool<> pool;

    std::vector<MatOp*> m_nodes;
    std::vector<ShemeConnection> m_connections;
    std::vector<ShemeCodeLine> m_codeLines;
    std::vector<std::wstring> m_defines;
    std::wstring m_textureFiles[textureSlots];
    uint16_t m_passTextureMask[passCount] = {0, 0};
    PassShaderSet m_passes[passCount];
    bool m_passEnabled[passCount] = {true, true};
    bool m_wind = false;
    bool m_alphaClip = false;
    float m_alphaClipValue = 0.5f;
    std::wstring m_shaderFile = L"shaders/base.hlsl";
    int32_t m_currentPass = 2;
    int32_t m_cullMode = 1;
    // Creation flags; bit 0 asks for skinned vertices.
    uint64_t m_flags = 0;
    // The rasterizer state of the cull mode, bound with every material of the scheme.
    RefPtr<RasterState> m_rasterState;

private:
    // The MatParams assignments of the current pass, as code lines of the output node.
    void writeAssignments();
    // Compiles the pass text as vertex, pixel and geometry shader and fills the current
    // pass's shader set.
    void compilePass(const std::wstring& text);

    // The connection into that input, or null.
    const ShemeConnection* findConnection(const MatOpUid& uid, int input) const;
    // The node that feeds the connection, its code written; null (logged) when it is
    // missing, already being written (a cycle) or nested deeper than maxNesting.
    MatOp* sourceWithCode(const ShemeConnection& connection);
    // Applies the file's connections breadth-first from the nodes that nothing feeds.
    void applyConnections(std::vector<ShemeConnection> pending);

    D3D11_RASTERIZER_DESC m_rasterDesc{};
    // Nodes whose code or output is being worked out, innermost last.
    std::vector<MatOpUid> m_emitting;
    // The width of each output asked for since the graph or the pass last changed, by node
    // and output: a node read twice by each of a chain of nodes is worked out once.
    std::map<std::pair<MatOpUid, int32_t>, int32_t> m_dimensions;
    // Nodes worked out inside one another at most; deeper inputs read as unconnected, so a
    // long chain never exhausts the stack.
    static constexpr size_t maxNesting = 256;
};

} // namespace QNL
