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
    switch (kind_) {
    case Kind::Occlusion: return GL_SAMPLES_PASSED;
    case Kind::Predicate: return GL_ANY_SAMPLES_PASSED;
    case Kind::Timestamp: return GL_TIMESTAMP;
    }
    return GL_SAMPLES_PASSED;
}

void GlQuery::begin() {
    if (!name_)
        glCreateQueries(target(), 1, &name_);
    glBeginQuery(target(), name_);
}

void GlQuery::end() {
    if (kind_ != Kind::Timestamp) {
        glEndQuery(target());
        return;
    }
    if (!name_)
        glCreateQueries(GL_TIMESTAMP, 1, &name_);
    glQueryCounter(name_, GL_TIMESTAMP);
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
