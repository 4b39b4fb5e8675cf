#include "engine/scene/Emitter.h"

#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/SceneBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace QNL {

namespace {

constexpr float emitterPi = 3.1415927f;
constexpr uint32_t particleVertexBuffers = 256;

// The parameter names of the XML "value" elements.
constexpr const char* paramBornRate = "Born rate";
constexpr const char* paramLifeTime = "LifeTime";
constexpr const char* paramLifeTimeVariation = "LifeTime Variation";
constexpr const char* paramSize = "ParticleSize";
constexpr const char* paramSizeVariation = "ParticleSize Variation";
constexpr const char* paramRotation = "ParticleRotation";
constexpr const char* paramRotationVariation = "ParticleRotation Variation";
constexpr const char* paramStartAngle = "StartAngle";
constexpr const char* paramStartAngleVariation = "StartAngle Variation";
constexpr const char* paramSpeed = "Speed";
constexpr const char* paramSpeedVariation = "Speed Variation";
constexpr const char* paramAcceleration = "Acceleration";
constexpr const char* paramColor = "Lifetime color";
constexpr const char* paramSizeCurve = "Lifetime size";

std::string emitterNumber(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

pugi::xml_node emitterAppendValue(pugi::xml_node node, const char* name, const char* type,
                                  const std::string& text) {
    pugi::xml_node value = node.append_child("value");
    value.append_attribute("name").set_value(name);
    value.append_attribute("type").set_value(type);
    value.text().set(text.c_str());
    return value;
}

std::string emitterVec3Text(const D3DXVECTOR3& v) {
    return emitterNumber(v.x) + " " + emitterNumber(v.y) + " " + emitterNumber(v.z);
}

pugi::xml_node emitterFindParam(pugi::xml_node node, const char* name) {
    return node.find_node([name](pugi::xml_node candidate) {
        return candidate.type() == pugi::node_element &&
               std::strcmp(candidate.attribute("name").value(), name) == 0;
    });
}

// Up to count numbers of the element's text; a number that cannot be read is 0.
void emitterReadNumbers(pugi::xml_node element, float* out, int count) {
    std::istringstream in(element.text().get());
    for (int i = 0; i < count; ++i) {
        float value = 0.0f;
        if (!(in >> value))
            value = 0.0f;
        out[i] = value;
    }
}

void emitterReadFloat(pugi::xml_node node, const char* name, float& field, float scale = 1.0f) {
    const pugi::xml_node element = emitterFindParam(node, name);
    if (!element)
        return;
    emitterReadNumbers(element, &field, 1);
    field *= scale;
}

void emitterReadVec3(pugi::xml_node node, const char* name, D3DXVECTOR3& field) {
    const pugi::xml_node element = emitterFindParam(node, name);
    if (!element)
        return;
    float v[3];
    emitterReadNumbers(element, v, 3);
    field = D3DXVECTOR3(v[0], v[1], v[2]);
}

} // namespace

Emitter::Emitter(const D3DXVECTOR3& at) : position(at) {
    lifetimeColor.ensureDefault();
}

Emitter::~Emitter() {
    if (vertexBuffer)
        particlesVB.release(vertexBuffer);
}

void Emitter::setBornRate(float rate) {
    bornRate = rate;
    if (!(rate > 0.0f))
        QLOG_STOP << "Particles born rate must be positive";
}

void Emitter::update(float seconds) {
    std::lock_guard<std::mutex> guard(lock);
    for (Particle& p : particles) {
        p.position += p.velocity * seconds;
        p.age += p.ageRate * seconds;
        p.angle += p.rotationSpeed * seconds;
        p.velocity += acceleration * seconds;
    }
    for (size_t i = 0; i < particles.size();) {
        if (particles[i].age >= 1.0f) {
            particles[i] = particles.back();
            particles.pop_back();
        } else {
            ++i;
        }
    }
    if (!enabled)
        return;
    const float interval = 1.0f / bornRate;
    emitAccumulator += seconds;
    // A rate that is no positive number (a negative or NaN one read from a parameter node)
    // has no interval to wait for: nothing is born.
    if (!(interval > 0.0f))
        return;
    // A huge rate counts at most maxLiveParticles intervals one by one and drops the further
    // whole intervals due; at the live bound the time passes with nothing born.
    for (uint32_t steps = 0; emitAccumulator > interval; ++steps) {
        if (steps == maxLiveParticles) {
            const float rest = std::fmod(emitAccumulator, interval);
            emitAccumulator = std::isfinite(rest) ? rest : 0.0f;
            break;
        }
        if (volume && particles.size() < maxLiveParticles)
            emitParticle();
        emitAccumulator -= interval;
    }
}

void Emitter::emitParticle() {
    const D3DXVECTOR3 p = volume->randomPoint();
    const float vx = speed.x + speedVariation.x * emitRandomFactor();
    const float vy = speed.y + speedVariation.y * emitRandomFactor();
    const float vz = speed.z + speedVariation.z * emitRandomFactor();
    const float life = lifeTime + lifeTimeVariation * emitRandomFactor();
    const float size = particleSize + particleSizeVariation * emitRandomFactor();
    const float spin = particleRotation + particleRotationVariation * emitRandomFactor();
    const float angle = startAngle + startAngleVariation * emitRandomFactor();
    if (!(life > 0.0f))
        return;
    Particle particle{};
    particle.position = transformPosition(position.x + p.x, position.y + p.y, position.z + p.z);
    particle.size = size;
    const D3DXVECTOR4 velocity = makeVelocity(vx, vy, vz);
    particle.velocity = D3DXVECTOR3(velocity.x, velocity.y, velocity.z);
    particle.velocityW = velocity.w;
    particle.age = 0.0f;
    particle.angle = angle;
    particle.ageRate = 1.0f / life;
    particle.rotationSpeed = spin;
    particle.one = 1.0f;
    particles.push_back(particle);
}

D3DXVECTOR3 Emitter::transformPosition(float x, float y, float z) {
    return D3DXVECTOR3(x, y, z);
}

D3DXVECTOR4 Emitter::makeVelocity(float x, float y, float z) {
    return D3DXVECTOR4(x, y, z, 0.0f);
}

void Emitter::render(RenderDevice& device, int32_t slot) {
    std::lock_guard<std::mutex> guard(lock);
    const uint32_t count = static_cast<uint32_t>(particles.size());
    if (count == 0)
        return;
    if (!vertexBuffer || vertexBuffer->description().ByteWidth < count * sizeof(ParticleVertex)) {
        if (vertexBuffer)
            particlesVB.release(vertexBuffer);
        vertexBuffer =
            particlesVB.allocate((count | (particleVertexBuffers - 1)) + 1, sizeof(ParticleVertex));
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (!vertexBuffer || FAILED(device.Map(vertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return;
    if (sortKeys.size() < count)
        sortKeys.resize(static_cast<size_t>(count) * 2);
    for (uint32_t i = 0; i < count; ++i)
        sortKeys[i] = {particles[i].position.y, &particles[i]};
    std::sort(sortKeys.begin(), sortKeys.begin() + count,
              [](const std::pair<float, const Particle*>& l, const std::pair<float, const Particle*>& r) {
                  return l.first < r.first;
              });
    const uint32_t drawn = std::min(count, maxDrawnParticles);
    ParticleVertex* out = static_cast<ParticleVertex*>(mapped.pData);
    for (uint32_t i = 0; i < drawn; ++i) {
        const Particle& p = *sortKeys[i].second;
        const D3DXVECTOR4 colour = lifetimeColor.getColor(p.age);
        out[i] = ParticleVertex{p.position.x, p.position.y, p.position.z, p.size * lifetimeSize.value(p.age),
                                p.age,        0.0f,         p.angle,      lit ? 1.0f : 0.0f,
                                colour.x,     colour.y,     colour.z,     colour.w};
    }
    device.Unmap(vertexBuffer, 0);
    device.bindVertexBuffer(0, vertexBuffer);
    device.bindPSTexture(static_cast<uint32_t>(slot), texture);
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    device.draw(drawn);
}

void Emitter::setParameters(pugi::xml_node node) {
    if (const pugi::xml_node element = emitterFindParam(node, paramBornRate)) {
        emitterReadNumbers(element, &bornRate, 1);
        emitAccumulator = 0.0f;
    }
    emitterReadFloat(node, paramLifeTime, lifeTime);
    emitterReadFloat(node, paramLifeTimeVariation, lifeTimeVariation);
    emitterReadFloat(node, paramSize, particleSize);
    emitterReadFloat(node, paramSizeVariation, particleSizeVariation);
    emitterReadFloat(node, paramStartAngle, startAngle, emitterPi / 180.0f);
    emitterReadFloat(node, paramStartAngleVariation, startAngleVariation, emitterPi / 180.0f);
    emitterReadFloat(node, paramRotation, particleRotation);
    emitterReadFloat(node, paramRotationVariation, particleRotationVariation);
    if (const pugi::xml_node element = emitterFindParam(node, paramColor))
        lifetimeColor.load(element);
    if (const pugi::xml_node element = emitterFindParam(node, paramSizeCurve))
        lifetimeSize.load(element);
    emitterReadVec3(node, paramSpeed, speed);
    emitterReadVec3(node, paramSpeedVariation, speedVariation);
    emitterReadVec3(node, paramAcceleration, acceleration);
}

void Emitter::getParameters(pugi::xml_node node) const {
    emitterAppendValue(node, paramBornRate, "float", emitterNumber(bornRate));
    emitterAppendValue(node, paramLifeTime, "float", emitterNumber(lifeTime));
    emitterAppendValue(node, paramLifeTimeVariation, "float", emitterNumber(lifeTimeVariation));
    emitterAppendValue(node, paramSize, "float", emitterNumber(particleSize));
    emitterAppendValue(node, paramSizeVariation, "float", emitterNumber(particleSizeVariation));
    emitterAppendValue(node, paramRotation, "float", emitterNumber(particleRotation));
    emitterAppendValue(node, paramRotationVariation, "float", emitterNumber(particleRotationVariation));
    emitterAppendValue(node, paramStartAngle, "float", emitterNumber(startAngle * 180.0f / emitterPi));
    emitterAppendValue(node, paramStartAngleVariation, "float",
                       emitterNumber(startAngleVariation * 180.0f / emitterPi));
    emitterAppendValue(node, paramSpeed, "vec3", emitterVec3Text(speed));
    emitterAppendValue(node, paramSpeedVariation, "vec3", emitterVec3Text(speedVariation));
    emitterAppendValue(node, paramAcceleration, "vec3", emitterVec3Text(acceleration));
    lifetimeColor.save(emitterAppendValue(node, paramColor, "gradient", std::string()));
    lifetimeSize.save(emitterAppendValue(node, paramSizeCurve, "curve", std::string()));
}

EmitterBounds Emitter::getBounds() const {
    const float big = std::numeric_limits<float>::max();
    EmitterBounds box{D3DXVECTOR3(big, big, big), D3DXVECTOR3(-big, -big, -big), {}, {}};
    float largest = 0.0f;
    const auto widen = [&box](const D3DXVECTOR3& p) {
        box.boxMin = D3DXVECTOR3(std::min(box.boxMin.x, p.x), std::min(box.boxMin.y, p.y),
                                 std::min(box.boxMin.z, p.z));
        box.boxMax = D3DXVECTOR3(std::max(box.boxMax.x, p.x), std::max(box.boxMax.y, p.y),
                                 std::max(box.boxMax.z, p.z));
    };
    for (const Particle& p : particles) {
        widen(p.position);
        if (p.size > largest)
            largest = p.size;
    }
    const D3DXVECTOR3 grow(largest, largest, largest);
    // One after the other: without particles the first point already moves boxMax.
    widen(box.boxMin - grow);
    widen(box.boxMax + grow);
    box.boxHalfSize = (box.boxMax - box.boxMin) * 0.5f;
    box.boxCenter = box.boxMin + box.boxHalfSize;
    return box;
}

} // namespace QNL
