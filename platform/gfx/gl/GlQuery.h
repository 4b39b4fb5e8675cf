// The GL queries behind a D3D occlusion, predicate or pipeline-statistics query: one GL query, or one
// per statistic (GL_ARB_pipeline_statistics_query) in D3D's order of the counters.
//
// Thread: made on any thread; begin, end and result on the render thread with the
// device's context current. The GL names are queued for deletion when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::gfx::gl {

class GlShared;

class GlQuery {
public:
    enum class Kind { Occlusion, Predicate, PipelineStatistics };
    static constexpr int kStatistics = 11;
    // Whether the current context counts pipeline statistics (GL_ARB_pipeline_statistics_query).
    static bool statisticsSupported();

    GlQuery(std::shared_ptr<GlShared> shared, Kind kind);
    ~GlQuery();
    GlQuery(const GlQuery&) = delete;
    GlQuery& operator=(const GlQuery&) = delete;

    // The first GL query (the one predication tests); 0 before the first begin().
    unsigned name() const { return names_.empty() ? 0 : names_[0]; }
    void begin();
    void end();
    // True with the values once GL has them: one for occlusion and predicates, kStatistics otherwise.
    bool result(uint64_t* values);

private:
    std::shared_ptr<GlShared> shared_;
    Kind kind_;
    std::vector<unsigned> names_;
};

} // namespace plat::gfx::gl
