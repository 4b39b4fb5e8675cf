#include "engine/scene/EmitVolume.h"

#include <cmath>
#include <cstdlib>
#include "engine/core/RandomStream.h"

namespace QNL {

namespace {

// A step from -0.5 to 0.5 of the next rand value's low twelve bits.
float emitBoxStep() {
    return (static_cast<float>(randomNumber() & 0xFFF) - 2047.5f) / 4095.0f;
}

} // namespace

float emitRandomFactor() {
    return (static_cast<float>(randomNumber() & 0xFFF) - 2047.5f) * (2.0f / 4095.0f);
}

D3DXVECTOR3 EmitVolumeCube::randomPoint() {
    const float x = emitBoxStep() * sizeX;
    const float y = emitBoxStep() * sizeY;
    const float z = emitBoxStep() * sizeZ;
    return D3DXVECTOR3(x, y, z);
}

D3DXVECTOR3 EmitVolumeAngleCube::randomPoint() {
    const D3DXVECTOR3 p = EmitVolumeCube::randomPoint();
    const float c = std::cos(angle), s = std::sin(angle);
    return D3DXVECTOR3(p.x * c + p.z * s, p.y, -p.x * s + p.z * c);
}

} // namespace QNL
