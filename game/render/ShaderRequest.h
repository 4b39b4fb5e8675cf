// One shader as its stage's factory is asked for it: the source text, the name, the entry and
// the profile. A part that compiles its shaders ahead starts the very requests that its
// factory calls make, so the compile started ahead is the one the factory takes.
#pragma once

#include <engine/core/RefPtr.h>

#include <string>

namespace QNL {

class ComputeShader;
class GeometryShader;
class PixelShader;
class ShadersAhead;
class VertexShader;

struct ShaderRequest {
    std::string source;
    std::string name;
    std::string entry;
    std::string profile;

    // Posts the compile to the workers (ShadersAhead::start).
    void startAhead(ShadersAhead& ahead) const;
    // The stage's factory of Graphics; empty as the factory gives it.
    RefPtr<PixelShader> makePixelShader() const;
    RefPtr<VertexShader> makeVertexShader() const;
    RefPtr<GeometryShader> makeGeometryShader() const;
    RefPtr<ComputeShader> makeComputeShader() const;
};

} // namespace QNL
