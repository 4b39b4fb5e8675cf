#include "gfx/gl/GlTexelCopier.h"

#include "gfx/gl/GlExecutor.h"
#include "gfx/gl/GlTextureViews.h"

#include <epoxy/gl.h>

namespace plat::gfx::gl {

namespace {

// One triangle over the viewport; each fragment takes the source texel at its window
// position plus the offset.
const char* const kVertexSource = R"(#version 450 core
void main() {
    gl_Position = vec4(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0, 0.0, 1.0);
}
)";

const char* const kFragmentSource = R"(#version 450 core
layout(binding = 0) uniform usampler2D source;
uniform ivec2 offset;
layout(location = 0) out uvec4 texel;
void main() {
    texel = texelFetch(source, ivec2(gl_FragCoord.xy) + offset, 0);
}
)";

GLuint compiled(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool flat(unsigned target) {
    return target == GL_TEXTURE_2D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP;
}

} // namespace

unsigned GlTexelCopier::copyFormat(unsigned internal) {
    switch (internal) {
    case GL_RGBA32F:
    case GL_RGBA32UI:
    case GL_RGBA32I: return GL_RGBA32UI;
    case GL_RGBA16F:
    case GL_RG32F:
    case GL_RGBA16UI:
    case GL_RGBA16I:
    case GL_RG32UI:
    case GL_RG32I:
    case GL_RGBA16:
    case GL_RGBA16_SNORM: return GL_RG32UI;
    case GL_RG16F:
    case GL_R11F_G11F_B10F:
    case GL_R32F:
    case GL_RGB10_A2UI:
    case GL_RGBA8UI:
    case GL_RG16UI:
    case GL_R32UI:
    case GL_RGBA8I:
    case GL_RG16I:
    case GL_R32I:
    case GL_RGB10_A2:
    case GL_RGBA8:
    case GL_RG16:
    case GL_RGBA8_SNORM:
    case GL_RG16_SNORM:
    case GL_SRGB8_ALPHA8:
    case GL_RGB9_E5: return GL_R32UI;
    case GL_R16F:
    case GL_RG8UI:
    case GL_R16UI:
    case GL_RG8I:
    case GL_R16I:
    case GL_RG8:
    case GL_R16:
    case GL_RG8_SNORM:
    case GL_R16_SNORM: return GL_R16UI;
    case GL_R8UI:
    case GL_R8I:
    case GL_R8:
    case GL_R8_SNORM: return GL_R8UI;
    default: return 0;
    }
}

bool GlTexelCopier::make() {
    if (program_ || failed_)
        return program_ != 0;
    const GLuint vertex = compiled(GL_VERTEX_SHADER, kVertexSource);
    const GLuint fragment = compiled(GL_FRAGMENT_SHADER, kFragmentSource);
    GLint linked = GL_FALSE;
    if (vertex && fragment) {
        program_ = glCreateProgram();
        glAttachShader(program_, vertex);
        glAttachShader(program_, fragment);
        glLinkProgram(program_);
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!linked) {
        glDeleteProgram(program_);
        program_ = 0;
        failed_ = true; // the copies go through glCopyImageSubData
        return false;
    }
    offsetLocation_ = glGetUniformLocation(program_, "offset");
    glCreateVertexArrays(1, &vertexArray_);
    glCreateFramebuffers(1, &framebuffer_);
    return true;
}

bool GlTexelCopier::copy(const Side& from, const Side& to, int width, int height, GlTextureViews& views,
                         GlExecutor& executor) {
    const unsigned format = copyFormat(from.internal);
    if (format == 0 || format != copyFormat(to.internal) || !flat(from.target) || !flat(to.target) || width <= 0 ||
        height <= 0 || !make())
        return false;
    GlViewKey source;
    source.texture = from.texture;
    source.target = GL_TEXTURE_2D;
    source.internal = format;
    source.minLevel = static_cast<unsigned>(from.level);
    source.minLayer = static_cast<unsigned>(from.layer);
    GlViewKey target = source;
    target.texture = to.texture;
    target.minLevel = static_cast<unsigned>(to.level);
    target.minLayer = static_cast<unsigned>(to.layer);
    const unsigned sourceView = views.get(source), targetView = views.get(target);

    glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, targetView, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_RASTERIZER_DISCARD);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_SAMPLE_MASK);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisablei(GL_BLEND, 0);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewportIndexedf(0, float(to.x), float(to.y), float(width), float(height));
    glUseProgram(program_);
    glProgramUniform2i(program_, offsetLocation_, from.x - to.x, from.y - to.y);
    glBindTextureUnit(0, sourceView);
    glBindSampler(0, 0);
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Nothing keeps a view that its texture's deletion takes away.
    glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
    glBindTextureUnit(0, 0);
    glUseProgram(0);
    executor.forgetAppliedState();
    return true;
}

void GlTexelCopier::clear() {
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteFramebuffers(1, &framebuffer_);
    program_ = vertexArray_ = framebuffer_ = 0;
    offsetLocation_ = -1;
    failed_ = false;
}

} // namespace plat::gfx::gl
