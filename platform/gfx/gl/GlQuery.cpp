#include "gfx/gl/GlQuery.h"

#include "gfx/gl/GlShared.h"

#include <epoxy/gl.h>

namespace plat::gfx::gl {

namespace {

// D3D11_QUERY_DATA_PIPELINE_STATISTICS order.
const GLenum kStatisticTargets[GlQuery::kStatistics] = {
    GL_VERTICES_SUBMITTED_ARB,           GL_PRIMITIVES_SUBMITTED_ARB,
    GL_VERTEX_SHADER_INVOCATIONS_ARB,    GL_GEOMETRY_SHADER_INVOCATIONS,
    GL_GEOMETRY_SHADER_PRIMITIVES_EMITTED_ARB, GL_CLIPPING_INPUT_PRIMITIVES_ARB,
    GL_CLIPPING_OUTPUT_PRIMITIVES_ARB,   GL_FRAGMENT_SHADER_INVOCATIONS_ARB,
    GL_TESS_CONTROL_SHADER_PATCHES_ARB,  GL_TESS_EVALUATION_SHADER_INVOCATIONS_ARB,
    GL_COMPUTE_SHADER_INVOCATIONS_ARB,
};

std::vector<GLenum> targetsOf(GlQuery::Kind kind) {
    if (kind == GlQuery::Kind::Occlusion)
        return {GL_SAMPLES_PASSED};
    if (kind == GlQuery::Kind::Predicate)
        return {GL_ANY_SAMPLES_PASSED};
    return std::vector<GLenum>(kStatisticTargets, kStatisticTargets + GlQuery::kStatistics);
}

} // namespace

GlQuery::GlQuery(std::shared_ptr<GlShared> shared, Kind kind) : shared_(std::move(shared)), kind_(kind) {}

GlQuery::~GlQuery() {
    for (unsigned name : names_)
        shared_->discard({GlKind::Query, name, nullptr});
}

bool GlQuery::statisticsSupported() {
    if (!epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query"))
        return false;
    // Some drivers list the extension but refuse its targets in a core context.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint probe = 0;
    glGenQueries(1, &probe);
    glBeginQuery(kStatisticTargets[0], probe);
    glEndQuery(kStatisticTargets[0]);
    const bool ok = glGetError() == GL_NO_ERROR && probe != 0;
    glDeleteQueries(1, &probe);
    return ok;
}

void GlQuery::begin() {
    const std::vector<GLenum> targets = targetsOf(kind_);
    if (names_.empty()) {
        names_.resize(targets.size());
        // Named by glGenQueries: the first glBeginQuery gives each its target.
        glGenQueries(static_cast<GLsizei>(names_.size()), names_.data());
    }
    for (size_t i = 0; i < targets.size(); ++i)
        glBeginQuery(targets[i], names_[i]);
}

void GlQuery::end() {
    for (GLenum target : targetsOf(kind_))
        glEndQuery(target);
}

bool GlQuery::result(uint64_t* values) {
    if (names_.empty())
        return false;
    for (size_t i = 0; i < names_.size(); ++i) {
        GLuint64 available = 0;
        glGetQueryObjectui64v(names_[i], GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) {
            glFlush(); // so that a later ask finds it done
            return false;
        }
    }
    for (size_t i = 0; i < names_.size(); ++i) {
        GLuint64 value = 0;
        glGetQueryObjectui64v(names_[i], GL_QUERY_RESULT, &value);
        values[i] = value;
    }
    return true;
}

} // namespace plat::gfx::gl
