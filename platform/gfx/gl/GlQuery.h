// The GL query behind a D3D occlusion query (GL_SAMPLES_PASSED), predicate
// (GL_ANY_SAMPLES_PASSED; it also drives conditional rendering) or timestamp (GL_TIMESTAMP,
// in nanoseconds, taken when the GPU reaches end()).
//
// Thread: made on any thread; begin, end and result on the render thread with the
// device's context current. The GL name is queued for deletion when it goes.
#pragma once

#include <cstdint>
#include <memory>

namespace plat::gfx::gl {

class GlShared;

class GlQuery {
public:
    enum class Kind { Occlusion, Predicate, Timestamp };

    GlQuery(std::shared_ptr<GlShared> shared, Kind kind);
    ~GlQuery();
    GlQuery(const GlQuery&) = delete;
    GlQuery& operator=(const GlQuery&) = delete;

    // The GL query; 0 before the first begin().
    unsigned name() const { return name_; }
    void begin();
    void end();
    // The samples that passed (or whether any did, or the timestamp), once GL has them (it
    // waits); false when the query was never begun (or, for a timestamp, ended).
    bool result(uint64_t* value);

private:
    unsigned target() const;

    std::shared_ptr<GlShared> shared_;
    Kind kind_;
    unsigned name_ = 0;
};

} // namespace plat::gfx::gl
