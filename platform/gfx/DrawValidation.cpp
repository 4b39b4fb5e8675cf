// The checks before a draw or dispatch is counted: shaders for the stages in use, input
// layout against the vertex shader, vertex and index ranges inside their buffers, viewport
// and render-target sizes, and the slots the shaders' reflections use.
#include "gfx/Objects.h"

#include "plat/d3dcompiler.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace plat::gfx {

namespace {

const char* callName(const DrawCall& call) {
    switch (call.kind) {
    case DrawCall::Kind::Draw:
        return call.instances != 1 || call.startInstance ? "DrawInstanced" : "Draw";
    case DrawCall::Kind::DrawIndexed:
        return call.instances != 1 || call.startInstance ? "DrawIndexedInstanced" : "DrawIndexed";
    case DrawCall::Kind::Dispatch:
        return "Dispatch";
    }
    return "?";
}

bool sameSemantic(const std::string& a, UINT aIndex, const std::string& b, UINT bIndex) {
    if (aIndex != bIndex || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool systemValue(const std::string& semantic) {
    return semantic.size() >= 3 && std::toupper(static_cast<unsigned char>(semantic[0])) == 'S' &&
           std::toupper(static_cast<unsigned char>(semantic[1])) == 'V' && semantic[2] == '_';
}

// The journal lines of one call so far; an error drops it.
struct Findings {
    std::string call;
    bool failed = false;
};

void reportError(Findings& out, const std::string& text) {
    journalError(out.call + ": " + text);
    out.failed = true;
}

void reportWarning(Findings& out, const std::string& text) {
    journalWarning(out.call + ": " + text);
}

// A view dimension as the reflection spells it: buffer views of every kind are one.
UINT normalDimension(UINT dimension) {
    return dimension == D3D11_SRV_DIMENSION_BUFFEREX ? D3D11_SRV_DIMENSION_BUFFER : dimension;
}

std::string slotName(Stage stage, const char* what, UINT slot, const shader::Binding& binding) {
    return std::string(stagePrefix(stage)) + " " + what + " slot " + std::to_string(slot) + " (" + binding.name + ")";
}

void checkViewDimension(Findings& out, Stage stage, const char* what, UINT slot, const shader::Binding& binding,
                        ID3D11View* view) {
    const ViewRange* range = viewRangeOf(view);
    if (!range || binding.dimension == 0)
        return;
    if (normalDimension(range->dimension) != normalDimension(binding.dimension))
        reportError(out, slotName(stage, what, slot, binding) + " is read with dimension " + std::to_string(binding.dimension) +
                  " but the bound view has dimension " + std::to_string(range->dimension));
}

// Every slot the reflection of the stage's shader uses is bound, with the dimension it reads.
void checkSlots(Findings& out, const PipelineBindings& b, Stage stage) {
    const StageBindings& table = b.stages[static_cast<int>(stage)];
    const ShaderCore* shader = table.core;
    if (!shader)
        return;
    for (const shader::Binding& binding : shader->program.reflection.bindings) {
        for (UINT i = 0; i < std::max(1u, binding.bindCount); ++i) {
            const UINT slot = binding.bindPoint + i;
            switch (binding.type) {
            case D3D_SIT_CBUFFER:
                if (slot >= D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT || !table.constantBuffers[slot])
                    reportWarning(out, slotName(stage, "constant buffer", slot, binding) + " is not bound");
                break;
            case D3D_SIT_TBUFFER:
            case D3D_SIT_TEXTURE:
            case D3D_SIT_STRUCTURED:
            case D3D_SIT_BYTEADDRESS:
                if (slot >= D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT || !table.resources[slot])
                    reportWarning(out, slotName(stage, "shader resource", slot, binding) + " is not bound");
                else
                    checkViewDimension(out, stage, "shader resource", slot, binding, table.resources[slot]);
                break;
            case D3D_SIT_SAMPLER:
                if (slot >= D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT || !table.samplers[slot])
                    reportWarning(out, slotName(stage, "sampler", slot, binding) + " is not bound");
                break;
            case D3D_SIT_UAV_RWTYPED:
            case D3D_SIT_UAV_RWSTRUCTURED:
            case D3D_SIT_UAV_RWBYTEADDRESS:
                if (stage != Stage::CS)
                    break; // the output merger's views are not tracked
                if (slot >= D3D11_PS_CS_UAV_REGISTER_COUNT || !b.computeViews[slot])
                    reportWarning(out, slotName(stage, "unordered-access view", slot, binding) + " is not bound");
                else
                    checkViewDimension(out, stage, "unordered-access view", slot, binding, b.computeViews[slot]);
                break;
            default:
                break;
            }
        }
    }
}

bool stripTopology(D3D11_PRIMITIVE_TOPOLOGY topology) {
    return topology == D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP || topology == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP ||
           topology == D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ || topology == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ;
}

// The index buffer covers the indices read; gives the highest vertex they name (-1 for none).
bool checkIndices(Findings& out, const PipelineBindings& b, const DrawCall& call, long long& lastVertex) {
    lastVertex = -1;
    ResourceCore* core = b.indexCore;
    if (!core) {
        reportError(out, "no index buffer is bound");
        return false;
    }
    const UINT size = b.indexFormat == DXGI_FORMAT_R32_UINT ? 4 : 2;
    const uint64_t end = uint64_t(b.indexOffset) + (uint64_t(call.start) + call.count) * size;
    if (end > core->width) {
        reportError(out, "indices " + std::to_string(call.start) + "+" + std::to_string(call.count) + " at offset " +
                  std::to_string(b.indexOffset) + " overrun the index buffer " + core->child().describe() + " of " +
                  std::to_string(core->width) + " bytes");
        return false;
    }
    const Subresource& sub = core->subs[0];
    const uint32_t cut = size == 4 ? 0xFFFFFFFFu : 0xFFFFu;
    const bool skipCuts = stripTopology(b.topology);
    for (UINT i = 0; i < call.count; ++i) {
        uint32_t index = 0;
        if (sub.allocated())
            std::memcpy(&index, sub.bytes.data() + b.indexOffset + (size_t(call.start) + i) * size, size);
        if (skipCuts && index == cut)
            continue;
        lastVertex = std::max(lastVertex, static_cast<long long>(index) + call.baseVertex);
    }
    return true;
}

void checkInputAssembly(Findings& out, const PipelineBindings& b, const DrawCall& call, const ShaderCore& vs,
                        long long lastVertex) {
    if (b.topology == D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED)
        reportError(out, "no primitive topology is set");
    const InputLayout* layout = b.layout;
    const auto& inputs = vs.program.reflection.inputs;
    const bool needsLayout = std::any_of(inputs.begin(), inputs.end(),
                                         [](const shader::Parameter& p) { return !systemValue(p.semantic); });
    if (!layout) {
        if (needsLayout)
            reportError(out, "the vertex shader reads vertex inputs but no input layout is bound");
        return;
    }
    // The layout fits when it was made for the same signature, or gives every input.
    const auto& made = layout->signature;
    bool sameSignature = made.size() == inputs.size();
    for (size_t i = 0; sameSignature && i < inputs.size(); ++i)
        sameSignature = sameSemantic(made[i].semantic, made[i].index, inputs[i].semantic, inputs[i].index);
    if (!sameSignature) {
        for (const shader::Parameter& input : inputs) {
            if (systemValue(input.semantic))
                continue;
            const bool given = std::any_of(layout->elements.begin(), layout->elements.end(), [&](const InputElement& e) {
                return sameSemantic(e.semantic, e.semanticIndex, input.semantic, input.index);
            });
            if (!given) {
                reportError(out, "the input layout does not match the vertex shader: " + input.semantic +
                          std::to_string(input.index) + " is not given");
                return;
            }
        }
    }
    // Vertex buffers for every slot the layout uses, long enough for the vertices and instances read.
    for (const InputElement& e : layout->elements) {
        ResourceCore* core = b.vertexCores[e.slot];
        if (!core) {
            reportError(out, "no vertex buffer is bound in slot " + std::to_string(e.slot) + ", which " + e.semantic +
                      std::to_string(e.semanticIndex) + " reads");
            return;
        }
        if (call.count == 0 || call.instances == 0)
            continue;
        long long last = lastVertex;
        if (e.perInstance)
            last = static_cast<long long>(call.startInstance) +
                   (e.stepRate ? static_cast<long long>(call.instances - 1) / e.stepRate : 0);
        if (last < 0)
            continue;
        const uint64_t end = uint64_t(b.vertexOffsets[e.slot]) + uint64_t(last) * b.vertexStrides[e.slot] + e.offset +
                             formatInfo(e.format).bytes;
        if (end > core->width) {
            reportError(out, std::string(e.perInstance ? "instance " : "vertex ") + std::to_string(last) + " of " + e.semantic +
                      std::to_string(e.semanticIndex) + " overruns the vertex buffer in slot " +
                      std::to_string(e.slot) + " (" + core->child().describe() + ", " + std::to_string(core->width) +
                      " bytes, stride " + std::to_string(b.vertexStrides[e.slot]) + ")");
            return;
        }
    }
}

// Width and height of the mip a view renders to.
bool viewSize(ID3D11View* view, UINT& width, UINT& height) {
    const ViewRange* range = viewRangeOf(view);
    if (!range)
        return false;
    width = std::max(1u, range->core->width >> range->firstMip);
    height = std::max(1u, range->core->height >> range->firstMip);
    return true;
}

void checkOutput(Findings& out, const PipelineBindings& b) {
    if (b.viewportCount == 0) {
        reportError(out, "no viewport is set");
        return;
    }
    UINT width = 0, height = 0;
    bool first = true;
    auto agree = [&](ID3D11View* view) {
        UINT w = 0, h = 0;
        if (!viewSize(view, w, h))
            return;
        if (first) {
            width = w;
            height = h;
            first = false;
        } else if (w != width || h != height) {
            reportError(out, "render targets differ in size: " + std::to_string(w) + "x" + std::to_string(h) + " and " +
                      std::to_string(width) + "x" + std::to_string(height));
        }
    };
    for (ID3D11RenderTargetView* target : b.renderTargets)
        agree(target);
    agree(b.depthStencil);
}

} // namespace

UINT64 primitiveCount(D3D11_PRIMITIVE_TOPOLOGY topology, UINT64 v) {
    switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST:
        return v;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
        return v / 2;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP:
        return v >= 2 ? v - 1 : 0;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
        return v / 3;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
        return v >= 3 ? v - 2 : 0;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST_ADJ:
        return v / 4;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ:
        return v >= 4 ? v - 3 : 0;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ:
        return v / 6;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ:
        return v >= 6 ? (v - 4) / 2 : 0;
    default:
        if (topology >= D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST &&
            topology <= D3D11_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST)
            return v / (topology - D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST + 1);
        return 0;
    }
}

UINT64 threadsPerGroup(const ShaderCore& shader) {
    // OpExecutionMode (opcode 16, 6 words) with mode LocalSize (17): entry, mode, x, y, z.
    const std::vector<uint32_t>& words = shader.program.spirv;
    for (size_t i = 5; i < words.size();) {
        const uint32_t count = words[i] >> 16, opcode = words[i] & 0xFFFFu;
        if (count == 0)
            break;
        if (opcode == 16 && count == 6 && i + 5 < words.size() && words[i + 2] == 17)
            return UINT64(words[i + 3]) * words[i + 4] * words[i + 5];
        i += count;
    }
    return 1;
}

bool validateDraw(const PipelineBindings& b, const DrawCall& call) {
    Findings out{callName(call)};
    if (call.kind == DrawCall::Kind::Dispatch) {
        for (UINT groups : call.groups)
            if (groups > D3D11_CS_DISPATCH_MAX_THREAD_GROUPS_PER_DIMENSION)
                reportError(out, std::to_string(groups) + " thread groups in one dimension (at most 65535)");
        if (!b.stages[static_cast<int>(Stage::CS)].core)
            reportError(out, "no compute shader is bound");
        if (out.failed)
            return false;
        checkSlots(out, b, Stage::CS);
        return !out.failed;
    }
    const ShaderCore* vs = b.stages[static_cast<int>(Stage::VS)].core;
    if (!vs) {
        reportError(out, "no vertex shader is bound");
        return false;
    }
    const bool hull = b.stages[static_cast<int>(Stage::HS)].shader;
    const bool domain = b.stages[static_cast<int>(Stage::DS)].shader;
    if (hull != domain)
        reportError(out, hull ? "a hull shader is bound without a domain shader" : "a domain shader is bound without a hull shader");
    long long lastVertex = -1;
    if (call.kind == DrawCall::Kind::DrawIndexed) {
        if (!checkIndices(out, b, call, lastVertex))
            return false;
    } else if (call.count) {
        lastVertex = static_cast<long long>(call.start) + call.count - 1;
    }
    checkInputAssembly(out, b, call, *vs, lastVertex);
    checkOutput(out, b);
    for (Stage stage : {Stage::VS, Stage::HS, Stage::DS, Stage::GS, Stage::PS})
        checkSlots(out, b, stage);
    return !out.failed;
}

} // namespace plat::gfx
