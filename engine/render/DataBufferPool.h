// Named pools that hand GPU buffers out again. (The least that the shell needs: a pool
// with its name, mutex and free and used lists; its buffers come from Graphics.)
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/DataBuffer.h"

#include <plat/win.h>

#include <list>
#include <mutex>
#include <string>

namespace QNL {

class DataBufferPool {
public:
    DataBufferPool(const std::string& name, UINT bindFlags);
    // Drops every pooled buffer and asks the graphics object to free unused resources.
    virtual ~DataBufferPool();
    DataBufferPool(const DataBufferPool&) = delete;
    DataBufferPool& operator=(const DataBufferPool&) = delete;

    // A free buffer of at least byteWidth bytes, or a new one; empty without a device.
    RefPtr<DataBuffer> acquire(UINT byteWidth);
    // Gives a buffer back to the free list.
    void release(const RefPtr<DataBuffer>& buffer);

    const std::string& name() const { return name_; }
    size_t freeCount() const;
    size_t usedCount() const;

private:
    std::string name_;
    UINT bindFlags_;
    mutable std::mutex mutex_;
    std::list<RefPtr<DataBuffer>> free_;
    std::list<RefPtr<DataBuffer>> used_;
};

} // namespace QNL
