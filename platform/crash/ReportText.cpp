#include "plat/crash.h"

#include <cstdio>
#include <cstring>

namespace plat::crash {

ReportText::ReportText(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
    if (capacity_ > 0)
        buffer_[0] = '\0';
}

void ReportText::clear() {
    size_ = 0;
    complete_ = true;
    if (capacity_ > 0)
        buffer_[0] = '\0';
}

ReportText& ReportText::append(const char* text, size_t size) {
    if (capacity_ == 0) {
        complete_ = complete_ && size == 0;
        return *this;
    }
    const size_t room = capacity_ - 1 - size_;
    if (size > room) {
        size = room;
        complete_ = false;
    }
    std::memcpy(buffer_ + size_, text, size);
    size_ += size;
    buffer_[size_] = '\0';
    return *this;
}

ReportText& ReportText::operator<<(const char* text) { return append(text, std::strlen(text)); }

ReportText& ReportText::operator<<(const wchar_t* text) {
    for (; *text; ++text) {
        const uint32_t c = static_cast<uint32_t>(*text);
        char bytes[4];
        size_t n = 0;
        if (c < 0x80) {
            bytes[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        append(bytes, n);
    }
    return *this;
}

ReportText& ReportText::unsignedNumber(uint64_t value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do
        *--p = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    return append(p, static_cast<size_t>(end - p));
}

ReportText& ReportText::signedNumber(int64_t value) {
    if (value < 0)
        append("-", 1);
    return unsignedNumber(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
}

ReportText& ReportText::operator<<(double value) {
    // The C library formats into the given buffer without allocating or locking.
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%g", value);
    return append(text, n > 0 ? static_cast<size_t>(n) : 0);
}

} // namespace plat::crash
