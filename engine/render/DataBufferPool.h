// A named pool of transient GPU buffers kept for reuse: a borrower asks for count elements of
// a size, fills and draws the buffer, and hands it back. The pool keeps every buffer it made
// for its whole life, each on exactly one of its free and used lists; the subclasses say how
// a new buffer is made.
//
// Threads: any; both lists, and the making of a new buffer, are under the pool's mutex.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/DataBuffer.h"

#include <boost/noncopyable.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

class DataBufferPool : private boost::noncopyable {
public:
    explicit DataBufferPool(const std::string& name);
    // Drops every pooled buffer and sweeps the registries of what nothing else holds.
    virtual ~DataBufferPool();

    // The first free buffer that fits count elements of stride bytes (its stride equals
    // stride or is 0, and its byte width covers count x stride), or a new one. A failed
    // creation gives an empty reference (and keeps an empty entry on the used list).
    RefPtr<DataBuffer> allocate(uint32_t count, uint32_t stride);
    // Takes a lent buffer back and empties the borrower's reference. A buffer the pool did
    // not lend, or already took back, logs "Buffer unknown in this cache" and stops. An
    // empty reference takes back the empty entry of a failed creation.
    void release(RefPtr<DataBuffer>& buffer);

    // Drops the free buffers (before their device goes); lent ones stay lent.
    void dropFree();

    const std::string& name() const { return name_; }
    size_t freeCount() const;
    size_t usedCount() const;

protected:
    // Makes one new buffer, named for the pool; called with the mutex held. Empty (after
    // the failure lines) when the device refused.
    virtual RefPtr<DataBuffer> createBuffer(uint32_t count, uint32_t stride) = 0;
    // Names a made buffer, or writes the three failure lines with "allocate <kind>(Pool[".
    RefPtr<DataBuffer> namedOrFailed(const RefPtr<DataBuffer>& buffer, const char* kind, uint32_t count,
                                     uint32_t stride, const std::string& debugName) const;

private:
    std::string name_;
    mutable std::mutex mutex_;
    std::vector<RefPtr<DataBuffer>> free_;
    std::vector<RefPtr<DataBuffer>> used_;
};

} // namespace QNL
