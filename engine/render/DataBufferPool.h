// GPU data buffers and the named pools that hand them out again. (The least that the shell
// needs: a counted buffer with its name and size, and a pool with its name, mutex and free
// and used lists.)
#pragma once

#include "engine/core/RefPtr.h"

#include <plat/win.h>

#include <list>
#include <mutex>
#include <string>

struct ID3D11Buffer;
struct ID3D11Device;

namespace QNL {

class DataBuffer : public RefCountable {
public:
    // Takes over the caller's reference to the GPU buffer.
    DataBuffer(const std::string& name, ID3D11Buffer* buffer, UINT byteWidth);
    ~DataBuffer() override;

    // Makes a buffer of byteWidth bytes with the bind flags; dynamic ones are CPU-writable.
    // Empty when the device refuses.
    static RefPtr<DataBuffer> create(ID3D11Device* device, const std::string& name, UINT byteWidth,
                                     UINT bindFlags, bool dynamic);

    const std::string& name() const { return name_; }
    ID3D11Buffer* get() const { return buffer_; }
    UINT byteWidth() const { return byteWidth_; }

    static int liveCount();

private:
    std::string name_;
    ID3D11Buffer* buffer_;
    UINT byteWidth_;
};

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
