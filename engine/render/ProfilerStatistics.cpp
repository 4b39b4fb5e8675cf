#include "engine/render/ProfilerStatistics.h"

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include <time.h>

namespace QNL {

namespace {
std::atomic<int> liveStages{0};
std::atomic<bool> timing{false};

double clockMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}
} // namespace

ProfilerStatistics::ProfilerStatistics() {
    ++liveStages;
}

ProfilerStatistics::~ProfilerStatistics() {
    history_.clear();
    history_.shrink_to_fit();
    timeProfiler_.reset();
    statisticsQuery_.reset();
    --liveStages;
}

int ProfilerStatistics::liveCount() {
    return liveStages.load();
}

void ProfilerStatistics::setTimingEnabled(bool enabled) {
    timing.store(enabled);
}

bool ProfilerStatistics::timingEnabled() {
    return timing.load();
}

void ProfilerStatistics::init(const boost::shared_ptr<RenderDevice>& device) {
    statisticsQuery_ = Graphics::getInstance()->CreateQuery(D3D11_QUERY_PIPELINE_STATISTICS);
    timeProfiler_ = RefPtr<GPUTimeProfiler>(new GPUTimeProfiler(device));
    open_ = false;
    measured_ = false;
    history_.resize(historySize);
    device_ = device;
}

void ProfilerStatistics::checkDevice(const boost::shared_ptr<RenderDevice>& device) const {
    if (device.get() != device_.get())
        QLOG_STOP << "Incorrect device!";
}

void ProfilerStatistics::begin(const boost::shared_ptr<RenderDevice>& device) {
    checkDevice(device);
    if (!open_ && timingEnabled() && timeProfiler_) {
        timeProfiler_->begin();
        timedSpan_ = true;
        spanCpuStart_ = clockMs(CLOCK_THREAD_CPUTIME_ID);
        spanWallStart_ = clockMs(CLOCK_MONOTONIC);
        spanDrawStart_ = device->getDrawCalls();
    }
    open_ = true;
}

bool ProfilerStatistics::end(const boost::shared_ptr<RenderDevice>& device) {
    checkDevice(device);
    if (!open_)
        return false;
    // Also when timing was switched off during the span: the profiler closes what it opened.
    if (timedSpan_ && timeProfiler_) {
        timeProfiler_->end();
        current_.submitTime += float(clockMs(CLOCK_THREAD_CPUTIME_ID) - spanCpuStart_);
        current_.wallTime += float(clockMs(CLOCK_MONOTONIC) - spanWallStart_);
        // The frame's reset of the device's counts between a begin and its end counts none.
        current_.draws += std::max(0, device->getDrawCalls() - spanDrawStart_);
    }
    timedSpan_ = false;
    measured_ = true;
    open_ = false;
    return true;
}

void ProfilerStatistics::resetFrame(const boost::shared_ptr<RenderDevice>& device) {
    checkDevice(device);
    const bool timed = timingEnabled();
    if (timed && timeProfiler_ && timeProfiler_->collect())
        current_.time = timeProfiler_->getTime();
    if (history_.size() >= 2) {
        for (size_t i = history_.size() - 1; i > 0; --i)
            history_[i] = history_[i - 1];
    }
    if (timed && !history_.empty())
        history_[0] = current_;
    current_ = ProfilerFrameRecord{};
    measured_ = false;
}

} // namespace QNL
