// The frame's cameras: the result camera takes the view but keeps its own name, and the
// cascade cameras join the visibility list on the frame counter's schedule, in cascade order.
#include "game/frame/FrameRender.h"
#include "game/render/RenderTargets.h"
#include "game/render/ShadowCascades.h"

#include <gtest/gtest.h>

#include <cstring>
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

} // namespace framecamerastest
