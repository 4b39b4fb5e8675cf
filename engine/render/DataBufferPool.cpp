#include "engine/render/DataBufferPool.h"

#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"

#include <plat/d3d11.h>


namespace QNL {

DataBufferPool::DataBufferPool(const std::string& name, UINT bindFlags)
    : name_(name), bindFlags_(bindFlags) {}

DataBufferPool::~DataBufferPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.clear();
        used_.clear();
    }
    // Only a graphics object that exists is asked; none is made at exit.
    if (Graphics::hasInstance())
        Graphics::getInstance()->FreeUnusedResources();
}

RefPtr<DataBuffer> DataBufferPool::acquire(UINT byteWidth) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if ((*it)->byteWidth() >= byteWidth) {
            used_.splice(used_.end(), free_, it);
            return used_.back();
        }
    }
    Graphics* graphics = Graphics::getInstance();
    if (!graphics->hasDevice())
        return {};
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = byteWidth;
    description.Usage = D3D11_USAGE_DYNAMIC;
    description.BindFlags = bindFlags_;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    RefPtr<DataBuffer> buffer = graphics->CreateDataBuffer(description, nullptr);
    if (buffer) {
        buffer->setDebugName(name_);
        used_.push_back(buffer);
    }
    return buffer;
}

void DataBufferPool::release(const RefPtr<DataBuffer>& buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = used_.begin(); it != used_.end(); ++it) {
        if (*it == buffer) {
            free_.splice(free_.end(), used_, it);
            return;
        }
    }
}

size_t DataBufferPool::freeCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return free_.size();
}

size_t DataBufferPool::usedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return used_.size();
}

} // namespace QNL
