// Undergrowth: the table "cfg/undergrowth.csv" grouped into layers with their seeds, the
// seeded generation of a patch over a ground given by the test, and the window of patches a
// layer keeps around the camera, which comes back identical when the camera returns.
#include "tests/support/StopChecks.h"
#include "tests/support/TestFiles.h"

#include <engine/jobs/AsyncJob.h>
#include <engine/scene/Camera.h>
#include <engine/scene/PrefabManager.h>
#include <game/render/UndergrowthLayer.h>
#include <game/script/SimplexNoise.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace QNL;

namespace {

const char* const undergrowthHeader =
    "radius,density,isGrass,removeOnBuildings,octaves,persistance,coordScale,offset,scale,modelScaleMin,"
    "modelScaleMax,aoMin,aoMax,heightMin,heightMax,tiltMin,tiltMax,prefab\n"
    "skipped second header row\n";

// A ground of N x N cells: height x + y / 10, slope y (degrees), AO x - 20, building mask on
// column 5.
UndergrowthGround rampGround(int32_t n) {
    UndergrowthGround g;
    g.size = n;
    g.height = [n](float x, float y) { return x < 0 || y < 0 || x >= n || y >= n ? -10.0f : x + y / 10.0f; };
    g.slope = [n](float x, float y) {
        return x < 0 || y < 0 || x >= n || y >= n ? uint8_t(0) : static_cast<uint8_t>(int(y));
    };
    g.ao = [](float x, float) { return static_cast<int8_t>(int(x) - 20); };
    g.built = [](int32_t x, int32_t) { return x == 5; };
    return g;
}

// A row that places an instance on every attempt that its terrain tests pass.
UndergrowthParams everyAttempt(int32_t density, uint32_t salt = 1234) {
    UndergrowthParams p;
    p.radius = 0;
    p.density = density;
    p.octaves = 1;
    p.persistance = 0.5f;
    p.coordScale = 0.1f;
    p.scale = 0.0f;
    p.offset = 1.0f;
    p.seedSalt = salt;
    return p;
}

std::vector<InstanceRecord> generated(int32_t x, int32_t y, int32_t n, const std::vector<UndergrowthParams>& rows) {
    auto patch = UndergrowthPatch::create(x, y, 8, n);
    patch->generate(rows, rampGround(n));
    return patch->instances;
}

bool sameRecords(const std::vector<InstanceRecord>& a, const std::vector<InstanceRecord>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

// The records' bytes in byte order: the batch lists patches in the order of the layer's list,
// which depends on the way the window was reached.
std::multiset<std::string> recordBytes(const std::vector<InstanceRecord>& records) {
    std::multiset<std::string> out;
    for (const InstanceRecord& r : records)
        out.insert(std::string(reinterpret_cast<const char*>(&r), sizeof r));
    return out;
}

class Undergrowth : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openLogFile());
        // Prefabs without meshes: no model files or device are needed.
        PrefabManager::getInstance()->setMeshMaker([](const std::wstring&) { return RefPtr<TriMesh>(); });
    }
    void TearDown() override {
        releaseUndergrowth();
        EXPECT_EQ(undergrowthLayerCount.load(), 0);
        EXPECT_EQ(undergrowthPatchCount.load(), 0);
        PrefabManager::getInstance()->releasePrefabs();
        PrefabManager::getInstance()->setMeshMaker(nullptr);
    }
};

} // namespace

TEST_F(Undergrowth, rowsOfOnePrefabFormOneLayerWithSaltsFromTheRowThatMadeIt) {
    testsupport::writeFile("cfg/undergrowth.csv", std::string(undergrowthHeader) +
                                                      "10,50,,,3,0.5,0.1,,,,,,,,,,,bush\n"
                                                      "20,40,1,1,2,0.4,0.2,0.5,2,0.5,1.5,200,,,30,,30,fern\n"
                                                      "5,30,0,0,1,0.3,0.3,,,,,,40,1,,,,bush\n"
                                                      "5,30,0,0,1,0.3,0.3,,,,,,,,,,,Bush\n");
    loadUndergrowthConfig();
    ASSERT_EQ(undergrowthLayers.size(), 3u);
    std::vector<std::string> names;
    for (const auto& layer : undergrowthLayers)
        names.push_back(layer->prefabName);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"bush", "fern", "Bush"}));
    for (const auto& layer : undergrowthLayers) {
        SCOPED_TRACE(layer->prefabName);
        if (layer->prefabName == "bush") {
            EXPECT_EQ(layer->index, 0);
            ASSERT_EQ(layer->params.size(), 2u);
            EXPECT_EQ(layer->params[0].seedSalt, 1234u);
            EXPECT_EQ(layer->params[1].seedSalt, 2468u);
            // Defaults of empty cells, and range flags from the raw cells.
            const UndergrowthParams& first = layer->params[0];
            EXPECT_EQ(first.scale, 1.0f);
            EXPECT_EQ(first.offset, 0.0f);
            EXPECT_FALSE(first.isGrass || first.removeOnBuildings || first.hasAoRange || first.hasHeightRange ||
                         first.hasTiltRange);
            EXPECT_EQ(first.aoMin, -127);
            EXPECT_EQ(first.tiltMax, 255);
            const UndergrowthParams& second = layer->params[1];
            EXPECT_TRUE(second.hasAoRange);
            EXPECT_EQ(second.aoMin, -127);
            EXPECT_EQ(second.aoMax, 40);
            EXPECT_TRUE(second.hasHeightRange);
            EXPECT_EQ(second.heightMin, 1.0f);
            EXPECT_EQ(second.heightMax, 500.0f);
        } else if (layer->prefabName == "fern") {
            EXPECT_EQ(layer->index, 654);
            ASSERT_EQ(layer->params.size(), 1u);
            const UndergrowthParams& p = layer->params[0];
            EXPECT_EQ(p.seedSalt, 654u + 1234u);
            EXPECT_TRUE(p.isGrass && p.removeOnBuildings);
            EXPECT_EQ(p.aoMin, -56); // 200 kept in a signed byte
            EXPECT_EQ(p.aoMax, 127);
            EXPECT_TRUE(p.hasHeightRange);
            EXPECT_EQ(p.heightMin, -100.0f);
            EXPECT_EQ(p.heightMax, 30.0f);
            EXPECT_TRUE(p.hasTiltRange);
            EXPECT_EQ(p.tiltMin, 0);
            EXPECT_EQ(p.tiltMax, 30);
            EXPECT_EQ(p.modelScaleMin, 0.5f);
            EXPECT_EQ(p.modelScaleMax, 1.5f);
        } else {
            EXPECT_EQ(layer->index, 3 * 654); // letter case makes a layer of its own
        }
    }
    EXPECT_TRUE(testsupport::logContains("config defines 4 undergrowth layers"));
    EXPECT_TRUE(testsupport::logContains("init 3th undergrowth layer"));
    EXPECT_TRUE(testsupport::logContains("layer merged to ["));

    // The shipped table names every column and reads without stopping.
    releaseUndergrowth();
    testsupport::writeFile("cfg/undergrowth.csv", testsupport::readFile(BRK_SOURCE_DIR "/data/cfg/undergrowth.csv"));
    loadUndergrowthConfig();
    EXPECT_FALSE(undergrowthLayers.empty());
    // cleanUndergrowth keeps layers and rows.
    const size_t layers = undergrowthLayers.size();
    cleanUndergrowth();
    EXPECT_EQ(undergrowthLayers.size(), layers);
}

TEST_F(Undergrowth, aMissingColumnStopsEvenWhenItHasADefault) {
    std::string header = undergrowthHeader;
    header.replace(header.find(",tiltMax"), 8, "");
    testsupport::writeFile("cfg/undergrowth.csv", header + "10,50,,,3,0.5,0.1,,,,,,,,,,bush\n");
    EXPECT_STOPS_LOGGING(loadUndergrowthConfig(), "Column [tiltMax] doesn't exists");
}

TEST_F(Undergrowth, attemptsFollowTheDensityAndTheFirstDrawIsTheMinimalStandardStep) {
    const struct {
        int32_t density;
        size_t attempts;
    } cases[] = {{0, 1},        {1, 1},        {2, 1},      {3, 1}, {4, 2}, {50, 32}, {100, 64}, {-2000000000, 1},
                 {10000, 6400}, {10001, 6400}, {INT32_MAX, 6400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.density);
        EXPECT_EQ(generated(16, 16, 64, {everyAttempt(c.density)}).size(), c.attempts);
    }
    // A table's density past the bound is read as the bound, with a warning.
    testsupport::writeFile("cfg/undergrowth.csv",
                           std::string(undergrowthHeader) + "10,2147483647,,,3,0.5,0.1,,,,,,,,,,,bush\n");
    loadUndergrowthConfig();
    ASSERT_EQ(undergrowthLayers.size(), 1u);
    EXPECT_EQ(undergrowthLayers[0]->params[0].density, UndergrowthParams::maxDensity);
    EXPECT_TRUE(testsupport::logContains("undergrowth density 2147483647 of row 0 above 10000, 10000 taken"));
    // Patch (0, 0) with salt 1234 seeds 1234 ^ 1234 = 0, which becomes 1: the first step gives
    // 48271, so x = 48270 / 2147483646 * 9 over the range [0, 9).
    const std::vector<InstanceRecord> first = generated(0, 0, 64, {everyAttempt(1)});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].translation[0], static_cast<float>(48270.0 * (1.0 / 2147483646.0) * 9.0));
    EXPECT_EQ(first[0].one, 1.0f);
    EXPECT_EQ(first[0].parameters[0], 0x3C00); // half 1.0
}

TEST_F(Undergrowth, terrainTestsAndNoiseDecideWhichAttemptsPlace) {
    const int32_t n = 64;
    auto only = [&](UndergrowthParams p, int32_t x = 16, int32_t y = 16) { return generated(x, y, n, {p}); };
    UndergrowthParams grass = everyAttempt(100);
    grass.isGrass = true;
    EXPECT_TRUE(only(grass).empty());
    UndergrowthParams noOctaves = everyAttempt(100);
    noOctaves.octaves = 0;
    noOctaves.scale = 1.0f;
    noOctaves.offset = 0.0f;
    EXPECT_TRUE(only(noOctaves).empty());

    // Slope is the row y here: a tilt range of 0..20 keeps rows below 21 only.
    UndergrowthParams tilt = everyAttempt(100);
    tilt.hasTiltRange = true;
    tilt.tiltMax = 20;
    const auto tilted = only(tilt, 16, 16);
    EXPECT_FALSE(tilted.empty());
    EXPECT_LT(tilted.size(), 64u);
    for (const InstanceRecord& r : tilted)
        EXPECT_LT(r.translation[2], 21.0f);

    // Height x + y / 10 with only heightMax 20 set: from -100 up to 20.
    UndergrowthParams height = everyAttempt(100);
    height.hasHeightRange = true;
    height.heightMax = 20.0f;
    for (const InstanceRecord& r : only(height, 16, 16)) {
        EXPECT_LE(r.translation[1], 20.0f);
        EXPECT_FLOAT_EQ(r.translation[1], r.translation[0] + r.translation[2] / 10.0f);
    }

    // Nothing on the building column 5 when the row asks for it.
    UndergrowthParams buildings = everyAttempt(100);
    buildings.removeOnBuildings = true;
    const auto kept = only(buildings, 0, 0);
    EXPECT_LT(kept.size(), 64u);
    for (const InstanceRecord& r : kept)
        EXPECT_NE(int(r.translation[0]), 5);

    // With offset 0 and scale 1 an attempt places exactly where the noise is positive.
    UndergrowthParams noisy = everyAttempt(100);
    noisy.scale = 1.0f;
    noisy.offset = 0.0f;
    for (const InstanceRecord& r : only(noisy))
        EXPECT_GT(octaveNoise2d(1.0f, 0.5f, 0.1f, r.translation[0], r.translation[2]), 0.0f);

    // The last column of a land of 64 draws x from [56, 63).
    for (const InstanceRecord& r : only(everyAttempt(100), 56, 56)) {
        EXPECT_GE(r.translation[0], 56.0f);
        EXPECT_LT(r.translation[0], 63.0f);
        EXPECT_LT(r.translation[2], 63.0f);
    }
}

TEST_F(Undergrowth, rowsAreSeededApartAndAPatchGeneratesTheSameTwice) {
    UndergrowthParams a = everyAttempt(30, 1234), b = everyAttempt(30, 2468), grass = everyAttempt(30, 1234);
    grass.isGrass = true;
    const auto both = generated(24, 8, 128, {a, b});
    EXPECT_TRUE(sameRecords(both, generated(24, 8, 128, {a, b})));
    // A grass row in front changes nothing of the other row's instances.
    EXPECT_TRUE(sameRecords(generated(24, 8, 128, {b}), generated(24, 8, 128, {grass, b})));
    // Another corner or another salt gives other instances.
    EXPECT_FALSE(sameRecords(both, generated(32, 8, 128, {a, b})));
    EXPECT_FALSE(sameRecords(generated(24, 8, 128, {a}), generated(24, 8, 128, {b})));
}

namespace {

class UndergrowthWindow : public Undergrowth {
protected:
    void SetUp() override {
        Undergrowth::SetUp();
        layer = std::make_shared<UndergrowthLayer>(0, "windowBush");
        layer->setGround(rampGround(128));
    }
    void TearDown() override {
        layer.reset();
        Undergrowth::TearDown();
    }
    // Runs the layer's update job for a camera at (x, 50, z) looking down.
    void updateAt(float x, float z) {
        camera.lookAt(D3DXVECTOR3(x, 50.0f, z), D3DXVECTOR3(x, 0.0f, z + 1.0f), D3DXVECTOR3(0, 1, 0));
        const std::shared_ptr<AsyncJob> job = layer->updateJob(&camera);
        EXPECT_EQ(job->getName(), "UndergrowthUpdate");
        job->execute();
    }
    // Each patch's records by its corner.
    std::map<std::pair<int32_t, int32_t>, std::vector<InstanceRecord>> patchRecords() const {
        std::map<std::pair<int32_t, int32_t>, std::vector<InstanceRecord>> out;
        for (const auto& p : layer->patches)
            out[{p->x, p->y}] = p->instances;
        return out;
    }
    std::set<std::pair<int32_t, int32_t>> corners() const {
        std::set<std::pair<int32_t, int32_t>> out;
        for (const auto& p : layer->patches)
            out.insert({p->x, p->y});
        return out;
    }

    std::shared_ptr<UndergrowthLayer> layer;
    Camera camera;
};

} // namespace

TEST_F(UndergrowthWindow, theWindowFollowsTheLargestRadiusAndIsClampedIntoTheLand) {
    const struct {
        int32_t radius;
        float x, z;
        size_t patches;
        std::pair<int32_t, int32_t> lowest, highest;
    } cases[] = {
        {0, 40.0f, 40.0f, 9, {32, 32}, {48, 48}},
        {7, 40.0f, 40.0f, 9, {32, 32}, {48, 48}},
        {8, 40.0f, 40.0f, 25, {24, 24}, {56, 56}},
        {15, 40.0f, 40.0f, 25, {24, 24}, {56, 56}},
        {0, -3.5f, 40.0f, 6, {0, 32}, {8, 48}},      // truncation toward zero: column 0
        {0, 5000.0f, -900.0f, 1, {120, 0}, {120, 0}}, // far off the land: its corner stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + " at " + std::to_string(c.x) + "," + std::to_string(c.z));
        layer->clear();
        layer->params.clear();
        UndergrowthParams near = everyAttempt(10), far = everyAttempt(10);
        far.radius = c.radius;
        layer->addParams(near);
        layer->addParams(far);
        updateAt(c.x, c.z);
        const auto got = corners();
        EXPECT_EQ(got.size(), c.patches);
        EXPECT_EQ(*got.begin(), c.lowest);
        EXPECT_EQ(*got.rbegin(), c.highest);
        EXPECT_TRUE(layer->newPatches.empty());
        for (size_t i = 1; i < layer->patches.size(); ++i)
            EXPECT_LT(layer->patches[i - 1]->key(), layer->patches[i]->key());
    }
}

// A camera a script sent beyond any map, or to no number, keeps the patches around the last
// place instead of a window from an undefined conversion.
TEST_F(UndergrowthWindow, aCameraBeyondAnyMapKeepsThePatches) {
    layer->addParams(everyAttempt(10));
    updateAt(40.0f, 40.0f);
    const auto before = corners();
    ASSERT_EQ(before.size(), 9u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> places[] = {{nan, 40.0f}, {40.0f, nan}, {3.0e9f, 40.0f}, {40.0f, -1.0e30f}};
    for (const auto& place : places) {
        SCOPED_TRACE(std::to_string(place.first) + "," + std::to_string(place.second));
        updateAt(place.first, place.second);
        EXPECT_EQ(corners(), before);
    }
}

TEST_F(UndergrowthWindow, undergrowthComesBackIdenticalWhenTheCameraReturns) {
    layer->addParams(everyAttempt(40));
    updateAt(40.0f, 40.0f);
    const auto before = recordBytes(layer->getBatch().instances);
    ASSERT_EQ(before.size(), 9u * 25u);
    const auto windowBefore = corners();
    const auto patchesBefore = patchRecords();

    // Standing still: no patch is made, nothing is sorted or rebuilt.
    layer->getBatch().dirty = 0;
    const auto* firstPatch = layer->patches.front().get();
    updateAt(41.0f, 42.0f);
    EXPECT_EQ(layer->getBatch().dirty, 0);
    EXPECT_EQ(layer->patches.front().get(), firstPatch);

    // One patch along x: one column goes, one comes, one rebuild.
    updateAt(48.5f, 40.0f);
    EXPECT_EQ(layer->getBatch().dirty, 1);
    const auto moved = corners();
    EXPECT_EQ(moved.size(), 9u);
    EXPECT_EQ(moved.count({32, 40}), 0u);
    EXPECT_EQ(moved.count({56, 40}), 1u);
    EXPECT_EQ(layer->getBatch().instances.size(), 9u * 25u);

    // Back again: the dropped column is made again, with the very same instances.
    updateAt(40.0f, 40.0f);
    EXPECT_EQ(corners(), windowBefore);
    for (const auto& [corner, records] : patchRecords())
        EXPECT_TRUE(sameRecords(records, patchesBefore.at(corner))) << corner.first << "," << corner.second;
    EXPECT_EQ(recordBytes(layer->getBatch().instances), before);

    // After clear every patch is made again and the batch is rebuilt, though nothing dropped.
    layer->clear();
    layer->getBatch().dirty = 0;
    updateAt(40.0f, 40.0f);
    EXPECT_EQ(layer->getBatch().dirty, 1);
    EXPECT_EQ(recordBytes(layer->getBatch().instances), before);

    // Refitted heights reach the patches, not the batch's copies.
    layer->setGround([] {
        UndergrowthGround raised = rampGround(128);
        raised.height = [](float, float) { return 77.0f; };
        return raised;
    }());
    layer->updateHeights();
    EXPECT_EQ(layer->patches.front()->instances.front().translation[1], 77.0f);
    EXPECT_EQ(recordBytes(layer->getBatch().instances), before);

    // The map's requests wait for the frame's start of the updates; a clean wins over a refit.
    applyUndergrowthRequests(); // what earlier landscapes asked for
    undergrowthLayers.push_back(layer);
    layer->setGround([] {
        UndergrowthGround lowered = rampGround(128);
        lowered.height = [](float, float) { return 5.0f; };
        return lowered;
    }());
    requestUndergrowthHeights();
    EXPECT_EQ(layer->patches.front()->instances.front().translation[1], 77.0f);
    applyUndergrowthRequests();
    EXPECT_FALSE(layer->patches.empty());
    if (!layer->patches.empty()) {
        EXPECT_EQ(layer->patches.front()->instances.front().translation[1], 5.0f);
    }
    requestUndergrowthHeights();
    requestUndergrowthClean();
    applyUndergrowthRequests();
    EXPECT_TRUE(layer->patches.empty());
    applyUndergrowthRequests(); // nothing left to do
    undergrowthLayers.pop_back();
}
