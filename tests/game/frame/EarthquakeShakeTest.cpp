// The camera shake of an earthquake: none while the quake is not active, fading with the
// focus point's distance from the quake (never below 0.05 of its strength), also 0.05 of its
// strength beyond the configured fade distance.
#include <game/frame/FrameUpdate.h>
#include <game/world/Earthquake.h>

#include <gtest/gtest.h>

namespace {

TEST(EarthquakeShake, fadesWithTheDistanceAndStopsWithTheQuake) {
    QNL::Earthquake quake;
    quake.pos = D3DXVECTOR2(100.0f, 200.0f);
    quake.strength = 2.0f;
    // Only x and z of the focus count: the map's y is the vector's z.
    const D3DXVECTOR3 atCentre(100.0f, 50.0f, 200.0f);
    EXPECT_FLOAT_EQ(QNL::earthquakeShakeAmplitude(quake, atCentre, 80.0f), 0.0f) << "not active";

    quake.realTimeLeft = 1000;
    const struct {
        float dx;
        float amplitude;
    } cases[] = {{0.0f, 2.0f}, {40.0f, 1.0f}, {78.0f, 0.1f}, {79.9f, 0.1f}, {80.0f, 0.1f}, {500.0f, 0.1f}};
    for (const auto& c : cases) {
        const D3DXVECTOR3 focus(100.0f + c.dx, 0.0f, 200.0f);
        EXPECT_NEAR(QNL::earthquakeShakeAmplitude(quake, focus, 80.0f), c.amplitude, 1e-4f) << c.dx;
    }
    EXPECT_NEAR(QNL::earthquakeShakeAmplitude(quake, D3DXVECTOR3(100.0f, 0.0f, 240.0f), 80.0f), 1.0f, 1e-4f)
        << "the map's y is the vector's z";
    EXPECT_NEAR(QNL::earthquakeShakeAmplitude(quake, atCentre, 0.0f), 0.1f, 1e-4f) << "no radius";
    quake.realTimeLeft = 0;
    quake.timeLeft = 5;
    EXPECT_FLOAT_EQ(QNL::earthquakeShakeAmplitude(quake, atCentre, 80.0f), 2.0f);
}

} // namespace
