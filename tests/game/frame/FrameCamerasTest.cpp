// The frame's cameras: the result camera takes the view but keeps its own name, the
// cascade cameras join the visibility list on the frame counter's schedule, in cascade order,
// and the rain-occlusion camera finds its square only for a point near enough to have one.
#include "game/frame/FrameRender.h"
#include "game/frame/FrameShadows.h"
#include "game/render/RenderTargets.h"
#include "game/render/ShadowCascades.h"
#include "game/world/GameTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace framecamerastest {

class FrameCameras : public ::testing::Test {
protected:
    void SetUp() override {
        savedLight = QNL::lightDirection;
        savedFrame = QNL::frameCounter;
        for (int i = 0; i < QNL::shadowCascadeCount; ++i)
            savedMatrices[i] = QNL::shadowMatrices[i];
        D3DXVECTOR3 light(0.3f, -1.0f, 0.2f);
        D3DXVec3Normalize(&QNL::lightDirection, &light);
        view.setName("view");
        // Along the ground from above: every slice of the view meets the shadow height band.
        view.setPerspective(60.0f, 1.0f, 0.5f);
        view.lookAt(D3DXVECTOR3(0.0f, 20.0f, 0.0f), D3DXVECTOR3(0.0f, 10.0f, 100.0f), D3DXVECTOR3(0, 1, 0));
    }
    void TearDown() override {
        QNL::lightDirection = savedLight;
        QNL::frameCounter = savedFrame;
        for (int i = 0; i < QNL::shadowCascadeCount; ++i)
            QNL::shadowMatrices[i] = savedMatrices[i];
    }

    static std::vector<std::string> names(const QNL::FrameCameras& cameras) {
        std::vector<std::string> made;
        for (const QNL::Camera* camera : cameras.visibilityCameras)
            made.push_back(camera->getName());
        return made;
    }

    QNL::Camera view;
    D3DXVECTOR3 savedLight;
    uint32_t savedFrame = 0;
    D3DXMATRIX savedMatrices[QNL::shadowCascadeCount];
};

TEST_F(FrameCameras, theResultCameraCopiesTheViewUnderItsOwnName) {
    QNL::FrameCameras cameras{QNL::RefPtr<QNL::Texture>()};
    QNL::setUpFrameCameras(cameras, view);
    EXPECT_EQ(cameras.cameraResult.getName(), "cameraResult");
    EXPECT_EQ(view.getName(), "view");
    EXPECT_EQ(0, std::memcmp(&cameras.cameraResult.viewProjection, &view.viewProjection, sizeof(D3DXMATRIX)));
    EXPECT_EQ(cameras.cameraResult.getPosition(), view.getPosition());
    ASSERT_FALSE(cameras.visibilityCameras.empty());
    EXPECT_EQ(cameras.visibilityCameras.front(), &cameras.cameraResult);
}

TEST_F(FrameCameras, cascadesJoinTheListOnTheFrameCountersSchedule) {
    const std::string near = "cameraNearShadows", middle = "cameraMiddleShadows", far = "cameraFarShadows",
                      faraway = "cameraFarawayShadows";
    const struct {
        uint32_t frame;
        std::vector<std::string> list;
        bool active[4];
    } cases[] = {
        {0, {"cameraResult", near, middle}, {true, true, false, false}},
        {1, {"cameraResult", near, far}, {true, false, true, false}},
        {2, {"cameraResult", near, middle, faraway}, {true, true, false, true}},
        {3, {"cameraResult", near}, {true, false, false, false}},
        // The count wraps at 2^32 and keeps the rhythm.
        {0xFFFFFFFEu, {"cameraResult", near, middle, faraway}, {true, true, false, true}},
        {0xFFFFFFFFu, {"cameraResult", near}, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        QNL::frameCounter = c.frame;
        QNL::FrameCameras cameras{QNL::RefPtr<QNL::Texture>()};
        QNL::setUpFrameCameras(cameras, view);
        EXPECT_EQ(names(cameras), c.list);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(cameras.activeCascades[i], c.active[i]) << "cascade " << i;
        // The list points at the frame's own cascade cameras.
        for (size_t i = 1; i < cameras.visibilityCameras.size(); ++i)
            EXPECT_TRUE(cameras.visibilityCameras[i] >= &cameras.shadowCameras.front() &&
                        cameras.visibilityCameras[i] <= &cameras.shadowCameras.back());
    }
}

// A script camera may look at any point: one that is no number or lies far off has no square,
// and the occlusion pass then changes nothing, also while it rains.
TEST_F(FrameCameras, theRainOcclusionSquareIsFoundOnlyForAPointNearEnoughToHaveOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float x, z;
        bool found;
        int32_t cellX, cellZ;
    } cases[] = {
        {"on the land", 40.7f, 17.2f, true, 32, 16},
        {"truncated towards zero", -0.5f, -15.9f, true, 0, -16},
        {"below zero", -16.5f, 3.0f, true, -16, 0},
        {"the last square within the limit", 16777215.0f, -16777215.0f, true, 16777200, -16777216},
        {"x not a number", nan, 17.2f, false, 0, 0},
        {"z not a number", 40.7f, nan, false, 0, 0},
        {"infinite", inf, -inf, false, 0, 0},
        {"at the limit", 16777216.0f, 0.0f, false, 0, 0},
        {"near the integer range's end", 2147483000.0f, 0.0f, false, 0, 0},
        {"beyond the integer range", 3.0e9f, -3.0e9f, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t x = 7, z = 9;
        ASSERT_EQ(QNL::rainOcclusionCell(D3DXVECTOR3(c.x, 5.0f, c.z), x, z), c.found);
        EXPECT_EQ(x, c.found ? c.cellX : 7);
        EXPECT_EQ(z, c.found ? c.cellZ : 9);
    }

    QNL::GameTime* clock = QNL::GameTime::getInstance();
    const bool savedWeather = clock->scriptWeather;
    const int32_t savedRain = clock->scriptRainFall;
    clock->scriptWeather = true;
    clock->scriptRainFall = 2;
    const int32_t rememberedX = QNL::occludedCellX, rememberedZ = QNL::occludedCellZ;
    for (const D3DXVECTOR3& point : {D3DXVECTOR3(nan, 5.0f, nan), D3DXVECTOR3(3.0e9f, 5.0f, 16.0f)}) {
        QNL::FrameCameras cameras{QNL::RefPtr<QNL::Texture>()};
        QNL::FrameShadowJobs shadows;
        QNL::makeRainOcclusionJobs(shadows, cameras, point, {});
        EXPECT_EQ(QNL::occludedCellX, rememberedX);
        EXPECT_EQ(QNL::occludedCellZ, rememberedZ);
        EXPECT_FALSE(shadows.occludeJob);
        EXPECT_TRUE(shadows.tasks.empty());
    }
    clock->scriptWeather = savedWeather;
    clock->scriptRainFall = savedRain;
}

} // namespace framecamerastest
