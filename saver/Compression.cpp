#include "saver/Compression.h"

#include "saver/BlockRegistry.h"
#include "saver/LzmaLib.h"
#include "saver/SaveLog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int compressionLevel = 7;
constexpr uint32_t dictionaryMinimum = 4096;
constexpr uint32_t dictionaryMaximum = 4u << 20;

} // namespace

uint32_t lzmaDictionarySize(uint32_t size) {
    return std::clamp(size / 4, dictionaryMinimum, dictionaryMaximum);
}

uint32_t compressLzma(uint8_t* data, uint32_t size, uint32_t capacity, int& result) {
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[size]);
    if (!scratch || !data || uint64_t(capacity) + LZMA_PROPERTIES_SIZE > size) {
        result = LZMA_RESULT_MEM_ERROR;
        return 0;
    }
    size_t propsLen = LZMA_PROPERTIES_SIZE;
    size_t streamLen = capacity;
    result = LzmaCompress(scratch.get() + LZMA_PROPERTIES_SIZE, &streamLen, data, size, scratch.get(),
                          &propsLen, compressionLevel, lzmaDictionarySize(size), -1, 0, -1, -1, -1);
    if (result != LZMA_RESULT_OK)
        return 0;
    const uint32_t stored = static_cast<uint32_t>(LZMA_PROPERTIES_SIZE + streamLen);
    std::memcpy(data, scratch.get(), stored);
    return stored;
}

void compressBlock(BlockBuffer& buffer, uint32_t size, uint32_t& stored, const uint8_t*& dataRef,
                   int& result) {
    result = 0;
    if (size < BlockBuffer::compressMinimum) {
        SAVELOG << "COMRESS CANCEL, BUFFER TO SMALL, ONLY COPY!";
        stored = size;
        dataRef = buffer.data();
        return;
    }
    stored = compressLzma(buffer.data(), size, size - static_cast<uint32_t>(LZMA_PROPERTIES_SIZE), result);
    if (stored < size) {
        dataRef = buffer.data();
        SAVELOG << "Compressed finish " << buffer.name() << ", data compressed (" << size << " -> " << stored
                << "), result " << result;
        return;
    }
    // The stored form fills the block exactly. The data already holds it, and a load decodes
    // every block of 500 bytes or more, so it is written as it is.
    SAVELOG << "ERROR! Compress failed. Full length: " << size << ", compressed length " << stored;
    dataRef = buffer.data();
}

void compressBlockJob(KeyType key, uint32_t& unpacked, uint32_t& stored, const uint8_t*& dataRef,
                      int& result) {
    BlockBuffer& buffer = getBlockBuffer(key);
    unpacked = buffer.size();
    SAVELOG << "Start compress " << buffer.name() << ", data size: " << unpacked;
    compressBlock(buffer, unpacked, stored, dataRef, result);
}
