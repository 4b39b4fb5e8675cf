// The shutdown: ends the game in its fixed order after the main loop took the quit message.
#include "Brackenmoor.h"

#include "Game.h"
#include "GameMap.h"
#include "Landscape.h"
#include "RenderDetails.h"
#include "Singletons.h"
#include "WindowManager.h"
#include "WorldRenderer.h"

#include <engine/AsyncJob.h>
#include <engine/Graphics.h>
#include <engine/Guarded.h>
#include <engine/Log.h>
#include <engine/PostEffectBloom.h>
#include <engine/PostEffectColorGrading.h>
#include <engine/PostEffectDOF.h>
#include <engine/PostEffectFXAA.h>
#include <engine/PostEffectHDR.h>
#include <engine/RenderDevice.h>
#include <engine/RenderView.h>

#include "BloomConfig.h"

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
    deleteEffect(bloomEffect);
    deleteEffect(hdrEffect);
    deleteEffect(dofEffect);
    deleteEffect(fxaaEffect);
    deleteEffect(colorGradingEffect);
}

void releaseGameAndRenderer() {
    if (renderView)
        renderView->setFullscreen(false);
    GameMap::getInstance()->releaseObjectIcons();
    Game::instance().reset();
    releaseLandscapeTextures();
    releaseFrameQuery();
    deleteProfilerStages();
    WindowManager::getInstance()->reset();

    QLOG(0) << "Deinit GameMap";
    GameMap::getInstance()->releaseMap();
    QLOG(0) << "Deinit window manager";
    WindowManager::getInstance()->deinit();

    deleteSingletons();

    QLOG(0) << "cleanUpRender";
    releaseRender();
    renderView.reset();
    Graphics::getInstance()->FreeUnusedResources();
    QLOG(0) << "cleanUp Graphics";
    Graphics::getInstance()->cleanUp();
}

} // namespace

int shutdownGame(const MSG& quitMessage) {
    shutdownStarted = true;
    if (saveJob) {
        QLOG(2) << "waiting for SaveJob";
        waitJob(saveJob);
    }
    Graphics::getInstance()->PrintStatistics();
    const std::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getDevice(0);
    device->unbindRenderTargets();
    device->unbindTextures();

    guardedStepNoStop(QNL_HERE, [] { deletePostEffects(); });
    guardedStepNoStop(QNL_HERE, [] { releaseGameAndRenderer(); });

    QLOG(0) << "Deinit finished";
    ClipCursor(nullptr);
    return static_cast<int>(quitMessage.wParam);
}

} // namespace QNL
