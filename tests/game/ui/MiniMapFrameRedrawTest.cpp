// The in-game frame's camera stretch redraws the minimap when a redraw was asked for since the
// frame's texture step, and leaves the picture alone otherwise.
#include "tests/game/input/CameraTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/frame/FrameStart.h>
#include <game/map/GameMap.h>
#include <game/ui/WindowManager.h>

#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class MiniMapFrameRedraw : public cameratest::CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, 5.0f));
    }
    void TearDown() override {
        CameraFixture::TearDown();
        QNL::WindowManager::destroyInstance();
        QNL::GameMap::destroyInstance();
    }
};

TEST_F(MiniMapFrameRedraw, theCameraStretchRedrawsOnlyARequestedMinimap) {
    QNL::WindowManager* windows = QNL::WindowManager::getInstance();
    QNL::Camera view;
    QNL::updateGameCamera(0, view);
    EXPECT_FALSE(windows->isMiniMapUploadPending()) << "nothing asked for";

    windows->requestMiniMapRedraw();
    ASSERT_NE(QNL::updateGameCamera(0, view), nullptr) << "the view is still made";
    EXPECT_FALSE(windows->isMiniMapRedrawRequested());
    EXPECT_TRUE(windows->isMiniMapUploadPending());
    EXPECT_EQ(windows->imagePixel(5, 7), QNL::WindowManager::storedPixel(70, 81, 60)) << "the map's land";
}

} // namespace
