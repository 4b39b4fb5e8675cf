// One block of brushes: ids and packed slots, removal by swapping, the instance record and
// the bounds that a transform gives, and the checks that stop the program.
#include "ModelFiles.h"

#include "tests/support/StopChecks.h"

#include <engine/core/Log.h>
#include <engine/scene/BrushHandle.h>
#include <engine/scene/Camera.h>
#include <engine/scene/ModelPrefab.h>
#include <engine/scene/SceneBlocks.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t none = QNL::SceneBlocks::none;

class SceneBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QNL::openLogFile());
        block->reset();
    }

    // Adds count brushes; their ids.
    std::vector<uint16_t> add(int count) {
        std::vector<uint16_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(block->addBrush(&prefab));
        return ids;
    }
    QNL::BrushHandle handle(uint16_t id) { return QNL::BrushHandle(block.get(), id, 0); }

    // A model whose box runs from (-1, 0, -1) to (1, 2, 1): centre (0, 1, 0), radius sqrt(3).
    QNL::ModelPrefab prefab{L"models/crate.prefab", scenetest::boxMesh({-1, 0, -1}, {1, 2, 1})};
    std::unique_ptr<QNL::SceneBlocks> block = std::make_unique<QNL::SceneBlocks>();
};

TEST_F(SceneBlocksTest, brushesTakeTheLowestIdsUntilTheBlockIsFull) {
    const std::vector<uint16_t> ids = add(255);
    for (uint16_t i = 0; i < 255; ++i) {
        EXPECT_EQ(ids[i], i);
        EXPECT_EQ(block->indexOfBrush(i), i);
    }
    EXPECT_EQ(block->masks[254], 0xFFFFFFFFu);
    EXPECT_EQ(block->prefabs[254], &prefab);
    EXPECT_STOPS_LOGGING(block->addBrush(&prefab), "Block is full");
}

TEST_F(SceneBlocksTest, removalMovesTheLastSlotIntoTheHole) {
    add(10);
    block->masks[9] = 0x5;
    block->removeBrush(3);
    EXPECT_EQ(block->count, 9u);
    EXPECT_EQ(block->indexOfBrush(9), 3);
    EXPECT_EQ(block->indexOfBrush(3), none);
    EXPECT_EQ(block->slotToId[3], 9);
    EXPECT_EQ(block->masks[3], 0x5u);
    EXPECT_EQ(block->slotToId[9], none);
    EXPECT_EQ(block->prefabs[9], nullptr);
    // The freed id comes back first, in the next slot.
    EXPECT_EQ(block->addBrush(&prefab), 3);
    EXPECT_EQ(block->indexOfBrush(3), 9);
}

TEST_F(SceneBlocksTest, removingTheOnlyBrushLeavesAnEmptyBlock) {
    add(1);
    block->removeBrush(0);
    EXPECT_EQ(block->count, 0u);
    EXPECT_EQ(block->indexOfBrush(0), none);
    EXPECT_EQ(block->slotToId[0], none);
    EXPECT_EQ(block->prefabs[0], nullptr);
}

// A script may keep a copy of a handle after its brush is removed: the copy leaves the block
// alone and answers no prefab, a zero matrix, a sphere nowhere and the box of an empty mesh.
TEST_F(SceneBlocksTest, aHandleOfARemovedBrushLeavesTheBlockAlone) {
    const std::vector<uint16_t> ids = add(2);
    const QNL::BrushHandle gone = handle(ids[0]);
    handle(ids[1]).setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 5, 1));
    block->removeBrush(ids[0]);
    std::vector<unsigned char> before(sizeof(QNL::SceneBlocks));
    std::memcpy(before.data(), block.get(), before.size());
    EXPECT_FALSE(gone.inUse());
    EXPECT_TRUE(handle(ids[1]).inUse());
    gone.setTransform(D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 9, 9, 9, 1));
    gone.setInstanceParams(D3DXVECTOR4(1, 2, 3, 4));
    gone.setMask(0x7);
    EXPECT_EQ(std::memcmp(before.data(), block.get(), before.size()), 0);
    EXPECT_EQ(gone.getPrefab(), nullptr);
    EXPECT_EQ(gone.getModelSize(), 0.0f);
    EXPECT_EQ(gone.getMeshBox().boxMin, D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(gone.getMeshBox().boxMax, D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    EXPECT_EQ(gone.getWorldMatrix(), D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(gone.getBoundingSphere().x, FLT_MAX);
}

TEST_F(SceneBlocksTest, badIdsAndRepeatedRemovalsStop) {
    EXPECT_EQ(block->indexOfBrush(255), none);
    EXPECT_STOPS_LOGGING(block->indexOfBrush(256), "Bad brushID");
    add(10);
    block->removeBrush(3);
    EXPECT_STOPS_LOGGING(block->removeBrush(3),
                         "Brush[3] doesn't exist (total 9 in block, search index = 65535)");
    // An id whose slot lies past the brushes in use.
    block->idToSlot[200] = 100;
    EXPECT_STOPS_LOGGING(block->removeBrush(200), "Bad data. Memory corruption?");
}

TEST_F(SceneBlocksTest, aTransformScalesTheModelSphere) {
    const struct {
        D3DXVECTOR3 scale;
        float largest;
    } cases[] = {{{1, 1, 1}, 1}, {{2, 2, 2}, 2}, {{1, 3, 2}, 3}};
    const uint16_t id = add(1)[0];
    for (const auto& c : cases) {
        const D3DXMATRIX world(c.scale.x, 0, 0, 0, 0, c.scale.y, 0, 0, 0, 0, c.scale.z, 0, 10, 20, 30, 1);
        handle(id).setTransform(world);
        EXPECT_FLOAT_EQ(block->scales[0], c.largest);
        const D3DXVECTOR4& sphere = handle(id).getBoundingSphere();
        EXPECT_FLOAT_EQ(sphere.x, 10);
        EXPECT_FLOAT_EQ(sphere.y, 20 + c.scale.y);
        EXPECT_FLOAT_EQ(sphere.z, 30);
        EXPECT_FLOAT_EQ(sphere.w, std::sqrt(3.0f) * c.largest);
        EXPECT_EQ(handle(id).getWorldMatrix(), world);
    }
}

TEST_F(SceneBlocksTest, transformAndParametersFillTheirOwnPartsOfTheInstanceRecord) {
    const uint16_t id = add(1)[0];
    const QNL::BrushHandle brush = handle(id);
    brush.setInstanceParams(D3DXVECTOR4(0.5f, 2, 4, 8));
    brush.setTransform(D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1));
    const QNL::InstanceRecord& record = block->instances[0];
    EXPECT_EQ(record.translation[0], 1.0f);
    EXPECT_EQ(record.translation[2], 3.0f);
    EXPECT_EQ(record.one, 1.0f);
    EXPECT_EQ(record.rows[0][0], 0x4000); // 2.0 as a half float
    EXPECT_EQ(record.rows[1][0], 0);
    EXPECT_EQ(record.parameters[0], 0x3800); // 0.5
    EXPECT_EQ(record.parameters[3], 0x4800); // 8
    brush.setInstanceParams(D3DXVECTOR4(1, 1, 1, 1));
    EXPECT_EQ(record.rows[0][0], 0x4000);
    EXPECT_EQ(record.translation[1], 2.0f);
}

TEST_F(SceneBlocksTest, aBrushWithoutPrefabIsNowhere) {
    const uint16_t id = block->addBrush(nullptr);
    handle(id).setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1));
    const D3DXVECTOR4& sphere = block->spheres[0];
    EXPECT_EQ(sphere.x, FLT_MAX);
    EXPECT_EQ(sphere.z, FLT_MAX);
    EXPECT_EQ(sphere.w, 0.0f);
}

TEST_F(SceneBlocksTest, aHiddenOrNotFiniteTransformPutsTheBrushNowhere) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const D3DXMATRIX cases[] = {
        // How owners hide a brush.
        D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
        // A position that is no number, and an infinite scale.
        D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, nan, 0, 5, 1),
        D3DXMATRIX(inf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1),
    };
    QNL::Camera camera;
    camera.lookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
    camera.setPerspective(90.0f, 1.0f, 0.5f);
    const uint16_t id = add(1)[0];
    uint8_t flags[QNL::SceneBlocks::maxBrushes];
    for (size_t i = 0; i < std::size(cases); ++i) {
        handle(id).setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1));
        block->testVisibility(camera, flags);
        ASSERT_EQ(flags[0], 1) << i;
        handle(id).setTransform(cases[i]);
        const D3DXVECTOR4& sphere = block->spheres[0];
        EXPECT_EQ(sphere.x, FLT_MAX) << i;
        EXPECT_EQ(sphere.w, 0.0f) << i;
        block->testVisibility(camera, flags);
        EXPECT_EQ(flags[0], 0) << i;
    }
}

TEST_F(SceneBlocksTest, handlesAnswerForTheirPrefabAndModel) {
    const uint16_t id = add(2)[1];
    const QNL::BrushHandle brush = handle(id);
    EXPECT_TRUE(brush.isValid());
    EXPECT_FALSE(QNL::BrushHandle().isValid());
    EXPECT_FALSE(QNL::BrushHandle(block.get(), id, none).isValid());
    EXPECT_EQ(brush.getPrefab(), &prefab);
    EXPECT_EQ(brush.getMeshBox().boxMax, D3DXVECTOR3(1, 2, 1));
    EXPECT_FLOAT_EQ(brush.getModelSize(), std::sqrt(3.0f));
    brush.setMask(0x3);
    EXPECT_EQ(block->masks[1], 0x3u);
}

} // namespace
