#include "saver/BlockBuffer.h"

#include "saver/LzmaLib.h"
#include "saver/SaveLog.h"

#include <cstring>
#include <new>

BlockBuffer::BlockBuffer(std::string name) : name_(std::move(name)) {}

BlockBuffer::~BlockBuffer() {
    state_ = failed;
    size_ = 0;
}

void BlockBuffer::logNull() const {
    SAVELOG << "ERROR! Buffer [" << name_ << "] is NULL";
}

bool BlockBuffer::create(uint32_t len) {
    state_ = failed;
    data_.reset();
    size_ = len;
    SAVELOG << "Buffer [" << name_ << "] create "
            << "array"
            << " with size: " << len;
    data_.reset(new (std::nothrow) uint8_t[len]);
    if (!data_) {
        SAVELOG << "ERROR! Buffer [" << name_ << "] Can't create "
                << "array"
                << " with size: " << len;
        return false;
    }
    return true;
}

bool BlockBuffer::copy(const uint8_t* source, uint32_t len, uint32_t offset) {
    SAVELOG << "Buffer [" << name_ << "] start copy: len " << len << ", offset " << offset;
    if (!data_) {
        logNull();
        return false;
    }
    state_ = busy;
    if (uint64_t(size_) >= uint64_t(len) + offset) {
        if (len > 0)
            std::memcpy(data_.get() + offset, source, len);
        state_ = good;
        SAVELOG << "Buffer [" << name_ << "] end copy";
        return true;
    }
    state_ = failed;
    SAVELOG << "Buffer [" << name_ << "] copy error, buffer is too small";
    return false;
}

bool BlockBuffer::read(std::istream& stream, uint32_t len) {
    SAVELOG << "Buffer [" << name_ << "] start read: len " << len;
    if (!data_) {
        logNull();
        return false;
    }
    state_ = busy;
    if (size_ >= len) {
        stream.read(reinterpret_cast<char*>(data_.get()), len);
        state_ = good;
        SAVELOG << "Buffer [" << name_ << "] end read";
        return true;
    }
    state_ = failed;
    SAVELOG << "Buffer [" << name_ << "] read error, buffer is too small";
    return false;
}

bool BlockBuffer::decompress(const uint8_t* source, uint32_t stored, uint32_t len) {
    SAVELOG << "Buffer [" << name_ << "] start decompress: " << stored << " -> " << len;
    if (!data_) {
        logNull();
        return false;
    }
    state_ = busy;
    if (len < compressMinimum && len == stored) {
        SAVELOG << "DECOMRESS CANCEL, BUFFER TO SMALL, ONLY COPY!";
        if (len > 0)
            std::memcpy(data_.get(), source, len);
        state_ = good;
        return true;
    }
    // A stored form too short for its property bytes, or longer than the buffer, is damaged.
    int result = LZMA_RESULT_DATA_ERROR;
    if (stored >= LZMA_PROPERTIES_SIZE && len <= size_) {
        size_t written = len;
        size_t streamLen = stored - LZMA_PROPERTIES_SIZE;
        result = LzmaUncompress(data_.get(), &written, source + LZMA_PROPERTIES_SIZE, &streamLen, source,
                                LZMA_PROPERTIES_SIZE);
    }
    if (result != LZMA_RESULT_OK) {
        state_ = failed;
        SAVELOG << "ERROR! Buffer [" << name_ << "] can't decompress";
        return false;
    }
    state_ = good;
    SAVELOG << "Buffer [" << name_ << "] end decompress";
    return true;
}
