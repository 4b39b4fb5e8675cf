// One instance of instanced geometry as the GPU reads it: 48 bytes, little-endian.
//
//   offset  0: translation x, y, z (floats)     offset 24: matrix row 0 (half floats)
//   offset 12: 1.0 (float)                      offset 32: matrix row 1 (half floats)
//   offset 16: parameter vector (half floats)   offset 40: matrix row 2 (half floats)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

struct InstanceRecord {
    float translation[3];
    float one;
    uint16_t parameters[4];
    uint16_t rows[3][4];

    InstanceRecord() = default;
    InstanceRecord(const D3DXMATRIX& matrix, const D3DXVECTOR3& position, const D3DXVECTOR4& parameterVector);
};

static_assert(sizeof(InstanceRecord) == 48, "the GPU reads 48-byte instance records");

} // namespace QNL
