// The engine's CPU particle system: particles born at a fixed rate at random points of an emit
// volume around the position, moved with a constant acceleration, aged over a randomised
// lifetime and drawn as one batch of points (at most 8192, lowest first) whose size follows
// a curve and whose colour follows a gradient over their life. The tunable values are public
// fields and named parameters read from and written to XML "value" elements.
//
// Threads: lock guards the particle list in update and render, so the simulation may advance
// an emitter while the main thread draws it. emitParticle, setParameters, getBounds and
// direct writes of the fields take no lock: their callers serialise them. render runs on
// the render thread.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/Texture.h"
#include "engine/scene/EmitVolume.h"
#include "engine/scene/Gradient.h"
#include "engine/scene/ParamCurve.h"

#include <plat/d3dx.h>

#include <pugixml.hpp>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace QNL {

class RenderDevice;

// One live particle: (position, size) and (age, 0, angle, 0) advance by (velocity, 0) and
// (ageRate, 0, rotationSpeed, 0) times the step.
struct Particle {
    D3DXVECTOR3 position;
    float size;
    D3DXVECTOR3 velocity;
    float velocityW;
    float age;
    float pad0;
    float angle;
    float pad1;
    float ageRate;
    float pad2;
    float rotationSpeed;
    float pad3;
    float one;
};

// One particle as the particle shaders receive it, drawn as a point; lit is the emitter's.
struct ParticleVertex {
    float x, y, z;
    float size;
    float age;
    float zero0;
    float angle;
    // 1 for a particle the scene's light shades, 0 for one that glows.
    float lit;
    float r, g, b, a;
};
static_assert(sizeof(ParticleVertex) == 48, "the particle vertex layout of the shaders");

struct EmitterBounds {
    D3DXVECTOR3 boxMin;
    D3DXVECTOR3 boxMax;
    D3DXVECTOR3 boxHalfSize;
    D3DXVECTOR3 boxCenter;
};

class Emitter {
public:
    static constexpr uint32_t maxDrawnParticles = 8192;
    // update bears no particle beyond this many alive, and counts at most this many
    // intervals in one step.
    static constexpr uint32_t maxLiveParticles = 8 * maxDrawnParticles;

    explicit Emitter(const D3DXVECTOR3& at);
    // Gives the vertex buffer back to the "particlesVB" pool.
    virtual ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Moves and ages the particles, drops the dead ones, and while enabled emits those due
    // at the born rate (with a volume; without one the time passes all the same). A rate
    // that is not above 0 emits nothing.
    virtual void update(float seconds);
    // Writes the particles into the vertex buffer, lowest first, and draws them as points.
    // The caller has bound the shaders and states; the texture goes to pixel slot slot.
    virtual void render(RenderDevice& device, int32_t slot);
    virtual void setParameters(pugi::xml_node node);
    virtual void getParameters(pugi::xml_node node) const;
    // Hooks applied to every new particle's position and velocity.
    virtual D3DXVECTOR3 transformPosition(float x, float y, float z);
    virtual D3DXVECTOR4 makeVelocity(float x, float y, float z);

    // A rate that is not above 0 is stored, then logged and the program stops.
    void setBornRate(float rate);
    // One particle now; the volume must be set. A particle whose drawn lifetime is not above
    // 0 would never die: it is dropped at birth.
    void emitParticle();
    void setTexture(const RefPtr<Texture>& newTexture) { texture = newTexture; }
    // The box around the particle positions widened by the largest base size.
    EmitterBounds getBounds() const;
    size_t getParticleCount() const { return particles.size(); }

    std::mutex lock;
    bool enabled = true;
    D3DXVECTOR3 position;
    D3DXVECTOR3 speed{0.0f, -0.1f, 0.0f};
    D3DXVECTOR3 speedVariation{0.1f, 0.1f, 0.1f};
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
    std::shared_ptr<EmitVolume> volume;
    float lifeTime = 1.0f;
    float lifeTimeVariation = 0.5f;
    float particleSize = 0.1f;
    float particleSizeVariation = 0.05f;
    float startAngle = 0.0f;
    float startAngleVariation = 3.1415927f;
    float particleRotation = 0.0f;
    float particleRotationVariation = 0.0f;
    Gradient lifetimeColor;
    ParamCurve lifetimeSize;
    float bornRate = 100.0f;
    // The particles take the scene's light (smoke, dust); false for those that glow (flames).
    bool lit = false;
    float emitAccumulator = 0.0f;
    RefPtr<Texture> texture;
    std::vector<Particle> particles;
    std::vector<std::pair<float, const Particle*>> sortKeys;
    RefPtr<DataBuffer> vertexBuffer;
};

} // namespace QNL
