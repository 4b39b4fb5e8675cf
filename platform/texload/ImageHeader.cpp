#include "texload/ImageHeader.h"

#include <cstring>

namespace plat::tex {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t little16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

bool pngHeader(const uint8_t* p, size_t size, ImageHeader* header) {
    // The signature, then the IHDR chunk's length, type, width and height.
    if (size < 24 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return false;
    header->width = bigEndian32(p + 16);
    header->height = bigEndian32(p + 20);
    if (header->width > 0x7FFFFFFFu || header->height > 0x7FFFFFFFu)
        return false;
    // Every chunk lies inside the file: a decoder that grows its buffer to a chunk's claimed
    // length before reading it would take 2 GB for a 152-byte file.
    for (size_t at = 8; at + 8 <= size;) {
        const uint32_t length = bigEndian32(p + at);
        if (length > size - at - 8 || size - at - 8 - length < 4)
            return false;
        if (std::memcmp(p + at + 4, "IEND", 4) == 0)
            break;
        at += 12 + size_t(length);
    }
    return true;
}

// The size in the first start-of-frame segment; the segments before it are skipped by their
// lengths. The scans after it are counted: the decoder walks the whole image once per scan,
// so a small file of many empty scans would keep it busy for minutes.
bool jpegHeader(const uint8_t* p, size_t size, ImageHeader* header) {
    constexpr unsigned maxScans = 100;
    bool frame = false;
    unsigned scans = 0;
    size_t at = 2;
    while (at + 4 <= size) {
        // Past the frame, what the walk cannot follow is left to the decoder.
        if (p[at] != 0xFF)
            return frame;
        const uint8_t marker = p[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            break;
        const size_t length = size_t(p[at + 2]) << 8 | p[at + 3];
        const bool start = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (start && !frame) {
            if (length < 8 || at + 9 > size)
                return false;
            header->height = uint32_t(p[at + 5]) << 8 | p[at + 6];
            header->width = uint32_t(p[at + 7]) << 8 | p[at + 8];
            frame = true;
        }
        if (length < 2 || (marker == 0xDA && !frame))
            return frame;
        at += 2 + length;
        if (marker == 0xDA) {
            if (++scans > maxScans)
                return false;
            // The coded data runs to the next marker other than a stuffed zero or a restart.
            while (at + 1 < size && !(p[at] == 0xFF && p[at + 1] != 0x00 && (p[at + 1] < 0xD0 || p[at + 1] > 0xD7)))
                ++at;
        }
    }
    return frame;
}

bool bmpHeader(const uint8_t* p, size_t size, ImageHeader* header) {
    if (size < 26)
        return false;
    const uint32_t infoSize = little32(p + 14);
    uint32_t bits = 0, compression = 0;
    int64_t width = 0, height = 0;
    if (infoSize == 12) {
        width = little16(p + 18);
        height = little16(p + 20);
        bits = little16(p + 24);
    } else if (infoSize == 40 || infoSize == 56 || infoSize == 108 || infoSize == 124) {
        if (size < 34)
            return false;
        width = static_cast<int32_t>(little32(p + 18));
        height = static_cast<int32_t>(little32(p + 22));
        bits = little16(p + 28);
        compression = little32(p + 30);
    } else {
        return false;
    }
    if (height < 0)
        height = -height;
    // Uncompressed rows or bit fields only: the file must hold every row it claims.
    if (width <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || (compression != 0 && compression != 3) ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t dataOffset = little32(p + 10);
    if (dataOffset > size || rowBytes * uint64_t(height) > size - dataOffset)
        return false;
    header->width = static_cast<uint32_t>(width);
    header->height = static_cast<uint32_t>(height);
    return true;
}

} // namespace

bool readImageHeader(const uint8_t* bytes, size_t size, ImageHeader* header) {
    if (!bytes || !header)
        return false;
    ImageHeader read;
    bool known = false;
    if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) {
        read.kind = ImageKind::Png;
        known = pngHeader(bytes, size, &read);
    } else if (size >= 3 && std::memcmp(bytes, "\xFF\xD8\xFF", 3) == 0) {
        read.kind = ImageKind::Jpeg;
        known = jpegHeader(bytes, size, &read);
    } else if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        read.kind = ImageKind::Bmp;
        known = bmpHeader(bytes, size, &read);
    }
    if (!known || read.width == 0 || read.height == 0)
        return false;
    *header = read;
    return true;
}

} // namespace plat::tex
