// The ground patch under a building: its size and texture rule, the fade, the built ground,
// the vertex buffer and its one draw, and the ground texture and grass under the building.
#include "game/buildings/Building.h"
#include "game/buildings/BuildingGround.h"
#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"
#include "game/terrain/HeightMap.h"

#include "tests/engine/render/DeviceTestSupport.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace QNL;

namespace {

constexpr uint32_t groundTestLand = 16;

class BuildingGroundTest : public ::testing::Test {
protected:
    BuildingGroundTest() {
        testsupport::setLandHeights(groundTestLand, std::vector<float>(groundTestLand * groundTestLand, 2.0f));
        config.buildMaskTexture = L"textures/build_mask.dds";
        config.workMaskTexture = L"textures/work_mask.dds";
        config.workMaskNormal = L"textures/work_mask_n.dds";
        config.workMaskScale = 4;
        config.durability = 1;
    }
    ~BuildingGroundTest() override { testsupport::setLandHeights(0, {}); }

    std::unique_ptr<Building> groundBuilding(uint32_t cfgWidth, uint32_t cfgLength, D3DXVECTOR2 at,
                                             int32_t width = 1, int32_t length = 1) {
        config.width = cfgWidth;
        config.length = cfgLength;
        return std::make_unique<Building>(&config, at, 0, width, length, 0.0f);
    }

    BuildingConfig config;
};

int32_t groundCellsAcross(const BuildingGround& ground) {
    return ground.cells[2] - ground.cells[0] + 1;
}
int32_t groundCellsAlong(const BuildingGround& ground) {
    return ground.cells[3] - ground.cells[1] + 1;
}

TEST_F(BuildingGroundTest, theConstructionGroundCoversOneAndAHalfFootprintsOrASizableFootprint) {
    const struct {
        uint32_t cfgWidth, cfgLength;
        D3DXVECTOR2 at;
        int32_t width, length;
        int32_t across, along, mode;
    } cases[] = {
        {1, 1, D3DXVECTOR2(5.0f, 5.0f), 1, 1, 2, 2, BuildingGround::MODE_FITTED},
        {3, 4, D3DXVECTOR2(5.5f, 5.0f), 1, 1, 5, 6, BuildingGround::MODE_FITTED},
        {0, 0, D3DXVECTOR2(5.5f, 6.0f), 3, 2, 3, 2, BuildingGround::MODE_NINE_SLICE},
    };
    for (const auto& c : cases) {
        auto building = groundBuilding(c.cfgWidth, c.cfgLength, c.at, c.width, c.length);
        building->createGround();
        ASSERT_NE(building->ground, nullptr) << c.cfgWidth << "x" << c.cfgLength;
        const BuildingGround& ground = *building->ground;
        EXPECT_EQ(groundCellsAcross(ground), c.across) << c.cfgWidth << "x" << c.cfgLength;
        EXPECT_EQ(groundCellsAlong(ground), c.along) << c.cfgWidth << "x" << c.cfgLength;
        EXPECT_EQ(ground.mode, c.mode);
        // The texture spans the unscaled footprint.
        EXPECT_FLOAT_EQ(ground.width, static_cast<float>(c.cfgWidth ? c.cfgWidth : c.width));
        EXPECT_FLOAT_EQ(ground.centerX, c.at.x);
        EXPECT_EQ(ground.tileCells, 4);
        EXPECT_EQ(ground.textureName, L"textures/build_mask.dds");
        EXPECT_EQ(ground.getFade(), 0);
        // The box holds the heights under the covered vertices.
        EXPECT_FLOAT_EQ(ground.boundsMin.y, 2.0f);
        EXPECT_FLOAT_EQ(ground.boundsMin.x, static_cast<float>(ground.cells[0]));
    }
    config.buildMaskTexture.clear();
    auto plain = groundBuilding(2, 2, D3DXVECTOR2(5.0f, 5.0f));
    plain->createGround();
    EXPECT_EQ(plain->ground, nullptr);
}

TEST_F(BuildingGroundTest, theGroundFadesInAndOutAndIsCounted) {
    const uint64_t before = BuildingGround::groundCounter.load();
    {
        const int32_t cells[4] = {0, 0, 1, 1};
        BuildingGround ground(0.0f, L"t", cells);
        EXPECT_EQ(BuildingGround::groundCounter.load(), before + 1);
        ground.update(1100);
        EXPECT_EQ(ground.getFade(), 0xFFFF);
        EXPECT_EQ(ground.getFadeSpeed(), 0);
        ground.update(5);
        EXPECT_EQ(ground.getFade(), 0xFFFF);
        ground.fadeOut();
        ground.update(600);
        EXPECT_EQ(ground.getFade(), 0xFFFF - 36000);
        EXPECT_FALSE(ground.isFadedOut());
        ground.update(600);
        EXPECT_EQ(ground.getFade(), 0);
        EXPECT_EQ(ground.getFadeSpeed(), 0);
        EXPECT_TRUE(ground.isFadedOut());
    }
    EXPECT_EQ(BuildingGround::groundCounter.load(), before);
}

TEST_F(BuildingGroundTest, textureCoordinatesFollowTheirRule) {
    // Nine-slice lines of 4 cells (5 lines), and line 2 of 3 cells.
    const float lines[] = {0.0f, 0.333f, 0.333f, 0.666f, 0.999f};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(BuildingGround::nineSlice(k, 5), lines[k], 1e-6f) << k;
    EXPECT_NEAR(BuildingGround::nineSlice(2, 4), 0.333f, 1e-6f);

    const int32_t cells[4] = {2, 2, 5, 5};
    BuildingGround ground(0.0f, L"t", cells);
    ground.mode = BuildingGround::MODE_FITTED;
    ground.centerX = 4.0f;
    ground.centerZ = 3.0f;
    ground.width = 2.0f;
    ground.length = 4.0f;
    for (float angle : {0.0f, 0.7f, 2.5f}) {
        float u = 0.0f, v = 0.0f;
        ground.textureCoordinate(4, 3, std::cos(angle), std::sin(angle), u, v);
        EXPECT_FLOAT_EQ(u, 0.5f) << angle;
        EXPECT_FLOAT_EQ(v, 0.5f) << angle;
    }
    float u = 0.0f, v = 0.0f;
    ground.textureCoordinate(5, 3, 1.0f, 0.0f, u, v);
    EXPECT_FLOAT_EQ(u, 1.0f);
    ground.mode = BuildingGround::MODE_TILED;
    ground.originX = 2;
    ground.originZ = 2;
    // A repeat of no cell or fewer (a configuration without workMaskScale) repeats every cell.
    const struct {
        int32_t tileCells;
        float u, v;
    } tiles[] = {{4, 0.5f, 1.0f}, {1, 2.0f, 1.0f}, {0, 2.0f, 1.0f}, {-3, 2.0f, 1.0f}};
    for (const auto& tile : tiles) {
        ground.tileCells = tile.tileCells;
        ground.textureCoordinate(4, 2, 1.0f, 0.0f, u, v);
        EXPECT_FLOAT_EQ(u, tile.u) << tile.tileCells;
        EXPECT_FLOAT_EQ(v, tile.v) << tile.tileCells;
    }
}

TEST_F(BuildingGroundTest, theBuiltGroundReplacesAFadedOutOne) {
    auto building = groundBuilding(4, 4, D3DXVECTOR2(4.0f, 4.0f));
    building->area = BuildingArea::fromCells(2, 2, 5, 5);
    building->createGround();
    BuildingGround* construction = building->getGround();
    // Fading in: kept.
    EXPECT_EQ(construction, building->ground);
    ASSERT_NE(construction, nullptr);
    building->fadeOutGround();
    building->updateGround(10);
    // Not built yet: the faded-out ground goes and none follows.
    EXPECT_EQ(building->getGround(), nullptr);
    building->setCurrentState(BUILDING_BUILT);
    BuildingGround* built = building->getGround();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->mode, BuildingGround::MODE_TILED);
    EXPECT_EQ(built->textureName, L"textures/work_mask.dds");
    EXPECT_EQ(built->secondTextureName, L"textures/work_mask_n.dds");
    EXPECT_EQ(built->cells[0], 3);
    EXPECT_EQ(built->cells[3], 4);
    EXPECT_EQ(built->originX, 3);
    EXPECT_EQ(built->tileCells, 4);
    EXPECT_FLOAT_EQ(built->angle, 0.0f);
    building->deleteGround();
    EXPECT_EQ(building->ground, nullptr);
}

TEST_F(BuildingGroundTest, theGroundTextureSkipsTheFirstRowAndColumnAndGrassIsCleared) {
    GameMap* map = GameMap::getInstance();
    map->setGroundLayer(0, 0, groundTestLand - 1, groundTestLand - 1, 0);
    auto building = groundBuilding(4, 4, D3DXVECTOR2(4.0f, 4.0f));
    building->area = BuildingArea::fromCells(2, 2, 5, 5);
    building->paintGroundTexture(-1);
    building->paintGroundTexture(3);
    int painted = 0;
    for (int z = 0; z < static_cast<int>(groundTestLand); ++z)
        for (int x = 0; x < static_cast<int>(groundTestLand); ++x)
            if (map->getGroundLayer(x, z) == 3) {
                ++painted;
                EXPECT_TRUE(x >= 3 && x <= 5 && z >= 3 && z <= 5) << x << "," << z;
            }
    EXPECT_EQ(painted, 9);

    std::vector<uint8_t>& grass = map->getGrassHeightMap();
    std::fill(grass.begin(), grass.end(), uint8_t{255});
    building->clearGrass();
    EXPECT_EQ(grass[2 + 2 * groundTestLand], 0);
    EXPECT_EQ(grass[5 + 5 * groundTestLand], 0);
    EXPECT_EQ(grass[1 + 2 * groundTestLand], 255);
    EXPECT_EQ(grass[2 + 1 * groundTestLand], 255);
}

class BuildingGroundDrawTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A landscape on the device loads its layer arrays, grass blades and grass shader.
        guitest::mountShaders();
        guitest::mountTextures();
        std::vector<float> heights(groundTestLand * groundTestLand, 1.0f);
        // Cell (3, 3): its (x, z)-(x + 1, z + 1) diagonal differs less than the other.
        heights[4 + 3 * groundTestLand] = 5.0f;
        testsupport::setLandHeights(groundTestLand, heights);
    }
    void TearDown() override {
        testsupport::setLandHeights(0, {});
        DeviceTest::TearDown();
    }
};

TEST_F(BuildingGroundDrawTest, anInvisibleGroundHoldsNoBufferAndAVisibleOneDrawsOnce) {
    const int32_t cells[4] = {3, 3, 4, 3};
    BuildingGround ground(0.0f, L"t", cells);
    ground.setFade(255);
    probe->calls.clear();
    ground.draw(*rd);
    EXPECT_FALSE(ground.getVertexBuffer());
    EXPECT_TRUE(ground.getVertices().empty());
    EXPECT_TRUE(ground.isDirty());
    EXPECT_EQ(std::count(probe->calls.begin(), probe->calls.end(), "DrawIndexed(12,0)"), 0);

    ground.setFade(256);
    ground.draw(*rd);
    ASSERT_TRUE(ground.getVertexBuffer());
    EXPECT_FALSE(ground.isDirty());
    EXPECT_EQ(std::count(probe->calls.begin(), probe->calls.end(), "DrawIndexed(12,0)"), 1);
    const std::vector<BuildingGround::Vertex> vertices = ground.getVertices();
    ASSERT_EQ(vertices.size(), 8u);
    for (const BuildingGround::Vertex& vertex : vertices)
        EXPECT_EQ(vertex.color, 0x01FFFFFFu);
    const uint32_t s = groundTestLand;
    const uint32_t split = 3 + 3 * s;
    const uint32_t plain = 4 + 3 * s;
    // The split cell in the order B, D, A, C; the next one in A, B, C, D.
    const std::vector<uint32_t> expected = {split + 1, split + s + 1, split,     split + s,
                                            plain,     plain + 1,     plain + s, plain + s + 1};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(vertices[i].index, expected[i]) << i;

    // Back to invisible: the buffer is released.
    ground.setFade(0);
    ground.draw(*rd);
    EXPECT_FALSE(ground.getVertexBuffer());
}

TEST_F(BuildingGroundDrawTest, aCellOutsideTheLandKeepsTheDefaultOrder) {
    const int32_t cells[4] = {-1, 0, -1, 0};
    BuildingGround ground(0.0f, L"t", cells);
    ground.setFade(0xFFFF);
    ground.draw(*rd);
    const std::vector<BuildingGround::Vertex> vertices = ground.getVertices();
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0].index + 1, vertices[1].index);
    EXPECT_FLOAT_EQ(ground.boundsMin.y, -10.0f);
}

} // namespace
