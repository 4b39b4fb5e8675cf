// The water distance field and flow map worked out on the CPU ahead of the frames, against what
// the passes leave on the device, and their hand-over to the first frame's update.
#include "HeightMapGpuTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using hgputest::HeightMapGpuTest;

constexpr int aheadSize = 40; // no multiple of 16: the groups overhang the texture

// An island with a bay, a lone land texel beside a texel exactly at sea level (water), and a
// strip of land on the bottom edge; the rest is sea.
void dfAheadLand(QNL::HeightMap& map) {
    std::vector<float>& heights = map.getHeights();
    for (int y = 0; y < aheadSize; ++y)
        for (int x = 0; x < aheadSize; ++x) {
            const float dx = float(x - 12) / 7.0f, dy = float(y - 14) / 9.0f;
            const bool island = dx * dx + dy * dy < 1.0f && !(x >= 11 && x <= 13 && y >= 15);
            const bool strip = y == aheadSize - 1 && x >= 22;
            heights[size_t(y) * aheadSize + x] = island ? 4.0f + float(x % 3) : strip ? 0.5f : -2.0f - float(y % 4);
        }
    heights[8 * aheadSize + 31] = 0.25f;
    heights[8 * aheadSize + 32] = 0.0f;
}

class HeightMapDistanceAhead : public HeightMapGpuTest {
protected:
    // The field and flow map the passes leave for the map's heights.
    void settleWithPasses(QNL::HeightMap& map, std::vector<float>& field, std::vector<uint32_t>& flow) {
        map.createHeightmapTexture();
        map.createFlowMapTexture();
        for (int frame = 0; frame < 3; ++frame)
            map.updateGPU(rd);
        ASSERT_EQ(map.getDistancePasses(), aheadSize);
        field = readFloats(map.getDistanceTexture());
        flow = readBack(map.getFlowMapTexture());
    }
};

// The channel c (0 = x) of a flow texel as its signed byte.
int flowChannel(uint32_t texel, int c) { return int(int8_t(texel >> (8 * c))); }

TEST_F(HeightMapDistanceAhead, theFieldAndFlowWorkedOutAheadAreTheOnesThePassesLeave) {
    QNL::HeightMap map(aheadSize, 0u, 0);
    dfAheadLand(map);
    std::vector<float> passField;
    std::vector<uint32_t> passFlow;
    settleWithPasses(map, passField, passFlow);

    std::vector<float> field;
    QNL::HeightMap::computeDistanceField(map.getHeights().data(), aheadSize, field);
    ASSERT_EQ(field.size(), passField.size());
    for (size_t i = 0; i < field.size(); ++i)
        ASSERT_EQ(field[i], passField[i]) << i % aheadSize << "," << i / aheadSize;
    // The sea-level texel is water next to land; the far corner is a few steps off the coast.
    EXPECT_EQ(field[8 * aheadSize + 32], 1.0f);
    EXPECT_GT(field[0], 1.0f);

    std::vector<uint32_t> flow;
    QNL::HeightMap::computeFlowMap(field, aheadSize, flow);
    ASSERT_EQ(flow.size(), passFlow.size());
    for (size_t i = 0; i < flow.size(); ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_LE(std::abs(flowChannel(flow[i], c) - flowChannel(passFlow[i], c)), 1)
                << i % aheadSize << "," << i / aheadSize << " channel " << c;

    // Without any land every texel stays as far as the seed puts it, and the flow is still.
    const std::vector<float> sea(9, -1.0f);
    QNL::HeightMap::computeDistanceField(sea.data(), 3, field);
    EXPECT_EQ(field, std::vector<float>(9, 1.0e6f));
    QNL::HeightMap::computeFlowMap(field, 3, flow);
    EXPECT_EQ(flow, std::vector<uint32_t>(9, 0x7F7F0000u));
}

TEST_F(HeightMapDistanceAhead, aPreparedFieldStandsForThePassesWhileTheLandStaysWhereItWas) {
    QNL::HeightMap settled(aheadSize, 0u, 0);
    dfAheadLand(settled);
    std::vector<float> passField;
    std::vector<uint32_t> passFlow;
    settleWithPasses(settled, passField, passFlow);

    QNL::HeightMap map(aheadSize, 0u, 0);
    dfAheadLand(map);
    map.prepareDistanceField();
    ASSERT_TRUE(map.hasPreparedDistanceField());
    // Heights that change on either side of the water line keep the field.
    map.getHeights()[14 * aheadSize + 12] += 3.0f;
    map.getHeights()[2 * aheadSize + 2] -= 1.0f;
    map.createHeightmapTexture();
    probe->calls.clear();
    map.updateGPU(rd);
    // The heights, the field and the flow map are uploaded; no pass runs.
    EXPECT_EQ(probe->count("UpdateSubresource("), 3u);
    EXPECT_EQ(probe->count("Dispatch("), 0u);
    EXPECT_EQ(map.getDistancePasses(), aheadSize);
    EXPECT_FALSE(map.hasPreparedDistanceField());
    EXPECT_EQ(readFloats(map.getDistanceTexture()), passField);
    ASSERT_TRUE(map.getFlowMapTexture());
    std::vector<uint32_t> flow;
    QNL::HeightMap::computeFlowMap(passField, aheadSize, flow);
    EXPECT_EQ(readBack(map.getFlowMapTexture()), flow);

    // Complete: the next frame does nothing; a later restart runs the passes again.
    probe->calls.clear();
    map.updateGPU(rd);
    EXPECT_EQ(probe->count("Dispatch("), 0u);
    map.restartDistanceField = true;
    probe->calls.clear();
    map.updateGPU(rd);
    EXPECT_EQ(probe->count("Dispatch("), 18u);
    EXPECT_EQ(map.getDistancePasses(), 16);
}

TEST_F(HeightMapDistanceAhead, aPreparedFieldIsDroppedForThePassesOnceLandOrWaterMoved) {
    const struct {
        int x, y;
        float height;
    } moves[] = {
        {12, 14, -1.0f}, // land sinks
        {30, 30, 2.0f},  // land rises from the sea
        {31, 8, 0.0f},   // land down to exactly sea level
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << move.x << "," << move.y);
        QNL::HeightMap map(aheadSize, 0u, 0);
        dfAheadLand(map);
        map.prepareDistanceField();
        map.getHeights()[size_t(move.y) * aheadSize + move.x] = move.height;
        map.createHeightmapTexture();
        map.createFlowMapTexture();
        probe->calls.clear();
        map.updateGPU(rd);
        // The upload of the heights, the seeding pass, 16 passes and the flow pass.
        EXPECT_EQ(probe->count("UpdateSubresource("), 1u);
        EXPECT_EQ(probe->count("Dispatch("), 18u);
        EXPECT_EQ(map.getDistancePasses(), 16);
        EXPECT_FALSE(map.hasPreparedDistanceField());
    }
}

} // namespace
