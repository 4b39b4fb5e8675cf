// Where an emitter's particles start: a random offset from the emitter's position. Held
// through shared pointers, so the code that made a volume may keep resizing or turning it.
// Each point takes three values of the C runtime's rand (x, y, z in that order).
#pragma once

#include <plat/d3dx.h>

namespace QNL {

class EmitVolume {
public:
    virtual ~EmitVolume() = default;
    virtual D3DXVECTOR3 randomPoint() = 0;
};

// A box of full edge lengths sizeX, sizeY, sizeZ centred on the emitter, in 4096 steps per axis.
class EmitVolumeCube : public EmitVolume {
public:
    EmitVolumeCube() = default;
    EmitVolumeCube(float x, float y, float z) : sizeX(x), sizeY(y), sizeZ(z) {}
    D3DXVECTOR3 randomPoint() override;

    float sizeX = 0.0f, sizeY = 0.0f, sizeZ = 0.0f;
};

// The box turned by angle (radians) about the vertical axis.
class EmitVolumeAngleCube : public EmitVolumeCube {
public:
    D3DXVECTOR3 randomPoint() override;

    float angle = 0.0f;
};

// A uniform number in [-1, 1] in 4096 steps from the next value of rand.
float emitRandomFactor();

} // namespace QNL
