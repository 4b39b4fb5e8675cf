// One GPU profiling stage of the frame: the frame brackets a render pass with begin() and
// end() and calls resetFrame() once per frame, then reads the stage's time and pipeline
// statistics. A stage owns a pipeline-statistics query and a GPUTimeProfiler, made by
// init() for its render device, and keeps the records of the last 256 frames.
//
// The stage issues none of its queries: its time and statistics stay at the zero values
// that resetFrame() writes and the history keeps the zero records it was made with. What
// it provides is the bracketing with its device check and the per-frame reset; a span's
// GPU time is measured through the stage's time profiler (GPUTimeProfiler::begin/end).
//
// For measurements (benchmarks) the process-wide timing switch, off by default, makes the
// stages drive their time profilers: begin() and end() also begin and end the profiler,
// and resetFrame() collects the span into this frame's time and stores the frame's record
// as history record 0 after moving the history on. A span whose data is not there yet at
// the reset (a device latency above one present) leaves that frame's time at 0. The spans'
// processor time of the calling thread, their wall time and the device's draw calls in them
// are added up in the record as well.
//
// Main thread only; no lock.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/GPUTimeProfiler.h"
#include "engine/render/HardwareQuery.h"

#include <plat/d3d11.h>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QNL {

class RenderDevice;

struct ProfilerFrameRecord {
    float time = 0.0f;
    // With timing on: the calling thread's processor time and the wall time inside the
    // frame's spans (milliseconds), the submission's share of the stage and its waits, and
    // the device's draw calls in them.
    float submitTime = 0.0f;
    float wallTime = 0.0f;
    int32_t draws = 0;
    D3D11_QUERY_DATA_PIPELINE_STATISTICS statistics{};
};

class ProfilerStatistics {
public:
    static constexpr size_t historySize = 256;

    // No device, no queries, both flags clear, an empty history.
    ProfilerStatistics();
    // Frees the history, releases the time profiler and the statistics query.
    ~ProfilerStatistics();
    ProfilerStatistics(const ProfilerStatistics&) = delete;
    ProfilerStatistics& operator=(const ProfilerStatistics&) = delete;

    // Makes the statistics query and a time profiler for the device (replacing earlier
    // ones), clears both flags, sizes the history to exactly 256 records (new ones zero)
    // and binds the stage to the device.
    void init(const boost::shared_ptr<RenderDevice>& device);

    // Each of the three first checks that the device is the stage's own (the same object);
    // any other logs "Incorrect device!" and stops the program.
    // Opens the stage; a second begin while open changes nothing.
    void begin(const boost::shared_ptr<RenderDevice>& device);
    // Closes an open stage and marks it measured; returns whether it was open.
    bool end(const boost::shared_ptr<RenderDevice>& device);
    // Zeroes this frame's record, clears the measured flag and moves the history one record
    // towards its end (record 0 keeps its content, the last one is overwritten). With timing
    // on, the span is collected first and record 0 takes the frame's record.
    void resetFrame(const boost::shared_ptr<RenderDevice>& device);

    // The timing switch of all stages (off by default); main thread, between frames.
    static void setTimingEnabled(bool enabled);
    static bool timingEnabled();

    // This frame's pipeline statistics.
    const D3D11_QUERY_DATA_PIPELINE_STATISTICS* getResults() const { return &current_.statistics; }
    // This frame's time.
    float getTime() const { return current_.time; }

    bool isOpen() const { return open_; }
    // Measured this frame: a begin/end pair closed since the last reset.
    bool completed() const { return measured_; }
    const std::vector<ProfilerFrameRecord>& history() const { return history_; }
    const boost::shared_ptr<RenderDevice>& device() const { return device_; }
    const RefPtr<HardwareQuery>& statisticsQuery() const { return statisticsQuery_; }
    const RefPtr<GPUTimeProfiler>& timeProfiler() const { return timeProfiler_; }
    bool hasQueries() const { return statisticsQuery_ && timeProfiler_ && timeProfiler_->hasQueries(); }

    // Stages alive in the process.
    static int liveCount();

private:
    void checkDevice(const boost::shared_ptr<RenderDevice>& device) const;

    RefPtr<HardwareQuery> statisticsQuery_;
    RefPtr<GPUTimeProfiler> timeProfiler_;
    bool open_ = false;
    bool measured_ = false;
    // The open span started the time profiler (timing was on at its begin).
    bool timedSpan_ = false;
    // Where the timed span began: the calling thread's processor clock and the wall clock (ms).
    double spanCpuStart_ = 0.0;
    double spanWallStart_ = 0.0;
    int32_t spanDrawStart_ = 0;
    ProfilerFrameRecord current_;
    std::vector<ProfilerFrameRecord> history_;
    boost::shared_ptr<RenderDevice> device_;
};

} // namespace QNL
