// The bytecode container "BRKS": stage, flags, SPIR-V words and the reflection of the
// program. Little-endian 32-bit fields; strings are a length and their bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat::shader {

enum class Stage : uint32_t { Vertex, Pixel, Geometry, Hull, Domain, Compute };

struct Binding {
    std::string name;
    uint32_t type = 0; // D3D_SHADER_INPUT_TYPE
    uint32_t bindPoint = 0;
    uint32_t bindCount = 1;
    uint32_t flags = 0;
    uint32_t returnType = 0; // D3D_RESOURCE_RETURN_TYPE, 0 when not a typed view
    uint32_t dimension = 0;  // D3D_SRV_DIMENSION
    uint32_t samples = 0;
};

struct Variable {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct ConstantBuffer {
    std::string name;
    uint32_t size = 0; // rounded up to 16
    std::vector<Variable> variables;
};

struct Parameter {
    std::string semantic; // without its index
    uint32_t index = 0;
    uint32_t location = 0;
    uint32_t componentType = 0; // D3D_REGISTER_COMPONENT_TYPE
    uint32_t mask = 0;
};

struct Reflection {
    std::vector<Binding> bindings;
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<Parameter> inputs;
    std::vector<Parameter> outputs;
};

struct Container {
    Stage stage = Stage::Vertex;
    uint32_t flags = 0;
    std::vector<uint32_t> spirv;
    Reflection reflection;
};

inline constexpr uint32_t kContainerVersion = 1;

std::vector<uint8_t> encode(const Container& container);
// Nothing for bytes that are not a whole container of this version.
std::optional<Container> decode(const void* bytes, size_t size);

// "TEXCOORD2" → ("TEXCOORD", 2); a name without trailing digits has index 0.
void splitSemantic(const std::string& semantic, std::string* name, uint32_t* index);

} // namespace plat::shader
