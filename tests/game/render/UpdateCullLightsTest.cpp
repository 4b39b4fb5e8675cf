// The frame's light culling: the distance classes of small lights, the frustum test, the flicker
// time that every light advances, and the nearest-first order of the visible list.
#include <game/map/LightObject.h>
#include <game/render/TiledLights.h>
#include <game/render/UpdateCullLights.h>

#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

namespace updatecullliststest {

using namespace QNL;

class UpdateCullLights : public ::testing::Test {
protected:
    void SetUp() override {
        // Looking down +z from the origin, far enough for 1000 units.
        camera.setPerspective(60.0f, 1.0f, 0.5f);
        camera.lookAt(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    }
    void TearDown() override {
        visibleLights.clear();
        visibleLights.shrink_to_fit();
    }
    std::shared_ptr<LightObject> add(float z, float radius) {
        auto light = std::make_shared<LightObject>(static_cast<ObjectUID>(lights.size() + 1), D3DXVECTOR3(0.0f, 0.0f, z),
                                                   radius, D3DXVECTOR3(1.0f, 0.5f, 0.25f), 0);
        lights.push_back(light);
        return light;
    }

    Camera camera;
    ObjectList<LightObject> lights;
    std::mutex mutex;
};

TEST_F(UpdateCullLights, SmallLightsAreDroppedByTheirDistanceClass) {
    struct Case {
        float distance, radius;
        bool kept;
    };
    const Case cases[] = {{199.0f, 1.9f, true}, {201.0f, 1.9f, false}, {399.0f, 3.0f, true},
                          {401.0f, 3.0f, false}, {900.0f, 4.0f, true}, {-50.0f, 10.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " radius " << c.radius);
        lights.clear();
        add(c.distance, c.radius);
        updateCullLights(lights, mutex, camera, 16);
        EXPECT_EQ(visibleLights.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(lights[0]->time, 16u); // hidden lights still advance
    }
}

TEST_F(UpdateCullLights, VisibleLightsAreNearestFirstWithTheirFlicker) {
    add(300.0f, 5.0f);
    add(20.0f, 5.0f);
    add(-20.0f, 5.0f); // behind
    add(100.0f, 5.0f);
    lights[0]->time = 12345;
    updateCullLights(lights, mutex, camera, 1000);
    ASSERT_EQ(visibleLights.size(), 3u);
    EXPECT_FLOAT_EQ(visibleLights[0].position[2], 20.0f);
    EXPECT_FLOAT_EQ(visibleLights[1].position[2], 100.0f);
    EXPECT_FLOAT_EQ(visibleLights[2].position[2], 300.0f);
    EXPECT_EQ(visibleLights[1].sortKey, 10000u | 0xFFu);
    EXPECT_FLOAT_EQ(visibleLights[2].radius, 5.0f * lightRadiusFlicker(13345));
    EXPECT_FLOAT_EQ(visibleLights[2].colour[1], 0.5f * lightColourFlicker(13345));
    // At time 0 both factors are one plus their offsets' sum.
    EXPECT_NEAR(lightColourFlicker(0), 1.11f, 1e-6f);
    EXPECT_NEAR(lightRadiusFlicker(0), 0.99f, 1e-6f);
    EXPECT_FLOAT_EQ(lightColourFlicker(30000), lightColourFlicker(0));
}

// Scripts give lights any numbers: one that is not finite is never listed, and a light beyond
// the 32-bit range of squared distances takes the last key instead of an undefined one.
TEST_F(UpdateCullLights, LightsWithImpossibleNumbersAreLeftOutAndFarOnesKeepAKey) {
    camera.frustum.planeCount = 0; // every sphere is inside
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        D3DXVECTOR3 position;
        float radius;
        D3DXVECTOR3 colour;
        bool kept;
        uint32_t sortKey;
    };
    const D3DXVECTOR3 white(1.0f, 1.0f, 1.0f);
    const Case cases[] = {
        {{0.0f, 0.0f, nan}, 10.0f, white, false, 0},
        {{inf, 0.0f, 0.0f}, 10.0f, white, false, 0},
        {{0.0f, 0.0f, 10.0f}, nan, white, false, 0},
        {{0.0f, 0.0f, 10.0f}, inf, white, false, 0},
        {{0.0f, 0.0f, 10.0f}, 10.0f, {nan, 1.0f, 1.0f}, false, 0},
        {{0.0f, 0.0f, 70000.0f}, 10.0f, white, true, UINT32_MAX},
        {{0.0f, 0.0f, 1e30f}, 10.0f, white, true, UINT32_MAX},
        {{0.0f, 0.0f, 10.0f}, 10.0f, white, true, 100u | 0xFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.z << " radius " << c.radius);
        lights.clear();
        lights.push_back(std::make_shared<LightObject>(1, c.position, c.radius, c.colour, 0));
        updateCullLights(lights, mutex, camera, 16);
        EXPECT_EQ(lights[0]->time, 16u);
        ASSERT_EQ(visibleLights.size(), c.kept ? 1u : 0u);
        if (c.kept)
            EXPECT_EQ(visibleLights[0].sortKey, c.sortKey);
    }
}

} // namespace updatecullliststest
