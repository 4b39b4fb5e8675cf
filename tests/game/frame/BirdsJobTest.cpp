// The birds job flies the flocks with its own copy of the frame's view: the frame may move
// and destroy its cameras while the job still waits or runs on a worker.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/scene/Camera.h>
#include <game/frame/FrameTail.h>
#include <game/render/CrowRender.h>
#include <game/render/GullRender.h>

#include <cstdlib>
#include <memory>

namespace birdsjobtest {

using namespace QNL;
using namespace QNL::livetest;

class BirdsJob : public LiveWorldTest {
protected:
    BirdsJob() {
        for (const char* kind : {"crow", "gull"})
            testsupport::writeCharacter(kind, std::string("birds/") + kind + ".prefab", {{"root"}, {"wing", 0, 0.5f, 0, 0}},
                                        testsupport::namedClips({{"fly", 1.0f}}));
    }
    ~BirdsJob() override {
        waitBirdsUpdate();
        CrowRender::releaseInstance();
        GullRender::releaseInstance();
        GameTime::getInstance()->frameStep = 0;
        GameTime::getInstance()->frameTime = 0;
        std::srand(1);
    }
};

TEST_F(BirdsJob, theJobKeepsTheViewOfItsFrameAfterTheFrameDestroyedIt) {
    GameTime::getInstance()->frameTime = 40;
    EXPECT_EQ(birdsUpdateJob, nullptr);
    // No flocks yet: no job.
    Camera early;
    postBirdsUpdate(early);
    EXPECT_EQ(birdsUpdateJob, nullptr);

    GameMap::getInstance()->initBirds();
    ASSERT_EQ(CrowRender::getInstance()->birds.size(), 1u);
    const D3DXVECTOR3 eye(30.0f, 40.0f, 30.0f);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        auto view = std::make_unique<Camera>();
        view->lookAt(eye, D3DXVECTOR3(30, 0, 31), D3DXVECTOR3(0, 1, 0));
        postBirdsUpdate(*view);
        ASSERT_NE(birdsUpdateJob, nullptr);
        EXPECT_EQ(birdsUpdateJob->getName(), "update birds");
        // What the frame's end does to its cameras while the job may still be queued.
        view->lookAt(D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(1, 0, 1), D3DXVECTOR3(0, 1, 0));
        view.reset();
        const std::shared_ptr<AsyncJob> job = birdsUpdateJob;
        waitBirdsUpdate();
        EXPECT_TRUE(job->isDone());
        EXPECT_EQ(birdsUpdateJob, nullptr);
        EXPECT_EQ(CrowRender::getInstance()->birds.front().character->viewerPosition, eye);
        EXPECT_EQ(GullRender::getInstance()->birds.front().character->viewerPosition, eye);
    }
}

} // namespace birdsjobtest
