// One draw of one sub-mesh with one material for one instance: 88 bytes, little-endian.
// Bytes 0..35 are the sort key, compared as nine unsigned 32-bit words; the queue draw issues
// one instanced draw per run of equal keys. Every id is the low 16 bits of a graphics
// registry id (0 = none), by which the draw finds the resource again.
//
//   offset  0: alphaClip          offset 14: firstIndex (32 bits)
//   offset  2: rasterState        offset 18: indexCount
//   offset  4: vertexShader       offset 20: textures[8] (pixel-shader slots 0..7)
//   offset  6: pixelShader        offset 36: reserved, always 0, not compared
//   offset  8: geometryShader     offset 40: instance (InstanceRecord, 48 bytes)
//   offset 10: indexBuffer
//   offset 12: vertexBuffer
#pragma once

#include "engine/scene/InstanceRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QNL {

class Material;

#pragma pack(push, 1)
struct RenderItem {
    static constexpr size_t keySize = 36;
    static constexpr size_t keyWords = keySize / 4;
    // The key and the reserved word, zeroed before an item is filled.
    static constexpr size_t keyAreaSize = 40;

    uint16_t alphaClip;
    uint16_t rasterState;
    uint16_t vertexShader;
    uint16_t pixelShader;
    uint16_t geometryShader;
    uint16_t indexBuffer;
    uint16_t vertexBuffer;
    uint32_t firstIndex;
    uint16_t indexCount;
    uint16_t textures[8];
    uint32_t reserved;
    InstanceRecord instance;

    // All zero except the instance parameters, which are (1, 1, 1, 1) as half floats.
    RenderItem() {
        std::memset(static_cast<void*>(this), 0, sizeof(RenderItem));
        for (uint16_t& parameter : instance.parameters)
            parameter = 0x3C00;
    }

    // The shader, state and texture fields of a material's pass.
    void setMaterial(const Material& material, uint32_t pass);

    // Key order: the first differing word of the nine decides, unsigned.
    static bool keyLess(const RenderItem& a, const RenderItem& b) {
        const auto* left = reinterpret_cast<const uint8_t*>(&a);
        const auto* right = reinterpret_cast<const uint8_t*>(&b);
        for (size_t word = 0; word < keyWords; ++word) {
            uint32_t l;
            uint32_t r;
            std::memcpy(&l, left + word * 4, 4);
            std::memcpy(&r, right + word * 4, 4);
            if (l != r)
                return l < r;
        }
        return false;
    }
    static bool keyEqual(const RenderItem& a, const RenderItem& b) { return std::memcmp(&a, &b, keySize) == 0; }
};
#pragma pack(pop)

static_assert(offsetof(RenderItem, firstIndex) == 14, "the draw reads firstIndex at byte 14");
static_assert(offsetof(RenderItem, textures) == 20, "the key ends with the texture ids");
static_assert(offsetof(RenderItem, reserved) == 36, "the reserved word follows the key");
static_assert(offsetof(RenderItem, instance) == 40, "the instance record follows the key area");
static_assert(sizeof(RenderItem) == 88, "render items are 88 bytes");

} // namespace QNL
