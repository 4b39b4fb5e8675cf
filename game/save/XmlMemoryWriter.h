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

    // Appends a piece; a piece that would reach the buffer's last byte logs
    // "No more memory for XML (...)" and stops the program.
    void write(const void* data, size_t size) override;

    unsigned char* buffer;
    uint32_t capacity;
    uint32_t written;
};

} // namespace QNL
