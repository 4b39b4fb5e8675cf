// One GPU profiler stage: pipeline statistics and GPU time of a bracketed span per frame,
// with a history of per-frame records. (The least that the shell needs: binding to a
// device, the queries, begin/end/resetFrame with the device check, and the history.)
#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/render/GPUTimeProfiler.h"
#include "engine/render/HardwareQuery.h"
#include "engine/core/RefPtr.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class RenderDevice;

// The pipeline counters of one frame.
struct PipelineStats {
    uint64_t inputVertices = 0;
    uint64_t inputPrimitives = 0;
    uint64_t vsInvocations = 0;
    uint64_t gsInvocations = 0;
    uint64_t gsPrimitives = 0;
    uint64_t cInvocations = 0;
    uint64_t cPrimitives = 0;
    uint64_t psInvocations = 0;
    uint64_t hsInvocations = 0;
    uint64_t dsInvocations = 0;
    uint64_t csInvocations = 0;
};

struct ProfilerFrameRecord {
    float timeMs = 0.0f;
    PipelineStats stats;
};

class ProfilerStatistics {
public:
    static constexpr size_t historySize = 256;

    // Bound to no device, no queries, empty history, time zero.
    ProfilerStatistics();
    ~ProfilerStatistics();
    ProfilerStatistics(const ProfilerStatistics&) = delete;
    ProfilerStatistics& operator=(const ProfilerStatistics&) = delete;

    // Binds to the device and creates the queries; the history gets 256 records.
    void init(const boost::shared_ptr<RenderDevice>& device);

    // With another device than the bound one: "Incorrect device!" and stop.
    void begin(const boost::shared_ptr<RenderDevice>& device);
    void end(const boost::shared_ptr<RenderDevice>& device);
    // Starts a new frame: time and statistics to zero, the completed flag cleared, the
    // history one record on.
    void resetFrame(const boost::shared_ptr<RenderDevice>& device);

    float timeMs() const { return timeMs_; }
    const PipelineStats& stats() const { return stats_; }
    bool completed() const { return completed_; }
    const std::deque<ProfilerFrameRecord>& history() const { return history_; }
    bool hasQueries() const { return query_ && timer_ && timer_->hasQueries(); }
    const boost::shared_ptr<RenderDevice>& device() const { return device_; }

    static int liveCount();

private:
    void checkDevice(const boost::shared_ptr<RenderDevice>& device) const;

    // Members go in reverse order: the device first, then the sections, the timer and the
    // query.
    RefPtr<HardwareQuery> query_;
    std::unique_ptr<GPUTimeProfiler> timer_;
    std::vector<std::string> sections_;
    boost::shared_ptr<RenderDevice> device_;

    std::deque<ProfilerFrameRecord> history_;
    float timeMs_ = 0.0f;
    PipelineStats stats_;
    bool begun_ = false;
    bool completed_ = false;
};

} // namespace QNL
