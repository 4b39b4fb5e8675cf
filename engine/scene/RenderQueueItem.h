// One item of a render queue: one sub-mesh of one visible instance, naming its state by
// registry ids (0 = none) and carrying the instance's 48 bytes. Packed, little-endian:
//
//   offset  0: flags              offset 14: startIndex (32 bits)
//   offset  2: rasterStateId      offset 18: indexCount
//   offset  4: vertexShaderId     offset 20: textureIds[8] (pixel-shader slots 0..7)
//   offset  6: pixelShaderId      offset 36: a 32-bit field the device does not read
//   offset  8: geometryShaderId   offset 40: instanceData (48 bytes)
//   offset 10: indexBufferId
//   offset 12: vertexBufferId
//
// The batch key is bytes 0..35: items with equal keys are drawn as one instanced draw.
// (Stand-in: the record and its key order; filling comes with the scene.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QNL {

#pragma pack(push, 1)
struct RenderQueueItem {
    static constexpr size_t batchKeySize = 36;
    static constexpr size_t instanceDataSize = 48;

    uint16_t flags;
    uint16_t rasterStateId;
    uint16_t vertexShaderId;
    uint16_t pixelShaderId;
    uint16_t geometryShaderId;
    uint16_t indexBufferId;
    uint16_t vertexBufferId;
    uint32_t startIndex;
    uint16_t indexCount;
    uint16_t textureIds[8];
    uint32_t reserved;
    uint8_t instanceData[instanceDataSize];

    // The sort order of queues: the batch key as nine unsigned 32-bit words, compared
    // lexicographically from the first.
    static bool batchKeyLess(const RenderQueueItem& a, const RenderQueueItem& b) {
        for (size_t word = 0; word < batchKeySize / 4; ++word) {
            uint32_t left;
            uint32_t right;
            std::memcpy(&left, reinterpret_cast<const uint8_t*>(&a) + word * 4, 4);
            std::memcpy(&right, reinterpret_cast<const uint8_t*>(&b) + word * 4, 4);
            if (left != right)
                return left < right;
        }
        return false;
    }
};
#pragma pack(pop)

static_assert(offsetof(RenderQueueItem, startIndex) == 14, "the device reads startIndex at byte 14");
static_assert(offsetof(RenderQueueItem, textureIds) == 20, "the batch key ends with the texture ids");
static_assert(offsetof(RenderQueueItem, instanceData) == 40, "instance data follows the key and one word");
static_assert(sizeof(RenderQueueItem) == 88, "render queue items are 88 bytes");

} // namespace QNL
