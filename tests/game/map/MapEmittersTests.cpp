// The map's particles without a device: the dust bursts of the build tools and of the
// disasters, the dust description read once, and the advance of the buildings' emitters and
// of the dust.
#include "tests/support/BuildingModelTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <engine/core/Log.h>
#include <engine/scene/Emitter.h>
#include <game/map/GameMap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

using namespace QNL;

namespace {

size_t dustLogCount(const std::string& exact) {
    size_t count = 0;
    for (const std::string& message : testsupport::logMessages())
        count += message == exact ? 1 : 0;
    return count;
}

// A map of its own, a "cfg/grad" of the test's own (a link to the shipped one is dropped
// first) holding the ground gradient and, when given, the dust description.
class MapDust : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openLogFile());
        GameMap::destroyInstance();
        std::error_code ignored;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status("cfg", ignored)))
            std::filesystem::remove("cfg");
        testsupport::writeFile("cfg/grad/ground.xml",
                               "<gradient><color pos='0' r='0.5' g='0.4' b='0.3' a='1'/>"
                               "<color pos='1' r='0.5' g='0.4' b='0.3' a='0'/></gradient>");
    }
    void TearDown() override {
        GameMap::destroyInstance();
        std::error_code ignored;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status("cfg", ignored)))
            std::filesystem::remove_all("cfg", ignored);
    }
    GameMap& map() { return *GameMap::getInstance(); }
    size_t dust() { return map().getDustEmitter() ? map().getDustEmitter()->getParticleCount() : 0; }
};

TEST_F(MapDust, burstsEmitTwoParticlesPerCellOfTheirBoxAndAnEmptyBoxNone) {
    testsupport::setLandHeights(16, std::vector<float>(16 * 16, 1.5f));
    const struct {
        bool area;
        float width, length, intensity;
        int x0, y0, x1, y1;
        size_t particles;
    } cases[] = {
        {false, 2.0f, 3.0f, 0.0f, 0, 0, 0, 0, 12},
        // A box without area sets no rate (which would stop the program) and emits nothing.
        {false, 0.0f, 3.0f, 0.0f, 0, 0, 0, 0, 0},
        {false, 0.5f, 0.5f, 0.0f, 0, 0, 0, 0, 1},
        {true, 0.0f, 0.0f, 1.5f, 5, 5, 5, 5, 3},
        {true, 0.0f, 0.0f, 0.0f, 5, 5, 5, 5, 0},
        // A burst is never more than the emitter draws, however wide the rectangle, and one that
        // is no number is none.
        {true, 0.0f, 0.0f, 1.0f, INT_MIN, 0, INT_MAX, 0, Emitter::maxDrawnParticles},
        {true, 0.0f, 0.0f, 1e30f, 0, 0, 15, 15, Emitter::maxDrawnParticles},
        {true, 0.0f, 0.0f, INFINITY, 0, 0, 15, 15, 0},
        {false, INFINITY, 3.0f, 0.0f, 0, 0, 0, 0, 0},
        {true, 0.0f, 0.0f, 1.0f, 2, 3, 5, 4, 16},
    };
    for (const auto& c : cases) {
        const size_t before = dust();
        if (c.area)
            map().emitAreaDust(c.x0, c.y0, c.x1, c.y1, c.intensity);
        else
            map().emitBuildDust(c.width, c.length, 0.5f, 4.0f, 6.0f);
        EXPECT_EQ(dust() - before, c.particles) << c.area << " " << c.width << " " << c.intensity;
    }
    const Emitter& emitter = *map().getDustEmitter();
    EXPECT_EQ(emitter.position, D3DXVECTOR3(4.0f, 1.5f, 4.0f)) << "the last rectangle's centre on the ground";
    EXPECT_FALSE(emitter.enabled) << "the dust never emits by itself";
    EXPECT_EQ(emitter.bornRate, 16.0f);
    EXPECT_EQ(map().getLastDustEmission().particles, 16u);
    EXPECT_EQ(map().getDustEmissionCount(), 6u);
    EXPECT_EQ(map().getDustParticleCount(), 19u + 2 * Emitter::maxDrawnParticles);
    // The colour is the ground gradient, the size a constant 1.
    EXPECT_FLOAT_EQ(emitter.lifetimeColor.getColor(0.5f).y, 0.4f);
    EXPECT_NEAR(emitter.lifetimeSize.value(0.3f), 1.0f, 1e-6f);
    EXPECT_NEAR(emitter.lifetimeSize.value(0.9f), 1.0f, 1e-6f);
}

TEST_F(MapDust, theDustDescriptionIsReadOnceAndAMissingOneIsWarnedOf) {
    const Emitter defaults(D3DXVECTOR3(0, 0, 0));
    map().emitBuildDust(1.0f, 1.0f, 0.0f, 2.0f, 2.0f);
    EXPECT_EQ(dustLogCount("Load XMl config for tornado particles FAILED!"), 1u);
    EXPECT_EQ(map().getDustEmitter()->speed, defaults.speed);
    EXPECT_EQ(map().getDustEmitter()->particleSize, defaults.particleSize);
    EXPECT_EQ(dust(), 2u) << "the burst comes all the same";

    GameMap::destroyInstance();
    testsupport::writeFile("cfg/grad/tornado.xml", "<speed>0 2 0</speed><accel>0 -1</accel><size>3 0.5</size>"
                                                   "<angle>0.5 1</angle><speedVar>1 1 1</speedVar>");
    map().emitAreaDust(0, 0, 1, 1, 1.0f);
    testsupport::writeFile("cfg/grad/tornado.xml", "<speed>9 9 9</speed>");
    map().emitAreaDust(0, 0, 1, 1, 1.0f);
    const Emitter& emitter = *map().getDustEmitter();
    EXPECT_EQ(emitter.speed, D3DXVECTOR3(0, 2, 0));
    EXPECT_EQ(emitter.acceleration, D3DXVECTOR3(0, -1, 0)) << "a missing number reads 0";
    EXPECT_EQ(emitter.particleSize, 3.0f);
    EXPECT_EQ(emitter.particleSizeVariation, 0.5f);
    EXPECT_EQ(emitter.startAngleVariation, 1.0f);
    EXPECT_EQ(emitter.particleRotation, defaults.particleRotation) << "no element: the emitter's own value";
    EXPECT_EQ(dustLogCount("Load XMl config for tornado particles FAILED!"), 1u);
}

TEST_F(MapDust, theDustMovesWithTheUpdateStepNotWithTheBuildingsEmitters) {
    map().emitBuildDust(2.0f, 2.0f, 0.0f, 2.0f, 2.0f);
    ASSERT_EQ(dust(), 8u);
    map().updateEmitter(2000);
    EXPECT_EQ(dust(), 8u);
    // Lifetimes of 1 +- 0.5 s are over after two seconds.
    map().updateBuildSmokeEmitter(2.0f);
    EXPECT_EQ(dust(), 0u);
}

class MapBuildingEmitters : public modeltest::BuildingModelWorld {
protected:
    MapBuildingEmitters() {
        writeModelPrefabs("<pivot name=\"Smoke_1\" pos=\"1 2 0\" size=\"0.5 0.5 0.5\"/>"
                          "<pivot name=\"Fire_1\" pos=\"0 1 0\" size=\"2 1 3\"/>",
                          "mapfire");
        config = modelConfig("PlainHouse", 2, 2, "mapfire");
    }
    BuildingConfig config;
};

TEST_F(MapBuildingEmitters, theFrameTimeAdvancesEveryBuildingsEmitter) {
    std::shared_ptr<Building> burning = placeBuilt(&config, 20.0f, 20.0f);
    std::shared_ptr<Building> heated = placeBuilt(&config, 30.0f, 20.0f);
    std::shared_ptr<Building> cold = placeBuilt(&config, 40.0f, 20.0f);
    for (Building* building : {burning.get(), heated.get(), cold.get()})
        building->updateModel();
    burning->startFire();
    heated->heatingTimer = 5000;
    for (Building* building : {burning.get(), heated.get(), cold.get()})
        building->updateEmitters();
    ASSERT_TRUE(burning->hasEmitter() && heated->hasEmitter());
    EXPECT_FALSE(cold->hasEmitter());
    GameMap::getInstance()->updateEmitter(3000);
    // Flames at 12 a second, smoke at 10 / 3 a second, for three seconds.
    EXPECT_NEAR(double(burning->emitter->getParticleCount()), 36.0, 1.0);
    EXPECT_NEAR(double(heated->emitter->getParticleCount()), 10.0, 1.0);
    // Particles move from the step after their birth: a second more lifts the flames.
    GameMap::getInstance()->updateEmitter(1000);
    float highest = 0.0f;
    for (const Particle& p : burning->emitter->particles)
        highest = std::max(highest, p.position.y);
    EXPECT_GT(highest, 2.5f) << "flames rise from their pivot";
}

} // namespace
