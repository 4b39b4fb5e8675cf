// Vertex array objects for pairs of an input layout and a vertex shader: the layout's
// elements are matched to the shader's inputs by semantic and index; each element's input
// slot is the VAO binding index the context binds that slot's vertex buffer to.
//
// Thread: render thread only, with the device's context current.
#pragma once

#include <map>
#include <string>

namespace plat::shader {
struct GlslStage;
}

namespace plat::gfx {
class InputLayout;
}

namespace plat::gfx::gl {

class GlInputLayouts {
public:
    GlInputLayouts() = default;
    // GL names that clear() did not delete end with the context.
    ~GlInputLayouts() = default;
    GlInputLayouts(const GlInputLayouts&) = delete;
    GlInputLayouts& operator=(const GlInputLayouts&) = delete;

    // The VAO of the layout's elements for the shader (no layout: a VAO without attributes).
    unsigned get(const InputLayout* layout, const shader::GlslStage* vertexShader);
    void clear();

private:
    // Per vertex shader, by the layout's key.
    std::map<const shader::GlslStage*, std::map<std::string, unsigned>> arrays_;
};

} // namespace plat::gfx::gl
