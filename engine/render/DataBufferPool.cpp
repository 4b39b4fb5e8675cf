#include "engine/render/DataBufferPool.h"

#include "engine/render/DebugResourceNameHolder.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"

#include <plat/d3d11.h>

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> liveBuffers{0};
}

DataBuffer::DataBuffer(const std::string& name, ID3D11Buffer* buffer, UINT byteWidth)
    : name_(name), buffer_(buffer), byteWidth_(byteWidth) {
    ++liveBuffers;
    if (buffer_)
        DebugResourceNameHolder::setName(buffer_, name_);
}

DataBuffer::~DataBuffer() {
    if (buffer_) {
        DebugResourceNameHolder::forget(buffer_);
        buffer_->Release();
    }
    --liveBuffers;
}

RefPtr<DataBuffer> DataBuffer::create(ID3D11Device* device, const std::string& name, UINT byteWidth,
                                      UINT bindFlags, bool dynamic) {
    if (!device)
        return {};
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = byteWidth;
    desc.Usage = dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT;
    desc.BindFlags = bindFlags;
    desc.CPUAccessFlags = dynamic ? UINT(D3D11_CPU_ACCESS_WRITE) : 0u;
    ID3D11Buffer* buffer = nullptr;
    if (FAILED(device->CreateBuffer(&desc, nullptr, &buffer)) || !buffer)
        return {};
    return makeRef<DataBuffer>(name, buffer, byteWidth);
}

int DataBuffer::liveCount() {
    return liveBuffers.load();
}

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
    RefPtr<DataBuffer> buffer =
        DataBuffer::create(graphics->getD3DDevice(), name_, byteWidth, bindFlags_, true);
    if (buffer)
        used_.push_back(buffer);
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
