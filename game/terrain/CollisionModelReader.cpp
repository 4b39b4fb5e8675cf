#include "game/terrain/CollisionModelReader.h"

#include <engine/core/Log.h>

#include <boost/core/demangle.hpp>

#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

namespace QNL {

namespace {

// Resizes the list; a failure is logged with the requested count and stops the program.
template <class List> void pathfinderCheckedResize(List& list, size_t count) {
    const char* const context = "PathfinderInfo::getCollisionModel";
    try {
        list.resize(count);
    } catch (const std::bad_alloc& e) {
        QLOG_STOP << "resize failed, bad_alloc caught: " << e.what() << " [in " << context << "] count=" << count;
    } catch (const std::exception& e) {
        QLOG_STOP << "resize failed, bad_alloc caught: " << boost::core::demangle(typeid(e).name()) << " [in "
                  << context << "] count=" << count;
    } catch (...) {
        QLOG_STOP << "Error! CHECKED_RESIZE [in " << context << "] count=" << count;
    }
}

uint32_t pathfinderReadU32(const uint8_t* at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

float pathfinderReadFloat(const uint8_t* at) {
    const uint32_t bits = pathfinderReadU32(at);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

void readCollisionModel(const FileData& file, const std::string& name, CollisionModel& model) {
    const uint8_t* bytes = file.data.get();
    const uint64_t size = file.size;
    const uint32_t vertexCount = size >= 4 ? pathfinderReadU32(bytes) : 0;
    const uint32_t triangleCount = size >= 8 ? pathfinderReadU32(bytes + 4) : 0;
    // A file cut short keeps what it holds: no read past its end.
    const uint64_t vertexEnd = 8 + 12ull * vertexCount;
    const uint64_t triangleEnd = vertexEnd + 16ull * triangleCount;
    if (size < 8 || size < triangleEnd)
        QLOG_STOP << "No collision [" << name << "] length=" << size << " vertices=" << vertexCount
                  << " triangles=" << triangleCount;
    pathfinderCheckedResize(model.vertices, vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const uint8_t* at = bytes + 8 + 12ull * i;
        model.vertices[i] = D3DXVECTOR3(pathfinderReadFloat(at), pathfinderReadFloat(at + 4), pathfinderReadFloat(at + 8));
    }
    pathfinderCheckedResize(model.indices, 3ull * triangleCount);
    for (uint32_t i = 0; i < triangleCount; ++i) {
        const uint8_t* at = bytes + vertexEnd + 16ull * i;
        for (int k = 0; k < 3; ++k)
            model.indices[3ull * i + k] = pathfinderReadU32(at + 4 * k);
    }
}

} // namespace QNL
