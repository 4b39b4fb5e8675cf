// The minimap job on a worker holds its own copy of the view: the frame may move its view
// camera and a mode change may delete the game camera right after posting it.
#include "game/frame/FrameJobs.h"
#include "game/frame/FrameStart.h"
#include "game/input/CameraCity.h"
#include "game/ui/WindowManager.h"

#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

#include <memory>

namespace minimapjobtest {

TEST(MinimapJobThreads, theJobHandsOverTheViewOfItsFrameAfterTheCamerasChanged) {
    auto view = std::make_unique<QNL::Camera>();
    QNL::setFrameView(*view, D3DXVECTOR3(64.0f, 40.0f, 20.0f), D3DXVECTOR3(64.0f, 0.0f, 60.0f), 1280, 720);
    auto city = std::make_unique<QNL::CameraCity>(nullptr);
    city->currCamDist = 25.0f;
    const QNL::MinimapView expected = QNL::minimapViewOf(QNL::copyMinimapCamera(*view, city.get(), false));
    std::shared_ptr<QNL::AsyncJob> job = QNL::postMinimapUpdate(*view, city.get(), false);
    // What the next frame and a mode change do while the job may still be queued.
    QNL::setFrameView(*view, D3DXVECTOR3(0.0f, 5.0f, 0.0f), D3DXVECTOR3(1.0f, 0.0f, 1.0f), 1280, 720);
    city.reset();
    view.reset();
    job->wait();
    D3DXVECTOR3 eye, left, right;
    QNL::WindowManager::getInstance()->getMiniMapView(eye, left, right);
    EXPECT_EQ(eye, expected.eye);
    EXPECT_EQ(left, expected.left);
    EXPECT_EQ(right, expected.right);
    QNL::WindowManager::destroyInstance();
}

} // namespace minimapjobtest
