#include "gfx/gl/GlQuery.h"

#include "gfx/gl/GlShared.h"

#include <epoxy/gl.h>

namespace plat::gfx::gl {

GlQuery::GlQuery(std::shared_ptr<GlShared> shared, Kind kind) : shared_(std::move(shared)), kind_(kind) {}

GlQuery::~GlQuery() {
    if (name_)
        shared_->discard({GlKind::Query, name_, nullptr});
}

unsigned GlQuery::target() const {
    return kind_ == Kind::Occlusion ? GL_SAMPLES_PASSED : GL_ANY_SAMPLES_PASSED;
}

void GlQuery::begin() {
    if (!name_)
        glCreateQueries(target(), 1, &name_);
    glBeginQuery(target(), name_);
}

void GlQuery::end() {
    glEndQuery(target());
}

bool GlQuery::result(uint64_t* value) {
    if (!name_)
        return false;
    GLuint64 counted = 0;
    glGetQueryObjectui64v(name_, GL_QUERY_RESULT, &counted);
    *value = counted;
    return true;
}

} // namespace plat::gfx::gl
