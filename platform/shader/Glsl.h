// SPIR-V of the bytecode container turned into GLSL 4.50 for the OpenGL back end, with the
// tables that say where each Direct3D register lands in OpenGL.
//
// D3D registers are per stage; OpenGL bindings are global per type. Each stage therefore
// owns a fixed range of every binding space. Stage index: vertex 0, pixel 1, geometry 2,
// hull 3, domain 4; compute 0 (it never shares a pipeline with another stage).
//   constant buffer b<n>        UBO binding     stage × 14 + n                 (n < 14)
//   (texture, sampler) pair     texture unit    stage × 32 + pair index        (≤ 32 units a stage)
//       pairs in the order (texture slot, sampler slot); an array of n textures takes n units;
//       a texture only loaded from, and a texel buffer (Buffer<T>), pairs with kNoSampler
//   typed UAV u<n>              image unit      stage × 8 + n                  (n < 8)
//   structured or raw UAV u<n>  SSBO binding    stage × 16 + n                 (n < 8)
//   structured or raw SRV t<n>  SSBO binding    stage × 16 + 8 + index         (≤ 8 a stage)
//       index in the order of t slots
// Varyings between stages are placed by semantic (varyingLocation); vertex inputs keep the
// locations the container's reflection reports; pixel outputs SV_Target<n> sit at location n.
// An array or matrix with semantic X<n> takes X<n>, X<n+1>, ... (one per location).
// gl_Position is written as HLSL gives it: the device sets glClipControl(GL_UPPER_LEFT,
// GL_ZERO_TO_ONE), so nothing is flipped or remapped here.
//
// Typed UAV formats: the one the HLSL element type gives (RWTexture2D<float> → GL_R32F,
// float2 → GL_RG32F, float4 → GL_RGBA32F, uint → GL_R32UI, int4 → GL_RGBA32I, ...). Where
// the SPIR-V names no format, the element's scalar type decides with one channel: float →
// GL_R32F, int → GL_R32I, uint → GL_R32UI.
//
// Constant buffers whose HLSL packing std140 cannot express (a float3 right after a float)
// become a std140 block holding one array of vec4 (ivec4, uvec4) that the code indexes; such a
// buffer must hold members of one scalar kind, or translation fails with a message.
//
// translateToGlsl and the cache are thread-safe and need no GL context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat::shader {

// Declared in shader/Container.h.
enum class Stage : uint32_t;
struct Container;

inline constexpr uint32_t kNoSampler = ~0u;

// Per-stage sizes of the binding ranges above.
inline constexpr uint32_t kUniformBlocksPerStage = 14;
inline constexpr uint32_t kTextureUnitsPerStage = 32;
inline constexpr uint32_t kImageUnitsPerStage = 8;
inline constexpr uint32_t kStorageBindingsPerStage = 16;
inline constexpr uint32_t kStorageUavSlots = 8;

// cbuffer register b<slot> → GL UBO binding; size in bytes, a multiple of 16.
struct GlslUniformBlock {
    uint32_t slot;
    uint32_t binding;
    uint32_t size;
};
// Combined (t<textureSlot>, s<samplerSlot>) pair → texture unit; samplerSlot is kNoSampler
// where the texture is only loaded from (Load, operator[]).
struct GlslSampled {
    uint32_t textureSlot;
    uint32_t samplerSlot;
    uint32_t unit;
};
// Typed UAV u<slot> → image unit, with the GL internal format the shader declares (GL_R32F...).
struct GlslImage {
    uint32_t slot;
    uint32_t unit;
    uint32_t glFormat;
};
// Structured or raw buffer: SRV t<slot> (uav = false) or UAV u<slot> → SSBO binding.
struct GlslStorage {
    uint32_t slot;
    bool uav;
    uint32_t binding;
};
// Vertex input: semantic name without its index, the index, the GL attribute location.
struct GlslInput {
    std::string semantic;
    uint32_t index;
    uint32_t location;
};

struct GlslStage {
    Stage stage{};
    std::string source; // GLSL 4.50, for a separable program
    std::vector<GlslUniformBlock> uniformBlocks; // by slot
    std::vector<GlslSampled> sampled;            // by unit
    std::vector<GlslImage> images;               // by slot
    std::vector<GlslStorage> storage;            // by binding
    std::vector<GlslInput> inputs;               // by location
    uint32_t localSize[3] = {1, 1, 1};           // compute
};

// Turns a decoded container into GLSL; nullopt and *error (when given) set when it cannot.
std::optional<GlslStage> translateToGlsl(const Container& container, std::string* error);

// Thread-safe cache in front of translateToGlsl, keyed by a hash of the container bytes; a
// hit compares the whole bytes. Failures are not kept. Entries live until clear() and
// beyond it while callers hold them.
class GlslCache {
public:
    GlslCache();
    ~GlslCache();
    GlslCache(const GlslCache&) = delete;
    GlslCache& operator=(const GlslCache&) = delete;

    // The translation of the container in bytes, or null with *error (when given) set.
    std::shared_ptr<const GlslStage> get(const void* bytes, size_t size, std::string* error);
    size_t size() const;
    void clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The project-wide location of a varying between stages (D3D matches varyings by semantic,
// GLSL by location). Fixed: TEXCOORD0-15 → 0-15, COLOR0-1 → 16-17, NORMAL0 → 18,
// TANGENT0 → 19, BINORMAL0 → 20, POSITION0 → 21. Any other semantic (names ignore case)
// takes the next free location from 22 on, for the rest of the process, so every stage
// translated in it agrees. kNoVaryingLocation once kVaryingLocations are taken.
inline constexpr uint32_t kVaryingLocations = 32;
inline constexpr uint32_t kNoVaryingLocation = ~0u;
uint32_t varyingLocation(const std::string& semantic, uint32_t index);

} // namespace plat::shader
