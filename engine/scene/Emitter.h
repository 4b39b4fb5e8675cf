// A particle emitter placed in the world: where and how fast particles are born, how they
// move, grow and change colour over their lifetime, and the texture they are drawn with.
// (Stand-in for the particle system: the parameters, the enabled flag and the birth count
// of update; no particle is simulated or drawn yet.)
//
// Threads: one owner changes the parameters; the map advances every emitter once per frame
// under its list lock while the owners' ticks are done.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"
#include "engine/scene/Gradient.h"
#include "engine/scene/ParamCurve.h"

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class Emitter {
public:
    // A disabled emitter at position.
    explicit Emitter(const D3DXVECTOR3& position);

    // Particles per second; a negative rate counts as 0.
    void setBornRate(float rate);
    float getBornRate() const { return bornRate; }
    // The emit volume: a box of that size around the position.
    void setBoxVolume(const D3DXVECTOR3& size) { volumeSize = size; }
    // Advances the emitter by seconds: while enabled, the particles due at the born rate are
    // counted as born (fractions carry over to the next call).
    void update(float seconds);
    // Particles born since the emitter was made.
    uint64_t getBornCount() const { return bornCount; }

    uint8_t enabled = 0;
    D3DXVECTOR3 position;
    D3DXVECTOR3 volumeSize{0.0f, 0.0f, 0.0f};
    float particleSize = 1.0f;
    float particleSizeVariation = 0.0f;
    D3DXVECTOR3 speed{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 speedVariation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
    float lifetime = 1.0f;
    float lifetimeVariation = 0.0f;
    float startAngle = 0.0f;
    float startAngleVariation = 0.0f;
    Gradient lifetimeColor;
    ParamCurve lifetimeSize;
    RefPtr<Texture> texture;

private:
    float bornRate = 0.0f;
    float bornPending = 0.0f;
    uint64_t bornCount = 0;
};

} // namespace QNL
