#include "game/save/XmlMemoryWriter.h"

#include <engine/core/Log.h>

#include <cstring>

namespace QNL {

// Never freed: it lives as long as the process.
unsigned char* const levelXmlBuffer = new unsigned char[levelXmlBufferSize];

xml_memory_writer::xml_memory_writer() : buffer(levelXmlBuffer), capacity(levelXmlBufferSize), written(0) {}

void xml_memory_writer::write(const void* data, size_t size) {
    if (overflowed)
        return;
    if (static_cast<uint64_t>(written) + size < capacity) {
        std::memcpy(buffer + written, data, size);
        written += static_cast<uint32_t>(size);
        return;
    }
    QLOG(3) << "No more memory for XML (allocated: " << capacity << ", current: " << written
            << ", write: " << size << ")";
    overflowed = true;
}

namespace {

void checkPointers(const void* dst, const void* src) {
    if (!dst) {
        QLOG(3) << "ERROR! NULL dst";
        stopProgram();
    }
    if (!src) {
        QLOG(3) << "ERROR! NULL src";
        stopProgram();
    }
}

} // namespace

uint8_t* checkedCopy(void* dst, const void* src, size_t length) {
    checkPointers(dst, src);
    if (length > 0)
        std::memcpy(dst, src, length);
    return static_cast<uint8_t*>(dst) + length;
}

const uint8_t* checkedReadWord(uint32_t* dst, const void* src) {
    checkPointers(dst, src);
    std::memcpy(dst, src, sizeof(uint32_t));
    return static_cast<const uint8_t*>(src) + sizeof(uint32_t);
}

} // namespace QNL
