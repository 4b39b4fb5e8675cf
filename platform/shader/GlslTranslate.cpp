// SPIR-V of a container → GLSL 4.50 with SPIRV-Cross, bindings remapped per stage.
#include "shader/Container.h"
#include "shader/Glsl.h"

#include <spirv-tools/libspirv.hpp>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace plat::shader {

namespace {

// Register classes in the SPIR-V: glslang shifted t, s and u registers by these.
constexpr uint32_t kTextureBase = 1000;
constexpr uint32_t kSamplerBase = 2000;
constexpr uint32_t kUavBase = 3000;

// Fixed varying locations; other semantics are placed from kFirstFreeVarying on.
constexpr uint32_t kFirstFreeVarying = 22;

struct FixedVarying {
    const char* name;
    uint32_t first;
    uint32_t count;
};
constexpr FixedVarying kFixedVaryings[] = {
    {"TEXCOORD", 0, 16}, {"COLOR", 16, 2},    {"NORMAL", 18, 1},
    {"TANGENT", 19, 1},  {"BINORMAL", 20, 1}, {"POSITION", 21, 1},
};

std::string upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Semantics outside the fixed table, placed for the life of the process.
class VaryingRegistry {
public:
    // The first of `count` consecutive locations for name index..index+count-1: where
    // some of them are placed already, the run must continue them; new ones go at the end.
    uint32_t place(const std::string& name, uint32_t index, uint32_t count) {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t first = next_;
        for (uint32_t k = 0; k < count; ++k) {
            auto placed = placed_.find({name, index + k});
            if (placed != placed_.end()) {
                if (placed->second < k)
                    return kNoVaryingLocation;
                first = placed->second - k;
                break;
            }
        }
        if (first + count > kVaryingLocations)
            return kNoVaryingLocation;
        for (uint32_t k = 0; k < count; ++k) {
            auto placed = placed_.find({name, index + k});
            if (placed != placed_.end() ? placed->second != first + k : first + k < next_)
                return kNoVaryingLocation; // the run would cross another semantic
        }
        for (uint32_t k = 0; k < count; ++k)
            placed_.emplace(std::make_pair(name, index + k), first + k);
        next_ = std::max(next_, first + count);
        return first;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, uint32_t>, uint32_t> placed_;
    uint32_t next_ = kFirstFreeVarying;
};

VaryingRegistry& varyingRegistry() {
    static VaryingRegistry registry;
    return registry;
}

uint32_t varyingRun(const std::string& semantic, uint32_t index, uint32_t count) {
    const std::string name = upper(semantic);
    for (const FixedVarying& f : kFixedVaryings)
        if (name == f.name)
            return index + count <= f.count ? f.first + index : kNoVaryingLocation;
    return varyingRegistry().place(name, index, count);
}

// GL internal formats, as glBindImageTexture takes them.
uint32_t glFormatOf(spv::ImageFormat format) {
    switch (format) {
    case spv::ImageFormatRgba32f: return 0x8814;      // GL_RGBA32F
    case spv::ImageFormatRgba16f: return 0x881A;      // GL_RGBA16F
    case spv::ImageFormatR32f: return 0x822E;         // GL_R32F
    case spv::ImageFormatRgba8: return 0x8058;        // GL_RGBA8
    case spv::ImageFormatRgba8Snorm: return 0x8F97;   // GL_RGBA8_SNORM
    case spv::ImageFormatRg32f: return 0x8230;        // GL_RG32F
    case spv::ImageFormatRg16f: return 0x822F;        // GL_RG16F
    case spv::ImageFormatR11fG11fB10f: return 0x8C3A; // GL_R11F_G11F_B10F
    case spv::ImageFormatR16f: return 0x822D;         // GL_R16F
    case spv::ImageFormatRgba16: return 0x805B;       // GL_RGBA16
    case spv::ImageFormatRgb10A2: return 0x8059;      // GL_RGB10_A2
    case spv::ImageFormatRg16: return 0x822C;         // GL_RG16
    case spv::ImageFormatRg8: return 0x822B;          // GL_RG8
    case spv::ImageFormatR16: return 0x822A;          // GL_R16
    case spv::ImageFormatR8: return 0x8229;           // GL_R8
    case spv::ImageFormatRgba16Snorm: return 0x8F9B;  // GL_RGBA16_SNORM
    case spv::ImageFormatRg16Snorm: return 0x8F99;    // GL_RG16_SNORM
    case spv::ImageFormatRg8Snorm: return 0x8F95;     // GL_RG8_SNORM
    case spv::ImageFormatR16Snorm: return 0x8F98;     // GL_R16_SNORM
    case spv::ImageFormatR8Snorm: return 0x8F94;      // GL_R8_SNORM
    case spv::ImageFormatRgba32i: return 0x8D82;      // GL_RGBA32I
    case spv::ImageFormatRgba16i: return 0x8D88;      // GL_RGBA16I
    case spv::ImageFormatRgba8i: return 0x8D8E;       // GL_RGBA8I
    case spv::ImageFormatR32i: return 0x8235;         // GL_R32I
    case spv::ImageFormatRg32i: return 0x823B;        // GL_RG32I
    case spv::ImageFormatRg16i: return 0x8239;        // GL_RG16I
    case spv::ImageFormatRg8i: return 0x8237;         // GL_RG8I
    case spv::ImageFormatR16i: return 0x8233;         // GL_R16I
    case spv::ImageFormatR8i: return 0x8231;          // GL_R8I
    case spv::ImageFormatRgba32ui: return 0x8D70;     // GL_RGBA32UI
    case spv::ImageFormatRgba16ui: return 0x8D76;     // GL_RGBA16UI
    case spv::ImageFormatRgba8ui: return 0x8D7C;      // GL_RGBA8UI
    case spv::ImageFormatR32ui: return 0x8236;        // GL_R32UI
    case spv::ImageFormatRgb10a2ui: return 0x906F;    // GL_RGB10_A2UI
    case spv::ImageFormatRg32ui: return 0x823C;       // GL_RG32UI
    case spv::ImageFormatRg16ui: return 0x823A;       // GL_RG16UI
    case spv::ImageFormatRg8ui: return 0x8238;        // GL_RG8UI
    case spv::ImageFormatR16ui: return 0x8234;        // GL_R16UI
    case spv::ImageFormatR8ui: return 0x8232;         // GL_R8UI
    default: return 0;
    }
}

// One channel of the element's scalar type, for storage images the SPIR-V gives no format.
spv::ImageFormat defaultFormat(spirv_cross::SPIRType::BaseType scalar) {
    switch (scalar) {
    case spirv_cross::SPIRType::Int: return spv::ImageFormatR32i;
    case spirv_cross::SPIRType::UInt: return spv::ImageFormatR32ui;
    default: return spv::ImageFormatR32f;
    }
}

// Gives storage images without a format the default one, in the SPIR-V words themselves
// (SPIRV-Cross then declares it, which GLSL needs for imageLoad).
void giveStorageImagesFormats(std::vector<uint32_t>& words) {
    std::map<uint32_t, spirv_cross::SPIRType::BaseType> scalars; // result id → scalar kind
    for (size_t at = 5; at < words.size();) {
        const uint32_t count = words[at] >> 16, op = words[at] & 0xFFFF;
        if (count == 0 || at + count > words.size())
            return;
        if (op == spv::OpTypeInt && count >= 4)
            scalars[words[at + 1]] = words[at + 3] ? spirv_cross::SPIRType::Int : spirv_cross::SPIRType::UInt;
        else if (op == spv::OpTypeFloat && count >= 3)
            scalars[words[at + 1]] = spirv_cross::SPIRType::Float;
        else if (op == spv::OpTypeImage && count >= 9 && words[at + 7] == 2 && words[at + 8] == spv::ImageFormatUnknown) {
            auto scalar = scalars.find(words[at + 2]);
            words[at + 8] = defaultFormat(scalar != scalars.end() ? scalar->second : spirv_cross::SPIRType::Float);
        }
        at += count;
    }
}

uint32_t stageIndex(Stage stage) {
    switch (stage) {
    case Stage::Vertex: return 0;
    case Stage::Pixel: return 1;
    case Stage::Geometry: return 2;
    case Stage::Hull: return 3;
    case Stage::Domain: return 4;
    case Stage::Compute: return 0;
    }
    return 0;
}

spv::ExecutionModel modelOf(Stage stage) {
    switch (stage) {
    case Stage::Vertex: return spv::ExecutionModelVertex;
    case Stage::Pixel: return spv::ExecutionModelFragment;
    case Stage::Geometry: return spv::ExecutionModelGeometry;
    case Stage::Hull: return spv::ExecutionModelTessellationControl;
    case Stage::Domain: return spv::ExecutionModelTessellationEvaluation;
    case Stage::Compute: return spv::ExecutionModelGLCompute;
    }
    return spv::ExecutionModelMax;
}

const char* stageName(Stage stage) {
    switch (stage) {
    case Stage::Vertex: return "vertex";
    case Stage::Pixel: return "pixel";
    case Stage::Geometry: return "geometry";
    case Stage::Hull: return "hull";
    case Stage::Domain: return "domain";
    case Stage::Compute: return "compute";
    }
    return "unknown";
}

// A translation refused for a reason worth a message.
struct Refusal {
    std::string text;
};

uint32_t elementCount(const spirv_cross::SPIRType& type, size_t skipOuter = 0) {
    uint32_t n = 1;
    for (size_t i = 0; i + skipOuter < type.array.size(); ++i)
        n *= std::max(1u, type.array[i]);
    return n;
}

class Translator {
public:
    Translator(const Container& c, std::vector<uint32_t> words)
        : container_(c), comp_(std::move(words)), stage_(stageIndex(c.stage)) {}

    GlslStage run() {
        checkEntryPoint();
        auto active = comp_.get_active_interface_variables();
        comp_.set_enabled_interface_variables(active);

        spirv_cross::CompilerGLSL::Options options;
        options.version = 450;
        options.es = false;
        options.vulkan_semantics = false;
        options.separate_shader_objects = true;
        options.vertex.support_nonzero_base_instance = false;
        options.vertex.fixup_clipspace = false;
        options.vertex.flip_vert_y = false;
        comp_.set_common_options(options);

        out_.stage = container_.stage;
        dummy_ = comp_.build_dummy_sampler_for_combined_images();
        comp_.build_combined_image_samplers();
        const spirv_cross::ShaderResources res = comp_.get_shader_resources(active);
        mapUniformBlocks(res);
        mapSampled(res);
        mapImages(res);
        mapStorage(res);
        mapStageInputs(res);
        mapStageOutputs(res);
        if (container_.stage == Stage::Compute)
            for (uint32_t i = 0; i < 3; ++i)
                out_.localSize[i] = comp_.get_execution_mode_argument(spv::ExecutionModeLocalSize, i);

        out_.source = comp_.compile();
        declareFlattenedBlocks();
        return std::move(out_);
    }

private:
    void checkEntryPoint() {
        const auto entries = comp_.get_entry_points_and_stages();
        if (entries.size() != 1)
            throw Refusal{"the SPIR-V has " + std::to_string(entries.size()) + " entry points, not one"};
        if (entries[0].execution_model != modelOf(container_.stage))
            throw Refusal{std::string("the SPIR-V entry point is not a ") + stageName(container_.stage) + " shader"};
    }

    uint32_t rawBinding(spirv_cross::ID id) const { return comp_.get_decoration(id, spv::DecorationBinding); }

    // The register of a texture (t) or sampler (s) variable, from its binding's class range.
    uint32_t registerOf(spirv_cross::ID id, uint32_t base, const char* kind) const {
        const uint32_t raw = rawBinding(id);
        if (raw < base || raw >= base + 1000)
            throw Refusal{"'" + comp_.get_name(id) + "' of the " + stageName(container_.stage) + " shader has no " +
                          kind + " register"};
        return raw - base;
    }

    std::string describe(const char* kind, uint32_t slot) const {
        return std::string(kind) + std::to_string(slot) + " of the " + stageName(container_.stage) + " shader";
    }

    // --- constant buffers ---

    // Whether the HLSL offsets of a block are also std140 (with explicit offsets).
    bool fitsStd140(const spirv_cross::SPIRType& block) const {
        uint32_t end = 0;
        for (uint32_t i = 0; i < block.member_types.size(); ++i) {
            const spirv_cross::SPIRType& m = comp_.get_type(block.member_types[i]);
            const uint32_t offset = comp_.type_struct_member_offset(block, i);
            uint32_t align = 16, size = 0;
            if (m.basetype == spirv_cross::SPIRType::Struct) {
                if (!fitsStd140(m))
                    return false;
                size = (uint32_t(comp_.get_declared_struct_size(m)) + 15u) & ~15u;
            } else if (m.columns > 1) {
                if (comp_.type_struct_member_matrix_stride(block, i) != 16)
                    return false;
                const bool rowMajor = comp_.has_member_decoration(block.self, i, spv::DecorationRowMajor);
                size = 16 * (rowMajor ? m.vecsize : m.columns);
            } else {
                size = 4 * m.vecsize;
                align = m.vecsize == 1 ? 4 : m.vecsize == 2 ? 8 : 16;
            }
            if (!m.array.empty()) {
                const uint32_t stride = comp_.type_struct_member_array_stride(block, i);
                if (stride != ((size + 15u) & ~15u))
                    return false;
                align = 16;
                size = stride * elementCount(m);
            }
            if (offset % align != 0 || offset < end)
                return false;
            end = offset + size;
        }
        return true;
    }

    // The one scalar kind of every member, or Unknown when they differ.
    spirv_cross::SPIRType::BaseType commonScalar(const spirv_cross::SPIRType& block) const {
        spirv_cross::SPIRType::BaseType common = spirv_cross::SPIRType::Unknown;
        for (uint32_t member : block.member_types) {
            const spirv_cross::SPIRType& m = comp_.get_type(member);
            const auto kind = m.basetype == spirv_cross::SPIRType::Struct ? commonScalar(m) : m.basetype;
            if (kind == spirv_cross::SPIRType::Unknown || (common != spirv_cross::SPIRType::Unknown && kind != common))
                return spirv_cross::SPIRType::Unknown;
            common = kind;
        }
        return common;
    }

    void mapUniformBlocks(const spirv_cross::ShaderResources& res) {
        for (const auto& ub : res.uniform_buffers) {
            const uint32_t slot = rawBinding(ub.id);
            if (slot >= kUniformBlocksPerStage)
                throw Refusal{"constant buffer " + describe("b", slot) + " is past b13"};
            const uint32_t binding = stage_ * kUniformBlocksPerStage + slot;
            comp_.set_decoration(ub.id, spv::DecorationBinding, binding);
            const spirv_cross::SPIRType& type = comp_.get_type(ub.base_type_id);
            const uint32_t size = (uint32_t(comp_.get_declared_struct_size(type)) + 15u) & ~15u;
            out_.uniformBlocks.push_back({slot, binding, size});
            if (fitsStd140(type))
                continue;
            const auto scalar = commonScalar(type);
            if (scalar != spirv_cross::SPIRType::Float && scalar != spirv_cross::SPIRType::Int &&
                scalar != spirv_cross::SPIRType::UInt)
                throw Refusal{"constant buffer " + describe("b", slot) +
                              " has a packing std140 cannot express and members of more than one scalar type"};
            const std::string name = "brk_cbuffer_b" + std::to_string(slot);
            comp_.set_name(ub.base_type_id, name);
            comp_.flatten_buffer_block(ub.id);
            flattened_.push_back({name, binding});
        }
        std::sort(out_.uniformBlocks.begin(), out_.uniformBlocks.end(),
                  [](const GlslUniformBlock& a, const GlslUniformBlock& b) { return a.slot < b.slot; });
    }

    // SPIRV-Cross declares a flattened block as a plain uniform array: make it a std140
    // block at the stage's binding.
    void declareFlattenedBlocks() {
        for (const auto& [name, binding] : flattened_) {
            const std::regex declaration("\\nuniform ((?:u|i)?vec4) " + name + "\\[(\\d+)\\];\\n");
            std::smatch m;
            if (!std::regex_search(out_.source, m, declaration))
                throw Refusal{"the flattened constant buffer " + name + " is missing from the GLSL"};
            const std::string block = "\nlayout(binding = " + std::to_string(binding) + ", std140) uniform " + name +
                                      "_block\n{\n    " + m[1].str() + " " + name + "[" + m[2].str() + "];\n};\n";
            out_.source.replace(size_t(m.position(0)), size_t(m.length(0)), block);
        }
    }

    // --- textures and samplers ---

    void mapSampled(const spirv_cross::ShaderResources& res) {
        struct Pair {
            uint32_t texture, sampler, count;
            spirv_cross::VariableID id;
            std::string name;
        };
        std::vector<Pair> pairs;
        std::set<uint32_t> combined;
        for (const spirv_cross::CombinedImageSampler& c : comp_.get_combined_image_samplers()) {
            const uint32_t texture = registerOf(c.image_id, kTextureBase, "t");
            const bool none = c.sampler_id == dummy_;
            const uint32_t sampler = none ? kNoSampler : registerOf(c.sampler_id, kSamplerBase, "s");
            const uint32_t count = elementCount(comp_.get_type_from_variable(c.combined_id));
            std::string name = comp_.get_name(c.image_id);
            if (!none)
                name += "_" + comp_.get_name(c.sampler_id);
            pairs.push_back({texture, sampler, count, c.combined_id, name});
            combined.insert(c.image_id);
        }
        // Texel buffers (Buffer<T>) stay samplers of their own, never combined.
        for (const auto& img : res.separate_images) {
            if (combined.count(img.id) || comp_.get_type(img.type_id).image.dim != spv::DimBuffer)
                continue;
            const uint32_t texture = registerOf(img.id, kTextureBase, "t");
            pairs.push_back({texture, kNoSampler, elementCount(comp_.get_type(img.type_id)), img.id, img.name});
        }
        std::sort(pairs.begin(), pairs.end(),
                  [](const Pair& a, const Pair& b) { return std::tie(a.texture, a.sampler) < std::tie(b.texture, b.sampler); });
        uint32_t next = 0;
        std::set<std::string> names;
        for (Pair& p : pairs) {
            if (next + p.count > kTextureUnitsPerStage)
                throw Refusal{std::string("the ") + stageName(container_.stage) + " shader uses more than " +
                              std::to_string(kTextureUnitsPerStage) + " texture-sampler pairs"};
            const uint32_t unit = stage_ * kTextureUnitsPerStage + next;
            comp_.set_decoration(p.id, spv::DecorationBinding, unit);
            std::string name = p.name.empty() ? "brk_t" + std::to_string(p.texture) : p.name;
            while (!names.insert(name).second)
                name += "_";
            comp_.set_name(p.id, name);
            for (uint32_t k = 0; k < p.count; ++k)
                out_.sampled.push_back({p.texture + k, p.sampler, unit + k});
            next += p.count;
        }
    }

    // --- UAVs and structured buffers ---

    void mapImages(const spirv_cross::ShaderResources& res) {
        for (const auto& img : res.storage_images) {
            const uint32_t raw = rawBinding(img.id);
            const uint32_t slot = raw >= kUavBase ? raw - kUavBase : raw;
            const spirv_cross::SPIRType& type = comp_.get_type(img.type_id);
            const uint32_t count = elementCount(type);
            if (raw < kUavBase || slot + count > kImageUnitsPerStage)
                throw Refusal{"typed UAV " + describe("u", slot) + " is past u7"};
            const uint32_t unit = stage_ * kImageUnitsPerStage + slot;
            comp_.set_decoration(img.id, spv::DecorationBinding, unit);
            const uint32_t format = glFormatOf(type.image.format);
            if (format == 0)
                throw Refusal{"typed UAV " + describe("u", slot) + " has an image format OpenGL lacks"};
            for (uint32_t k = 0; k < count; ++k)
                out_.images.push_back({slot + k, unit + k, format});
        }
        std::sort(out_.images.begin(), out_.images.end(),
                  [](const GlslImage& a, const GlslImage& b) { return a.slot < b.slot; });
    }

    void mapStorage(const spirv_cross::ShaderResources& res) {
        std::vector<std::pair<uint32_t, spirv_cross::ID>> views; // SRVs by t slot
        for (const auto& sb : res.storage_buffers) {
            const uint32_t raw = rawBinding(sb.id);
            if (raw >= kUavBase) {
                const uint32_t slot = raw - kUavBase;
                if (slot >= kStorageUavSlots)
                    throw Refusal{"UAV " + describe("u", slot) + " is past u7"};
                const uint32_t binding = stage_ * kStorageBindingsPerStage + slot;
                comp_.set_decoration(sb.id, spv::DecorationBinding, binding);
                out_.storage.push_back({slot, true, binding});
            } else if (raw >= kTextureBase && raw < kSamplerBase) {
                views.emplace_back(raw - kTextureBase, sb.id);
            } else {
                throw Refusal{"buffer '" + sb.name + "' of the " + stageName(container_.stage) +
                              " shader has no t or u register"};
            }
        }
        std::sort(views.begin(), views.end());
        if (views.size() > kStorageBindingsPerStage - kStorageUavSlots)
            throw Refusal{std::string("the ") + stageName(container_.stage) + " shader reads more than " +
                          std::to_string(kStorageBindingsPerStage - kStorageUavSlots) + " structured buffers"};
        for (size_t i = 0; i < views.size(); ++i) {
            const uint32_t binding = stage_ * kStorageBindingsPerStage + kStorageUavSlots + uint32_t(i);
            comp_.set_decoration(views[i].second, spv::DecorationBinding, binding);
            out_.storage.push_back({views[i].first, false, binding});
        }
        std::sort(out_.storage.begin(), out_.storage.end(),
                  [](const GlslStorage& a, const GlslStorage& b) { return a.binding < b.binding; });
    }

    // --- stage interface ---

    // Locations a variable takes; per-vertex arrays of geometry, hull and domain inputs
    // (hull outputs too) count one vertex.
    uint32_t locationsOf(const spirv_cross::Resource& v, bool perVertex) const {
        const spirv_cross::SPIRType& type = comp_.get_type(v.type_id);
        const bool patch = comp_.has_decoration(v.id, spv::DecorationPatch);
        const size_t skip = perVertex && !patch && !type.array.empty() ? 1 : 0;
        return elementCount(type, skip) * std::max(1u, type.columns);
    }

    std::string semanticOf(const spirv_cross::Resource& v) const {
        std::string semantic = comp_.get_decoration_string(v.id, spv::DecorationHlslSemanticGOOGLE);
        if (semantic.empty())
            throw Refusal{"stage variable '" + v.name + "' of the " + stageName(container_.stage) +
                          " shader has no semantic"};
        return semantic;
    }

    struct Semantic {
        const spirv_cross::Resource* variable;
        std::string name; // as written, without the index
        uint32_t index;
        uint32_t count; // locations taken
    };

    // The semantics of a stage interface. glslang splits an array (float4 t[2] : TEXCOORD4)
    // into variables that all carry the first semantic; D3D numbers the elements on
    // (TEXCOORD4, TEXCOORD5), in the order glslang placed them.
    std::vector<Semantic> semanticsOf(const spirv_cross::SmallVector<spirv_cross::Resource>& list, bool perVertex) {
        std::vector<Semantic> out;
        for (const auto& v : list) {
            Semantic s{&v, {}, 0, locationsOf(v, perVertex)};
            splitSemantic(semanticOf(v), &s.name, &s.index);
            out.push_back(s);
        }
        std::map<std::pair<std::string, uint32_t>, std::vector<Semantic*>> same;
        for (Semantic& s : out)
            same[{upper(s.name), s.index}].push_back(&s);
        for (auto& [key, group] : same) {
            if (group.size() < 2)
                continue;
            std::sort(group.begin(), group.end(), [&](const Semantic* a, const Semantic* b) {
                return comp_.get_decoration(a->variable->id, spv::DecorationLocation) <
                       comp_.get_decoration(b->variable->id, spv::DecorationLocation);
            });
            uint32_t next = key.second;
            for (Semantic* s : group) {
                s->index = next;
                next += s->count;
            }
        }
        return out;
    }

    void placeVaryings(const spirv_cross::SmallVector<spirv_cross::Resource>& list, bool perVertex) {
        for (const Semantic& s : semanticsOf(list, perVertex)) {
            const uint32_t location = varyingRun(s.name, s.index, s.count);
            if (location == kNoVaryingLocation)
                throw Refusal{"no varying location is left for " + s.name + std::to_string(s.index) + " of the " +
                              stageName(container_.stage) + " shader"};
            comp_.set_decoration(s.variable->id, spv::DecorationLocation, location);
        }
    }

    void mapStageInputs(const spirv_cross::ShaderResources& res) {
        const Stage s = container_.stage;
        if (s == Stage::Compute)
            return;
        if (s != Stage::Vertex) {
            placeVaryings(res.stage_inputs, s == Stage::Geometry || s == Stage::Hull || s == Stage::Domain);
            return;
        }
        for (const Semantic& v : semanticsOf(res.stage_inputs, false)) {
            const uint32_t location = comp_.get_decoration(v.variable->id, spv::DecorationLocation);
            for (uint32_t k = 0; k < v.count; ++k)
                out_.inputs.push_back({v.name, v.index + k, location + k});
        }
        std::sort(out_.inputs.begin(), out_.inputs.end(),
                  [](const GlslInput& a, const GlslInput& b) { return a.location < b.location; });
    }

    void mapStageOutputs(const spirv_cross::ShaderResources& res) {
        const Stage s = container_.stage;
        if (s != Stage::Pixel) {
            placeVaryings(res.stage_outputs, s == Stage::Hull);
            return;
        }
        for (const Semantic& v : semanticsOf(res.stage_outputs, false)) {
            if (upper(v.name) != "SV_TARGET")
                throw Refusal{"pixel shader output " + v.name + " is not a render target"};
            comp_.set_decoration(v.variable->id, spv::DecorationLocation, v.index);
        }
    }

    const Container& container_;
    spirv_cross::CompilerGLSL comp_;
    uint32_t stage_;
    spirv_cross::VariableID dummy_{0};
    GlslStage out_{};
    std::vector<std::pair<std::string, uint32_t>> flattened_; // name, binding
};

// SPIRV-Cross trusts its input; the validator stops damaged words before they reach it.
bool validSpirv(const std::vector<uint32_t>& words, std::string* why) {
    spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_0);
    std::string first;
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        if (first.empty() && message)
            first = message;
    });
    if (tools.Validate(words))
        return true;
    *why = first.empty() ? "invalid SPIR-V" : "invalid SPIR-V: " + first;
    return false;
}

} // namespace

uint32_t varyingLocation(const std::string& semantic, uint32_t index) {
    return varyingRun(semantic, index, 1);
}

std::optional<GlslStage> translateToGlsl(const Container& container, std::string* error) {
    auto fail = [&](const std::string& text) -> std::optional<GlslStage> {
        if (error)
            *error = "GLSL translation: " + text;
        return std::nullopt;
    };
    if (modelOf(container.stage) == spv::ExecutionModelMax)
        return fail("unknown stage " + std::to_string(uint32_t(container.stage)));
    std::vector<uint32_t> words = container.spirv;
    std::string why;
    if (words.size() < 5 || words[0] != spv::MagicNumber)
        return fail("the container holds no SPIR-V");
    if (!validSpirv(words, &why))
        return fail(why);
    giveStorageImagesFormats(words);
    try {
        return Translator(container, std::move(words)).run();
    } catch (const Refusal& r) {
        return fail(r.text);
    } catch (const spirv_cross::CompilerError& e) {
        return fail(std::string("SPIRV-Cross: ") + e.what());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

} // namespace plat::shader
