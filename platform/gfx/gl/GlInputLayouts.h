// Vertex array objects for pairs of an input layout and a vertex shader: the layout's
// elements are matched to the shader's inputs by semantic and index; each element's input
// slot is the VAO binding index the context binds that slot's vertex buffer to.
//
// Thread: render thread only, with the device's context current.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plat::shader {
struct GlslStage;
}

namespace plat::gfx {
struct InputElement;
}

namespace plat::gfx::gl {

class GlInputLayouts {
public:
    GlInputLayouts() = default;
    // GL names that clear() did not delete end with the context.
    ~GlInputLayouts() = default;
    GlInputLayouts(const GlInputLayouts&) = delete;
    GlInputLayouts& operator=(const GlInputLayouts&) = delete;

    // The VAO of the elements for the shader (null elements: a VAO without attributes).
    unsigned get(const std::vector<InputElement>* elements, const shader::GlslStage* vertexShader);
    void clear();

private:
    std::map<std::pair<std::string, const shader::GlslStage*>, unsigned> arrays_;
};

} // namespace plat::gfx::gl
