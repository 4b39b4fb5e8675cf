#include "engine/render/ResourceId.h"

#include "engine/core/Log.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<uint32_t> lastResourceId{1};
constexpr uint32_t resourceIdLimit = 0xFFFF;
} // namespace

uint32_t allocateResourceId() {
    const uint32_t id = lastResourceId.fetch_add(1) + 1;
    if (id >= resourceIdLimit) {
        // The registries report under their manager's name and line.
        ::QNL::LogLine("ResourceManager", 64, true).stream() << "Resource limit reached";
        stopProgram();
    }
    return id;
}

namespace testcontrols {
void setResourceIdCounter(uint32_t value) {
    lastResourceId.store(value);
}
} // namespace testcontrols

} // namespace QNL
