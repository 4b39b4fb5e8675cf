#include "engine/render/ProfilerStatistics.h"

#include "engine/render/Graphics.h"
#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"

#include <plat/d3d11.h>

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> liveStages{0};
}

ProfilerStatistics::ProfilerStatistics() {
    ++liveStages;
}

ProfilerStatistics::~ProfilerStatistics() {
    --liveStages;
}

int ProfilerStatistics::liveCount() {
    return liveStages.load();
}

void ProfilerStatistics::init(const boost::shared_ptr<RenderDevice>& device) {
    device_ = device;
    query_ = Graphics::getInstance()->CreateQuery(D3D11_QUERY_PIPELINE_STATISTICS);
    timer_ = std::make_unique<GPUTimeProfiler>();
    history_.assign(historySize, ProfilerFrameRecord{});
}

void ProfilerStatistics::checkDevice(const boost::shared_ptr<RenderDevice>& device) const {
    if (!device || device.get() != device_.get()) {
        QLOG_STOP << "Incorrect device!";
    }
}

void ProfilerStatistics::begin(const boost::shared_ptr<RenderDevice>& device) {
    checkDevice(device);
    ResourceLock lock(device_.get());
    ID3D11DeviceContext* context = device_->getContext();
    if (context && query_)
        context->Begin(query_->get());
    if (timer_)
        timer_->begin(context);
    begun_ = true;
}

void ProfilerStatistics::end(const boost::shared_ptr<RenderDevice>& device) {
    checkDevice(device);
    ResourceLock lock(device_.get());
    ID3D11DeviceContext* context = device_->getContext();
    if (timer_)
        timer_->end(context);
    if (context && query_)
        context->End(query_->get());
    completed_ = begun_;
    begun_ = false;
}

void ProfilerStatistics::resetFrame(const boost::shared_ptr<RenderDevice>& device) {
    checkDevice(device);
    timeMs_ = 0.0f;
    stats_ = PipelineStats{};
    completed_ = false;
    if (!history_.empty()) {
        history_.pop_front();
        history_.push_back(ProfilerFrameRecord{});
    }
}

} // namespace QNL
