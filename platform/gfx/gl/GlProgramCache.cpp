#include "gfx/gl/GlProgramCache.h"

#include "shader/Container.h"
#include "shader/Glsl.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace plat::gfx::gl {

namespace {

GLenum shaderType(shader::Stage stage) {
    switch (stage) {
    case shader::Stage::Vertex: return GL_VERTEX_SHADER;
    case shader::Stage::Pixel: return GL_FRAGMENT_SHADER;
    case shader::Stage::Geometry: return GL_GEOMETRY_SHADER;
    case shader::Stage::Hull: return GL_TESS_CONTROL_SHADER;
    case shader::Stage::Domain: return GL_TESS_EVALUATION_SHADER;
    case shader::Stage::Compute: return GL_COMPUTE_SHADER;
    }
    return GL_VERTEX_SHADER;
}

const GLbitfield kStageBits[5] = {GL_VERTEX_SHADER_BIT, GL_FRAGMENT_SHADER_BIT, GL_GEOMETRY_SHADER_BIT,
                                  GL_TESS_CONTROL_SHADER_BIT, GL_TESS_EVALUATION_SHADER_BIT};

// The locations of a linked fragment program's colour outputs, one bit each (arrays take
// one location per element).
unsigned colourOutputs(GLuint program) {
    GLint outputs = 0;
    glGetProgramInterfaceiv(program, GL_PROGRAM_OUTPUT, GL_ACTIVE_RESOURCES, &outputs);
    unsigned targets = 0;
    for (GLint i = 0; i < outputs; ++i) {
        const GLenum properties[] = {GL_LOCATION, GL_ARRAY_SIZE};
        GLint values[2] = {-1, 1};
        glGetProgramResourceiv(program, GL_PROGRAM_OUTPUT, static_cast<GLuint>(i), 2, properties, 2, nullptr,
                               values);
        for (GLint element = 0; values[0] >= 0 && element < std::max(values[1], 1); ++element)
            if (values[0] + element < 32)
                targets |= 1u << (values[0] + element);
    }
    return targets;
}

} // namespace


unsigned GlProgramCache::program(const std::shared_ptr<const shader::GlslStage>& stage, std::string* error,
                                 unsigned* targets) {
    auto found = programs_.find(stage.get());
    if (found == programs_.end()) {
        Program made;
        made.stage = stage;
        const char* source = stage->source.c_str();
        GLuint name = glCreateShaderProgramv(shaderType(stage->stage), 1, &source);
        GLint linked = GL_FALSE;
        if (name)
            glGetProgramiv(name, GL_LINK_STATUS, &linked);
        if (linked) {
            made.name = name;
            if (stage->stage == shader::Stage::Pixel)
                made.targets = colourOutputs(name);
        } else {
            GLint length = 0;
            if (name)
                glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
            std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
            if (length > 0)
                glGetProgramInfoLog(name, length, nullptr, log.data());
            made.error = "GLSL program does not link: " + log.substr(0, log.find('\0'));
            if (name)
                glDeleteProgram(name);
        }
        found = programs_.emplace(stage.get(), std::move(made)).first;
    }
    if (!found->second.name && error)
        *error = found->second.error;
    if (targets)
        *targets = found->second.targets;
    return found->second.name;
}

unsigned GlProgramCache::pipeline(const Stages& programs) {
    auto found = pipelines_.find(programs);
    if (found != pipelines_.end())
        return found->second;
    GLuint name = 0;
    glCreateProgramPipelines(1, &name);
    for (size_t stage = 0; stage < programs.size(); ++stage)
        if (programs[stage])
            glUseProgramStages(name, kStageBits[stage], programs[stage]);
    pipelines_.emplace(programs, name);
    return name;
}

unsigned GlProgramCache::computePipeline(unsigned program) {
    auto found = computePipelines_.find(program);
    if (found != computePipelines_.end())
        return found->second;
    GLuint name = 0;
    glCreateProgramPipelines(1, &name);
    glUseProgramStages(name, GL_COMPUTE_SHADER_BIT, program);
    computePipelines_.emplace(program, name);
    return name;
}

void GlProgramCache::clear() {
    for (auto& entry : pipelines_)
        glDeleteProgramPipelines(1, &entry.second);
    for (auto& entry : computePipelines_)
        glDeleteProgramPipelines(1, &entry.second);
    for (auto& entry : programs_)
        if (entry.second.name)
            glDeleteProgram(entry.second.name);
    pipelines_.clear();
    computePipelines_.clear();
    programs_.clear();
}

} // namespace plat::gfx::gl
