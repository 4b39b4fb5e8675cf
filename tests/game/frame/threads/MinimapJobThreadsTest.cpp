// The minimap job on a worker holds its own copy of the view: the frame may move its view
// camera and a mode change may delete the game camera right after posting it. The singletons
// go only once the last frame's job is done: it asks for the window manager on its worker;
// nor does a level start release the map before it.
#include "game/app/Singletons.h"
#include "game/frame/FrameJobs.h"
#include "game/frame/FrameStart.h"
#include "game/input/CameraCity.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"

#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace minimapjobtest {

// The task manager's one worker, held by a job until released: a job posted meanwhile waits
// behind it.
class HeldWorker {
public:
    HeldWorker() {
        tasks()->limitWorkers(1);
        std::promise<void> holding;
        holder_ = std::make_shared<QNL::AsynJobRunFunc<std::shared_future<void>>>(
            "holder",
            [&holding](std::shared_future<void> go) {
                holding.set_value();
                go.wait();
            },
            released_);
        tasks()->addTask(holder_);
        holding.get_future().wait();
    }
    void release() { release_.set_value(); }
    // Waits for the holder and gives the task manager all its workers back.
    void finish() {
        holder_->wait();
        tasks()->limitWorkers(0);
    }

private:
    static QNL::TaskManager* tasks() { return QNL::TaskManager::getInstance(); }

    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::shared_ptr<QNL::AsyncJob> holder_;
};

TEST(MinimapJobThreads, withoutAMinimapWindowTheJobHandsNothingOverAfterTheCamerasChanged) {
    auto view = std::make_unique<QNL::Camera>();
    QNL::setFrameView(*view, D3DXVECTOR3(64.0f, 40.0f, 20.0f), D3DXVECTOR3(64.0f, 0.0f, 60.0f), 1280, 720);
    auto city = std::make_unique<QNL::CameraCity>(nullptr);
    city->currCamDist = 25.0f;
    QNL::WindowManager::getInstance();
    std::shared_ptr<QNL::AsyncJob> job = QNL::postMinimapUpdate(*view, city.get(), false);
    // What the next frame and a mode change do while the job may still be queued.
    QNL::setFrameView(*view, D3DXVECTOR3(0.0f, 5.0f, 0.0f), D3DXVECTOR3(1.0f, 0.0f, 1.0f), 1280, 720);
    city.reset();
    view.reset();
    job->wait();
    // No window (the GUI never made one): the window manager keeps the view it had.
    const D3DXVECTOR3 none(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 eye, left, right;
    QNL::WindowManager::getInstance()->getMiniMapView(eye, left, right);
    EXPECT_EQ(eye, none);
    EXPECT_EQ(left, none);
    EXPECT_EQ(right, none);
    QNL::waitMinimapUpdate();
    QNL::WindowManager::destroyInstance();
}

TEST(MinimapJobThreads, theSingletonsGoOnlyAfterTheLastFramesJob) {
    // The frame's minimap job, posted once the holder runs, waits behind it.
    HeldWorker worker;
    QNL::Camera view;
    QNL::setFrameView(view, D3DXVECTOR3(64.0f, 40.0f, 20.0f), D3DXVECTOR3(64.0f, 0.0f, 60.0f), 1280, 720);
    std::shared_ptr<QNL::AsyncJob> job = QNL::postMinimapUpdate(view, nullptr, true);
    QNL::WindowManager::getInstance();
    // The game's shutdown on its own thread; given time, it would finish before the job runs.
    std::future<void> shutdown = std::async(std::launch::async, [] { QNL::deleteSingletons(); });
    const bool shutdownDone = shutdown.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
    worker.release();
    shutdown.wait();
    job->wait();
    worker.finish();
    EXPECT_FALSE(shutdownDone) << "the singletons went while the minimap job was queued";
    // A job run after the singletons went made a window manager of its own on its worker.
    EXPECT_FALSE(QNL::WindowManager::hasInstance());
    QNL::WindowManager::destroyInstance();
}

TEST(MinimapJobThreads, aLevelStartWaitsForTheLastFramesJobBeforeTheMapGoes) {
    // The frame's minimap job waits behind the held worker.
    HeldWorker worker;
    QNL::WindowManager::getInstance();
    QNL::Camera view;
    QNL::setFrameView(view, D3DXVECTOR3(64.0f, 40.0f, 20.0f), D3DXVECTOR3(64.0f, 0.0f, 60.0f), 1280, 720);
    std::shared_ptr<QNL::AsyncJob> job = QNL::postMinimapUpdate(view, nullptr, true);
    // The worker goes on a little later; the wait must outlast the job, whose redraw reads the
    // land and the buildings that the level thread's release frees next.
    std::thread later([&worker] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        worker.release();
    });
    QNL::GameMap::waitForWorkInFlight();
    const bool jobDone = job->isDone();
    later.join();
    job->wait();
    worker.finish();
    EXPECT_TRUE(jobDone) << "the release could start while the minimap job was queued";
    QNL::WindowManager::destroyInstance();
}

} // namespace minimapjobtest
