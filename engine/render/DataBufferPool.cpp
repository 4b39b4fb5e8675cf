#include "engine/render/DataBufferPool.h"

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"

#include <cstdint>

namespace QNL {

namespace {

bool fits(const DataBuffer& buffer, uint32_t count, uint32_t stride) {
    const D3D11_BUFFER_DESC& description = buffer.description();
    return (description.StructureByteStride == stride || description.StructureByteStride == 0) &&
           description.ByteWidth >= uint64_t(count) * stride;
}

// Moves the last entry into the gap at index: no shifting, the order changes.
void removeAt(std::vector<RefPtr<DataBuffer>>& list, size_t index) {
    list[index] = std::move(list.back());
    list.pop_back();
}

// Whether the buffer was made by the device that draws now. A buffer outlives its device
// when the graphics are made again; drawing with it would use an object of a dead device.
bool ofCurrentDevice(const DataBuffer& buffer) {
    ID3D11Buffer* object = buffer.get();
    if (!object || !Graphics::hasInstance())
        return false;
    ID3D11Device* owner = nullptr;
    object->GetDevice(&owner);
    if (!owner)
        return false;
    owner->Release();
    return owner == Graphics::getInstance()->getD3DDevice();
}

} // namespace

DataBufferPool::DataBufferPool(const std::string& name) : name_(name) {}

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

RefPtr<DataBuffer> DataBufferPool::allocate(uint32_t count, uint32_t stride) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < free_.size();) {
        // Buffers of an earlier device are dropped, never lent.
        if (free_[i] && !ofCurrentDevice(*free_[i])) {
            removeAt(free_, i);
            continue;
        }
        // An empty entry (a failed creation handed back) fits nothing.
        if (free_[i] && fits(*free_[i], count, stride)) {
            RefPtr<DataBuffer> lent = free_[i];
            used_.push_back(lent);
            removeAt(free_, i);
            return lent;
        }
        ++i;
    }
    RefPtr<DataBuffer> made = createBuffer(count, stride);
    used_.push_back(made);
    return made;
}

void DataBufferPool::release(RefPtr<DataBuffer>& buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < used_.size(); ++i) {
        if (used_[i] == buffer) {
            // The empty result of a failed creation is dropped, never lent again.
            if (buffer)
                free_.push_back(used_[i]);
            removeAt(used_, i);
            buffer.reset();
            return;
        }
    }
    QLOG_STOP << "Buffer unknown in this cache";
}

void DataBufferPool::dropFree() {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.clear();
}

size_t DataBufferPool::freeCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return free_.size();
}

size_t DataBufferPool::usedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return used_.size();
}

RefPtr<DataBuffer> DataBufferPool::namedOrFailed(const RefPtr<DataBuffer>& buffer, const char* kind, uint32_t count,
                                                 uint32_t stride, const std::string& debugName) const {
    if (buffer && buffer->get()) {
        buffer->setDebugName(debugName);
        return buffer;
    }
    QLOG(2) << "allocate " << kind << "(Pool[" << name_ << "] ec=" << count << ", sz=" << stride
            << ", free=" << free_.size() << ", used=" << used_.size() << ") FAILED!";
    QLOG(0) << "Total " << free_.size() << " free elements";
    QLOG(0) << "Total " << used_.size() << " used elements";
    return {};
}

} // namespace QNL
