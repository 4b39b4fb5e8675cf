// Particle emitters: birth at the rate, ageing and death, emit volumes, the lifetime bound,
// the bounds, the XML parameters, and the draw of many particles on the device.
#include "tests/engine/render/RenderTestSupport.h"

#include <engine/scene/EmitVolume.h>
#include <engine/scene/Emitter.h>
#include <engine/scene/SceneBuffers.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <csignal>
#include <limits>
#include <memory>
#include <string>

namespace {

using QNL::Emitter;
using QNL::EmitVolumeAngleCube;
using QNL::EmitVolumeCube;

std::unique_ptr<Emitter> emitterWithVolume(float size = 1.0f) {
    auto emitter = std::make_unique<Emitter>(D3DXVECTOR3(10.0f, 5.0f, -2.0f));
    emitter->volume = std::make_shared<EmitVolumeCube>(size, size, size);
    return emitter;
}

TEST(Emitter, particlesAreBornOnceTheAccumulatorExceedsTheInterval) {
    const struct {
        bool enabled;
        bool volume;
        size_t particles[3];
        float accumulator;
    } cases[] = {
        // 100 a second in steps of 0.01 s: equal to the interval is not enough.
        {true, true, {0, 1, 2}, 0.01f},
        // Without a volume the time passes as if particles were born.
        {true, false, {0, 0, 0}, 0.01f},
        // Off: nothing is born and no time gathers.
        {false, true, {0, 0, 0}, 0.0f},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Emitter> emitter = emitterWithVolume();
        if (!c.volume)
            emitter->volume.reset();
        emitter->enabled = c.enabled;
        for (size_t step = 0; step < 3; ++step) {
            emitter->update(0.01f);
            EXPECT_EQ(emitter->getParticleCount(), c.particles[step]) << c.enabled << c.volume << step;
        }
        EXPECT_NEAR(emitter->emitAccumulator, c.accumulator, 1e-6f) << c.enabled << c.volume;
    }
}

TEST(Emitter, aRateOrLifetimeOutOfRangeBearsABoundedNumberOfParticles) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float rate;
        float lifeTime;
        size_t particles;
    } cases[] = {
        // A parameter node sets the rate without the sign check of setBornRate.
        {-100.0f, 1.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0},
        // An infinite rate (twice the floor of a huge pivot) has no interval to wait for.
        {inf, 1.0f, 0},
        // Rates whose interval vanishes beside the time gathered, or that are due by the
        // hundred thousand.
        {1e10f, 1.0f, Emitter::maxLiveParticles},
        {1e7f, 1.0f, Emitter::maxLiveParticles},
        // Particles that never die stop at the live bound.
        {1e5f, inf, Emitter::maxLiveParticles},
        {1000.0f, 1.0f, 16},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Emitter> emitter = emitterWithVolume();
        emitter->lifeTime = c.lifeTime;
        emitter->lifeTimeVariation = 0.0f;
        emitter->bornRate = c.rate;
        for (int step = 0; step < 3; ++step)
            emitter->update(c.lifeTime == inf ? 1.0f : 0.0055f);
        EXPECT_EQ(emitter->getParticleCount(), c.particles) << c.rate;
        const float interval = 1.0f / c.rate;
        if (interval > 0.0f)
            EXPECT_LE(emitter->emitAccumulator, interval) << c.rate;
    }
    // The parameter node's rate takes the same way.
    std::unique_ptr<Emitter> emitter = emitterWithVolume();
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("emitter");
    pugi::xml_node value = node.append_child("value");
    value.append_attribute("name").set_value("Born rate");
    value.text().set("-5");
    emitter->setParameters(node);
    EXPECT_EQ(emitter->bornRate, -5.0f);
    emitter->update(1.0f);
    EXPECT_EQ(emitter->getParticleCount(), 0u);
}

TEST(Emitter, aParticleMovesAgesAndDiesWhenItsAgeReachesOne) {
    std::unique_ptr<Emitter> emitter = emitterWithVolume(0.0f);
    emitter->enabled = false;
    emitter->lifeTimeVariation = 0.0f;
    emitter->speed = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    emitter->speedVariation = D3DXVECTOR3(0, 0, 0);
    emitter->acceleration = D3DXVECTOR3(0.0f, 2.0f, 0.0f);
    emitter->emitParticle();
    ASSERT_EQ(emitter->getParticleCount(), 1u);
    EXPECT_EQ(emitter->particles[0].position, D3DXVECTOR3(10.0f, 5.0f, -2.0f));
    emitter->update(0.5f);
    ASSERT_EQ(emitter->getParticleCount(), 1u);
    const QNL::Particle& p = emitter->particles[0];
    // The step moves with the velocity from before its acceleration.
    EXPECT_FLOAT_EQ(p.position.x, 10.5f);
    EXPECT_FLOAT_EQ(p.position.y, 5.0f);
    EXPECT_FLOAT_EQ(p.velocity.y, 1.0f);
    EXPECT_FLOAT_EQ(p.age, 0.5f);
    emitter->update(0.5f);
    EXPECT_EQ(emitter->getParticleCount(), 0u);
}

TEST(Emitter, aLifetimeNotAboveZeroBearsNoImmortalParticle) {
    // Lifetimes of 0.5 +- 1 s: about a quarter drawn at or below 0.
    std::unique_ptr<Emitter> emitter = emitterWithVolume();
    emitter->enabled = false;
    emitter->lifeTime = 0.5f;
    emitter->lifeTimeVariation = 1.0f;
    for (int i = 0; i < 400; ++i)
        emitter->emitParticle();
    EXPECT_GT(emitter->getParticleCount(), 200u);
    EXPECT_LT(emitter->getParticleCount(), 400u);
    for (const QNL::Particle& p : emitter->particles)
        ASSERT_GT(p.ageRate, 0.0f);
    emitter->update(1.6f);
    EXPECT_EQ(emitter->getParticleCount(), 0u) << "every particle has died after the longest life";

    emitter->lifeTime = -1.0f;
    emitter->lifeTimeVariation = 0.0f;
    emitter->emitParticle();
    EXPECT_EQ(emitter->getParticleCount(), 0u);
}

TEST(Emitter, volumesSpreadParticlesOverTheirBoxTurnedByTheirAngle) {
    EmitVolumeCube box(2.0f, 0.0f, 4.0f);
    EmitVolumeAngleCube turned;
    turned.sizeX = 2.0f;
    turned.sizeZ = 0.0f;
    turned.angle = 3.1415927f / 2.0f;
    for (int i = 0; i < 200; ++i) {
        const D3DXVECTOR3 p = box.randomPoint();
        EXPECT_LE(std::fabs(p.x), 1.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_LE(std::fabs(p.z), 2.0f);
        // A quarter turn moves the x extent onto z: x' = z sin a, z' = -x sin a.
        const D3DXVECTOR3 q = turned.randomPoint();
        EXPECT_NEAR(q.x, 0.0f, 1e-6f);
        EXPECT_LE(std::fabs(q.z), 1.0f);
        const float r = QNL::emitRandomFactor();
        EXPECT_GE(r, -1.0f);
        EXPECT_LE(r, 1.0f);
    }
}

TEST(Emitter, boundsHoldEveryParticleWidenedByTheLargestSize) {
    std::unique_ptr<Emitter> emitter = emitterWithVolume();
    const float big = std::numeric_limits<float>::max();
    QNL::EmitterBounds none = emitter->getBounds();
    EXPECT_EQ(none.boxMin, D3DXVECTOR3(big, big, big));
    EXPECT_EQ(none.boxMax, D3DXVECTOR3(big, big, big));
    EXPECT_EQ(none.boxHalfSize, D3DXVECTOR3(0, 0, 0));

    emitter->particles.resize(2);
    emitter->particles[0].position = D3DXVECTOR3(1, 2, 3);
    emitter->particles[0].size = 0.5f;
    emitter->particles[1].position = D3DXVECTOR3(-1, 4, 3);
    emitter->particles[1].size = 0.25f;
    const QNL::EmitterBounds box = emitter->getBounds();
    EXPECT_EQ(box.boxMin, D3DXVECTOR3(-1.5f, 1.5f, 2.5f));
    EXPECT_EQ(box.boxMax, D3DXVECTOR3(1.5f, 4.5f, 3.5f));
    EXPECT_EQ(box.boxHalfSize, D3DXVECTOR3(1.5f, 1.5f, 0.5f));
    EXPECT_EQ(box.boxCenter, D3DXVECTOR3(0.0f, 3.0f, 3.0f));
}

TEST(Emitter, parametersWrittenAndReadBackKeepTheirValues) {
    Emitter source(D3DXVECTOR3(0, 0, 0));
    source.bornRate = 12.5f;
    source.lifeTime = 3.25f;
    source.lifeTimeVariation = 0.125f;
    source.particleSize = 4.0f;
    source.particleSizeVariation = 1.0f / 3.0f;
    source.particleRotation = -0.5f;
    source.particleRotationVariation = 0.75f;
    source.startAngle = 0.5f;
    source.startAngleVariation = 1.0f;
    source.speed = D3DXVECTOR3(0, 1.5f, 0);
    source.speedVariation = D3DXVECTOR3(0.1f, 0.2f, 0.3f);
    source.acceleration = D3DXVECTOR3(0.1f, -0.1f, 1e-5f);
    source.lifetimeColor.keys = {QNL::GradientKey{1, 0.5f, 0, 1, 0}, QNL::GradientKey{0, 0, 1, 0, 1}};
    source.lifetimeSize.points[1].y = 2.0f;
    source.lifetimeSize.points[1].type = 1;
    source.lifetimeSize.bake();
    pugi::xml_document document;
    source.getParameters(document.append_child("emitter"));

    const char* names[] = {"Born rate",
                           "LifeTime",
                           "LifeTime Variation",
                           "ParticleSize",
                           "ParticleSize Variation",
                           "ParticleRotation",
                           "ParticleRotation Variation",
                           "StartAngle",
                           "StartAngle Variation",
                           "Speed",
                           "Speed Variation",
                           "Acceleration",
                           "Lifetime color",
                           "Lifetime size"};
    pugi::xml_node value = document.child("emitter").first_child();
    for (const char* name : names) {
        ASSERT_TRUE(value) << name;
        EXPECT_STREQ(value.attribute("name").value(), name);
        value = value.next_sibling();
    }
    const pugi::xml_node angle =
        document.child("emitter").find_child_by_attribute("name", "StartAngle Variation");
    EXPECT_STREQ(angle.text().get(), "57.2958") << "written in degrees";
    const pugi::xml_node speed = document.child("emitter").find_child_by_attribute("name", "Speed Variation");
    EXPECT_STREQ(speed.text().get(), "0.1 0.2 0.3");

    Emitter copy(D3DXVECTOR3(0, 0, 0));
    copy.emitAccumulator = 0.5f;
    copy.setParameters(document);
    EXPECT_FLOAT_EQ(copy.bornRate, 12.5f);
    EXPECT_EQ(copy.emitAccumulator, 0.0f);
    EXPECT_FLOAT_EQ(copy.lifeTime, 3.25f);
    EXPECT_FLOAT_EQ(copy.lifeTimeVariation, 0.125f);
    EXPECT_NEAR(copy.particleSizeVariation, 1.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(copy.particleRotation, -0.5f);
    EXPECT_FLOAT_EQ(copy.particleRotationVariation, 0.75f);
    EXPECT_NEAR(copy.startAngle, 0.5f, 1e-5f);
    EXPECT_NEAR(copy.startAngleVariation, 1.0f, 1e-5f);
    EXPECT_EQ(copy.speed, D3DXVECTOR3(0, 1.5f, 0));
    EXPECT_FLOAT_EQ(copy.acceleration.z, 1e-5f);
    ASSERT_EQ(copy.lifetimeColor.keys.size(), 2u);
    EXPECT_FLOAT_EQ(copy.lifetimeColor.keys[0].g, 0.5f);
    EXPECT_EQ(copy.lifetimeSize.points[1].type, 2) << "the symmetric types swap";
    EXPECT_NEAR(copy.lifetimeSize.value(0.75f), source.lifetimeSize.value(0.75f), 1e-5f);
}

TEST(Emitter, parameterTextThatIsNoNumberReadsZeroAndMissingOnesKeepTheirValues) {
    pugi::xml_document document;
    document.load_string("<root><group><value name='LifeTime'>soon</value>"
                         "<value name='Speed'>2 3</value></group></root>");
    Emitter emitter(D3DXVECTOR3(0, 0, 0));
    emitter.setParameters(document.child("root"));
    EXPECT_EQ(emitter.lifeTime, 0.0f);
    EXPECT_EQ(emitter.speed, D3DXVECTOR3(2, 3, 0));
    EXPECT_EQ(emitter.bornRate, 100.0f);
    EXPECT_EQ(emitter.speedVariation, D3DXVECTOR3(0.1f, 0.1f, 0.1f));
}

void setZeroRate() {
    Emitter emitter(D3DXVECTOR3(0, 0, 0));
    emitter.setBornRate(0.0f);
}

TEST(EmitterDeathTest, aRateThatIsNotPositiveStopsTheProgram) {
    EXPECT_EXIT(setZeroRate(), ::testing::KilledBySignal(SIGABRT), "");
}

} // namespace

// Drawing needs the device: a fresh graphics object per test.
class EmitterDraw : public rendertest::RenderTest {};

TEST_F(EmitterDraw, tenThousandParticlesDrawTheLowest8192FromOneBuffer) {
    device()->init();
    {
        Emitter emitter(D3DXVECTOR3(0, 0, 0));
        emitter.particles.resize(10000);
        // Heights 0..9999 in a scattered order.
        for (size_t i = 0; i < emitter.particles.size(); ++i) {
            emitter.particles[i].position = D3DXVECTOR3(0, float((i * 7919) % 10000), 0);
            emitter.particles[i].size = 1.0f;
            emitter.particles[i].age = 0.5f;
        }
        device()->resetDrawCalls();
        emitter.render(*device(), 0);
        EXPECT_EQ(device()->getDrawCalls(), 1);
        ASSERT_TRUE(emitter.vertexBuffer);
        EXPECT_GE(emitter.vertexBuffer->byteWidth(), 10240u * sizeof(QNL::ParticleVertex));
        EXPECT_EQ(QNL::particlesVB.usedCount(), 1u);
        // The first 8192 of the order are the lowest particles, lowest first.
        for (uint32_t i = 0; i < Emitter::maxDrawnParticles; i += 1021)
            EXPECT_EQ(emitter.sortKeys[i].first, float(i));
    }
    EXPECT_EQ(QNL::particlesVB.usedCount(), 0u) << "the buffer goes back to its pool";
}
