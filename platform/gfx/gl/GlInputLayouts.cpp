#include "gfx/gl/GlInputLayouts.h"

#include "gfx/Objects.h"
#include "gfx/gl/GlFormat.h"
#include "shader/Glsl.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>

namespace plat::gfx::gl {

namespace {

bool sameSemantic(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

unsigned GlInputLayouts::get(const InputLayout* layout, const shader::GlslStage* vertexShader) {
    static const std::string none;
    const std::string& key = layout ? layout->key : none;
    std::map<std::string, unsigned>& forShader = arrays_[vertexShader];
    auto found = forShader.find(key);
    if (found != forShader.end())
        return found->second;
    const std::vector<InputElement>* elements = layout ? &layout->elements : nullptr;
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    if (elements && vertexShader) {
        for (const shader::GlslInput& input : vertexShader->inputs) {
            auto e = std::find_if(elements->begin(), elements->end(), [&](const InputElement& el) {
                return el.semanticIndex == input.index && sameSemantic(el.semantic, input.semantic);
            });
            if (e == elements->end())
                continue;
            const GlVertexFormat f = vertexFormat(e->format);
            if (!f.size)
                continue;
            glEnableVertexArrayAttrib(vao, input.location);
            if (f.integer)
                glVertexArrayAttribIFormat(vao, input.location, f.size, f.type, e->offset);
            else
                glVertexArrayAttribFormat(vao, input.location, f.size, f.type, f.normalized, e->offset);
            glVertexArrayAttribBinding(vao, input.location, e->slot);
            glVertexArrayBindingDivisor(vao, e->slot, e->perInstance ? std::max(1u, e->stepRate) : 0);
        }
    }
    forShader.emplace(key, vao);
    return vao;
}

void GlInputLayouts::clear() {
    for (auto& forShader : arrays_)
        for (auto& entry : forShader.second)
            glDeleteVertexArrays(1, &entry.second);
    arrays_.clear();
}

} // namespace plat::gfx::gl
