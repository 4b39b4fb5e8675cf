// One block of a save: a named byte buffer. Each buffer is worked on by one thread at a
// time (the thread that fills it, then the one that reads it); it carries no lock.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

class BlockBuffer {
public:
    enum State : int { busy = 0, good = 1, failed = 2 };

    // Minimum length of a block that is stored LZMA-compressed; shorter blocks are stored raw.
    static constexpr uint32_t compressMinimum = 500;

    explicit BlockBuffer(std::string name);
    ~BlockBuffer();
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;

    // Drops the old data and allocates len bytes. The buffer counts as good only once filled.
    bool create(uint32_t len);
    // Copies len bytes to data + offset; fails (state failed) when they do not fit.
    bool copy(const uint8_t* source, uint32_t len, uint32_t offset);
    // Reads len bytes from the stream's position into the start of the data.
    bool read(std::istream& stream, uint32_t len);
    // Fills a buffer created with len bytes from a block's stored form of stored bytes: a raw
    // copy when len is below 500 and equals stored, else 5 property bytes and an LZMA stream.
    bool decompress(const uint8_t* source, uint32_t stored, uint32_t len);

    std::string name() const { return name_; }
    uint32_t size() const { return size_; }
    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    State state() const { return state_; }

private:
    void logNull() const;

    const std::string name_;
    uint32_t size_ = 0;
    std::unique_ptr<uint8_t[]> data_;
    State state_ = failed;
};
