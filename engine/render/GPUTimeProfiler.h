// The GPU time of a span: a begin and an end timestamp query inside a timestamp-disjoint
// query, bound to one render device. The profiler stages own one each; begin(), end() and
// collect() measure a span on the device's immediate context (main thread only).
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/HardwareQuery.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace QNL {

class RenderDevice;

class GPUTimeProfiler : public RefCountable {
public:
    // Takes a share of the device and creates the begin, end and disjoint queries, in that
    // order, through the graphics object. The time starts at 0.
    explicit GPUTimeProfiler(const boost::shared_ptr<RenderDevice>& device);
    // Drops the device share, then the disjoint, end and begin queries.
    ~GPUTimeProfiler() override;

    // Opens the disjoint query and writes the begin timestamp.
    void begin();
    // Writes the end timestamp and closes the disjoint query.
    void end();
    // Reads the last span without waiting. True when its data was there and the clock did
    // not jump: the time and both timestamps are then the span's; otherwise they stay.
    bool collect();

    // Milliseconds of the last collected span.
    float getTime() const { return time_; }
    // The timestamps of the last collected span, in ticks of frequency() per second.
    uint64_t beginTimestamp() const { return beginTimestamp_; }
    uint64_t endTimestamp() const { return endTimestamp_; }
    uint64_t frequency() const { return frequency_; }

    bool hasQueries() const { return beginQuery_ && endQuery_ && disjointQuery_; }

private:
    RefPtr<HardwareQuery> beginQuery_;
    RefPtr<HardwareQuery> endQuery_;
    RefPtr<HardwareQuery> disjointQuery_;
    boost::shared_ptr<RenderDevice> device_;
    float time_ = 0.0f;

    bool open_ = false;
    bool issued_ = false;
    uint64_t beginTimestamp_ = 0;
    uint64_t endTimestamp_ = 0;
    uint64_t frequency_ = 0;
};

} // namespace QNL
