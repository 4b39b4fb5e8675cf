#include "engine/core/MemoryHolder.h"

#include "engine/core/Log.h"

#include <cstddef>
#include <new>

namespace QNL {

void* MemoryHolder::AllocNewBlock(uint32_t size) {
    QLOG(0) << "MemoryHolder[" << this << "]::AllocNewBlock(" << size << "): " << total_
            << " allocated earlier";
    void* memory = ::operator new(static_cast<size_t>(size) + kBlockHeaderSize);
    BlockHeader* block = new (memory) BlockHeader{size, head_};
    head_ = block;
    total_ += size + kBlockHeaderSize;
    return reinterpret_cast<unsigned char*>(block) + kBlockHeaderSize;
}

void MemoryHolder::freeBlocks() {
    while (head_) {
        BlockHeader* previous = head_->previous;
        ::operator delete(head_);
        head_ = previous;
    }
}

} // namespace QNL
