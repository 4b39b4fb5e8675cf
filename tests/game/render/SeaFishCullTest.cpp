// The sea fish drawn are those whose model can meet the view: the cull keeps every instance
// whose sphere about its place meets the frustum, in order, and drops the others.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/scene/Camera.h>
#include <engine/scene/Frustum.h>
#include <engine/scene/TriMesh.h>
#include <game/render/SeaFishRender.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class SeaFishCull : public LiveWorldTest {
protected:
    void SetUp() override {
        LiveWorldTest::SetUp();
        // A 256 land of sea: every even cell of the window has a fish.
        testsupport::setLandHeights(256, {});
        std::vector<float>& heights = GameMap::getInstance()->getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), -2.0f);
        GameMap::getInstance()->calcFishBits();
        fish = std::make_unique<SeaFishRender>();
        fish->windowX = 64;
        fish->windowZ = 64;
        fish->rebuildInstances(256);
        ASSERT_EQ(fish->getInstanceCount(), 64 * 64);
    }
    void TearDown() override {
        fish.reset();
        LiveWorldTest::TearDown();
    }
    static bool sameRecord(const InstanceRecord& a, const InstanceRecord& b) {
        return std::memcmp(&a, &b, sizeof(InstanceRecord)) == 0;
    }

    std::unique_ptr<SeaFishRender> fish;
};

TEST_F(SeaFishCull, keepsInOrderExactlyTheFishWhoseSphereMeetsTheView) {
    Camera camera;
    camera.setPerspective(45.0f, 16.0f / 9.0f, 0.5f);
    camera.lookAt(D3DXVECTOR3(128.0f, 20.0f, 100.0f), D3DXVECTOR3(128.0f, 0.0f, 130.0f), D3DXVECTOR3(0, 1, 0));
    const float reach = 0.4f;
    const uint32_t kept = fish->cullInstances(camera.frustum, reach);
    // The view takes in a part of the window's sea.
    EXPECT_GT(kept, 50u);
    EXPECT_LT(kept, 64u * 64u / 2);
    uint32_t next = 0;
    for (int32_t i = 0; i < fish->getInstanceCount(); ++i) {
        const InstanceRecord& record = fish->getInstance(size_t(i));
        if (!testSphereInFrustum(camera.frustum, record.translation, reach))
            continue;
        ASSERT_LT(next, kept);
        EXPECT_TRUE(sameRecord(fish->getInView(next++), record)) << i;
    }
    EXPECT_EQ(next, kept);

    // A view of the sky keeps none; a mesh without its sphere keeps them all.
    camera.lookAt(D3DXVECTOR3(128.0f, 20.0f, 128.0f), D3DXVECTOR3(128.0f, 40.0f, 129.0f), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(fish->cullInstances(camera.frustum, reach), 0u);
    EXPECT_EQ(fish->cullInstances(camera.frustum, -1.0f), 64u * 64u);
    EXPECT_TRUE(sameRecord(fish->getInView(4095), fish->getInstance(4095)));
}

TEST_F(SeaFishCull, theReachHoldsTheMeshSphereAboutTheRecordsPlace) {
    TriMesh mesh;
    EXPECT_EQ(SeaFishRender::meshReach(mesh), -1.0f) << "no sphere yet";
    mesh.sphereCenter = D3DXVECTOR3(0.3f, 0.4f, 0.0f);
    mesh.sphereRadius = 0.25f;
    // The centre's offset plus the radius, and a little over.
    const float reach = SeaFishRender::meshReach(mesh);
    EXPECT_GE(reach, 0.75f);
    EXPECT_LT(reach, 0.8f);
}

} // namespace
