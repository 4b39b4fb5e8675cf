// The output target through which a save's XML documents are serialised straight into the
// level XML buffer: 55 MiB taken at start and kept. A writer lives for one document and
// starts at the buffer's beginning; one writer at a time.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>

namespace QNL {

constexpr uint32_t levelXmlBufferSize = 57671680;
extern unsigned char* const levelXmlBuffer;

class xml_memory_writer : public pugi::xml_writer {
public:
    xml_memory_writer();

    // Appends a piece. A piece that would reach the buffer's last byte logs
    // "No more memory for XML (...)" once and marks the writer overflowed; it and every
    // later piece are dropped, and the caller reports the document as not saved.
    void write(const void* data, size_t size) override;

    unsigned char* buffer;
    uint32_t capacity;
    uint32_t written;
    bool overflowed = false;
};

// Copies length bytes and returns dst + length; a null pointer logs "ERROR! NULL dst" or
// "ERROR! NULL src" and stops the program.
uint8_t* checkedCopy(void* dst, const void* src, size_t length);
// Copies one 32-bit word from src to dst and returns src + 4; null pointers as above.
const uint8_t* checkedReadWord(uint32_t* dst, const void* src);

} // namespace QNL
