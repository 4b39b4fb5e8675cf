#include "game/save/XmlMemoryWriter.h"

#include <engine/core/Log.h>

#include <cstring>

namespace QNL {

// Never freed: it lives as long as the process.
unsigned char* const levelXmlBuffer = new unsigned char[levelXmlBufferSize];

xml_memory_writer::xml_memory_writer() : buffer(levelXmlBuffer), capacity(levelXmlBufferSize), written(0) {}

void xml_memory_writer::write(const void* data, size_t size) {
    if (static_cast<uint64_t>(written) + size < capacity) {
        std::memcpy(buffer + written, data, size);
        written += static_cast<uint32_t>(size);
        return;
    }
    QLOG(3) << "No more memory for XML (allocated: " << capacity << ", current: " << written
            << ", write: " << size << ")";
    stopProgram();
}

} // namespace QNL
