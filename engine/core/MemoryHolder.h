// The block store under every fixed-block pool: obtains raw blocks, chains them, counts
// the bytes and logs each new block. Blocks are only freed all together (freeBlocks).
// It takes no lock: its owner serialises every call.
#pragma once

#include <cstdint>

namespace QNL {

class MemoryHolder {
public:
    // In front of each block's payload: the payload size, then the block obtained before
    // (null for the first). The link is a full pointer, so the header is 16 bytes on a
    // 64-bit build, which also keeps the payload 16-byte aligned.
    struct BlockHeader {
        uint32_t size;
        BlockHeader* previous;
    };
    static constexpr uint32_t kBlockHeaderSize = sizeof(BlockHeader);

    constexpr MemoryHolder() = default;
    MemoryHolder(const MemoryHolder&) = delete;
    MemoryHolder& operator=(const MemoryHolder&) = delete;

    // Logs the new block, then obtains size bytes of payload behind a block header and links
    // the block in front of the chain. Returns the payload (16-byte aligned on a 64-bit build).
    // Throws std::bad_alloc when the memory cannot be had.
    void* AllocNewBlock(uint32_t size);

    // Frees every block, newest first. The total is kept.
    void freeBlocks();

    // Bytes obtained so far, block headers included.
    uint32_t total() const { return total_; }
    bool hasBlocks() const { return head_ != nullptr; }

private:
    uint32_t total_ = 0;
    BlockHeader* head_ = nullptr;
};

} // namespace QNL
