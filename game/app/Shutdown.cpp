// The shutdown: ends the game in its fixed order after the main loop took the quit message.
#include "game/app/Brackenmoor.h"

#include "game/world/Game.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/app/RenderDetails.h"
#include "game/app/Singletons.h"
#include "game/frame/FrameTail.h"
#include "game/frame/FrameJobs.h"
#include "game/frame/GameFlow.h"
#include "game/frame/LoadingBackground.h"
#include "game/ui/WindowManager.h"
#include "game/render/WorldRenderer.h"
#include "game/script/GameLuaMachine.h"

#include <engine/jobs/AsyncJob.h>
#include <engine/render/Graphics.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectDOF.h>
#include <engine/post/PostEffectFXAA.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>

#include "game/app/BloomConfig.h"

#include <chrono>
#include <thread>

namespace QNL {

void waitJob(std::shared_ptr<AsyncJob> job) {
    job->wait();
}

namespace {

template <class T> void deleteEffect(T*& effect) {
    if (!effect)
        return;
    delete effect;
    effect = nullptr;
}

void deletePostEffects() {
    deleteEffect(g_postEffectBloom);
    deleteEffect(g_postEffectHDR);
    deleteEffect(g_postEffectDOF);
    deleteEffect(g_postEffectFXAA);
    deleteEffect(g_postEffectColorGrading);
}

void releaseGameAndRenderer() {
    if (renderView)
        renderView->setFullscreen(false);
    GameMap::getInstance()->releaseObjectIcons();
    Game::instance().reset();
    releaseLandscapeTextures();
    releaseFrameQuery();
    deleteProfilerStages();
    // The last frame's minimap job hands its view to the window manager.
    waitMinimapUpdate();
    WindowManager::getInstance()->reset();

    GameMap::waitForWorkInFlight();
    // The last frame's birds job may still fly the flocks the release deletes.
    waitBirdsUpdate();
    QLOG(0) << "Deinit GameMap";
    GameMap::getInstance()->releaseMap();
    QLOG(0) << "Deinit window manager";
    WindowManager::getInstance()->deinit();

    deleteSingletons();

    QLOG(0) << "cleanUpRender";
    releaseLoadingBackground();
    releaseRender();
    renderView.reset();
    Graphics::getInstance()->FreeUnusedResources();
    QLOG(0) << "cleanUp Graphics";
    Graphics::getInstance()->cleanUp();
}

} // namespace

void waitLevelThreads() {
    if (levelThreadsRunning() <= 0)
        return;
    QLOG(2) << "waiting for level thread";
    while (levelThreadsRunning() > 0) {
        // As the frame does: the level thread may wait for the main thread.
        guardedStep(QNL_HERE, [] {
            if (GameMap::hasInstance())
                GameMap::getInstance()->finishHeightMapGeneration();
            GameLuaMachine::serviceMainThreadRequest();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int shutdownGame(const MSG& quitMessage) {
    shutdownStarted = true;
    if (saveJob) {
        QLOG(2) << "waiting for SaveJob";
        waitJob(saveJob);
    }
    // A level being loaded or created works on the map and the singletons released below.
    waitLevelThreads();
    Graphics::getInstance()->PrintStatistics();
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getDevice(0);
    device->unbindRenderTargets();
    device->unbindTextures();

    guardedStepNoStop(QNL_HERE, [] { deletePostEffects(); });
    guardedStepNoStop(QNL_HERE, [] { releaseGameAndRenderer(); });

    QLOG(0) << "Deinit finished";
    ClipCursor(nullptr);
    return static_cast<int>(quitMessage.wParam);
}

} // namespace QNL
