// The in-memory stream and the archives over it.
#include <plat/anim.h>

#include <algorithm>
#include <cstring>

namespace ozz::io {

namespace {

template <class T> T swapped(T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// Tags are short; a longer run of bytes without a NUL is not one.
constexpr size_t maxTagLength = 64;

} // namespace

size_t MemoryStream::Write(const void* data, size_t size) {
    if (position_ + size > bytes_.size())
        bytes_.resize(position_ + size);
    if (size)
        std::memcpy(bytes_.data() + position_, data, size);
    position_ += size;
    return size;
}

size_t MemoryStream::Read(void* data, size_t size) {
    const size_t count = std::min(size, bytes_.size() - std::min(position_, bytes_.size()));
    if (count)
        std::memcpy(data, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

bool MemoryStream::Seek(long offset, Origin origin) {
    const long base = origin == kSet ? 0 : origin == kCurrent ? static_cast<long>(position_) : static_cast<long>(bytes_.size());
    const long target = base + offset;
    if (target < 0)
        return false;
    position_ = static_cast<size_t>(target);
    return true;
}

IArchive::IArchive(MemoryStream* stream) : stream_(stream) {
    uint8_t endianness = 0;
    ok_ = stream_->Read(&endianness, 1) == 1;
    swap_ = endianness != 1;
}

bool IArchive::readRaw(void* data, size_t size) {
    return stream_->Read(data, size) == size;
}

bool IArchive::read(uint8_t& value) {
    return readRaw(&value, 1);
}

// Puts a number read from the archive into this machine's byte order.
template <class T> static bool toNative(T& value, bool swap, bool ok) {
    if (ok && swap)
        value = swapped(value);
    return ok;
}

bool IArchive::read(uint16_t& value) {
    return toNative(value, swap_, readRaw(&value, sizeof value));
}
bool IArchive::read(int16_t& value) {
    return toNative(value, swap_, readRaw(&value, sizeof value));
}
bool IArchive::read(uint32_t& value) {
    return toNative(value, swap_, readRaw(&value, sizeof value));
}
bool IArchive::read(float& value) {
    return toNative(value, swap_, readRaw(&value, sizeof value));
}

bool IArchive::readString(std::string& value) {
    uint16_t length = 0;
    if (!read(length) || length > remaining())
        return false;
    value.resize(length);
    return readRaw(value.data(), length);
}

size_t IArchive::remaining() const {
    return stream_->Size() - std::min(stream_->Tell(), stream_->Size());
}

bool IArchive::readTag(const char* tag) {
    const size_t length = std::strlen(tag) + 1;
    std::string found(length, '\0');
    return readRaw(found.data(), length) && std::memcmp(found.data(), tag, length) == 0;
}

bool IArchive::testTag(const char* tag) {
    if (!ok_ || std::strlen(tag) > maxTagLength)
        return false;
    const size_t start = stream_->Tell();
    const bool match = readTag(tag);
    stream_->Seek(static_cast<long>(start), MemoryStream::kSet);
    return match;
}

OArchive::OArchive(MemoryStream* stream, bool bigEndian) : stream_(stream), swap_(bigEndian) {
    const uint8_t endianness = bigEndian ? 0 : 1;
    writeRaw(&endianness, 1);
}

void OArchive::writeRaw(const void* data, size_t size) {
    stream_->Write(data, size);
}

void OArchive::write(uint8_t value) {
    writeRaw(&value, 1);
}
void OArchive::write(uint16_t value) {
    value = swap_ ? swapped(value) : value;
    writeRaw(&value, sizeof value);
}
void OArchive::write(int16_t value) {
    value = swap_ ? swapped(value) : value;
    writeRaw(&value, sizeof value);
}
void OArchive::write(uint32_t value) {
    value = swap_ ? swapped(value) : value;
    writeRaw(&value, sizeof value);
}
void OArchive::write(float value) {
    value = swap_ ? swapped(value) : value;
    writeRaw(&value, sizeof value);
}

void OArchive::writeString(const std::string& value) {
    write(static_cast<uint16_t>(value.size()));
    writeRaw(value.data(), value.size());
}

void OArchive::writeTag(const char* tag) {
    writeRaw(tag, std::strlen(tag) + 1);
}

} // namespace ozz::io
