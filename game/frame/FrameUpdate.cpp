#include "game/frame/FrameUpdate.h"

#include "game/app/Brackenmoor.h"
#include "game/frame/GameFlow.h"
#include "game/world/GameTime.h"
#include "game/app/RenderDetails.h"
#include "game/app/Singletons.h"
#include "game/app/SoundEngine.h"
#include "game/ui/WindowManager.h"

#include <engine/jobs/AsyncJob.h>
#include <engine/render/Graphics.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderLock.h>
#include <engine/render/RenderView.h>

#include <plat/sound.h>

#include <memory>
#include <mutex>

namespace QNL {

namespace {

void setAmbientVolumes() {
    if (ambientBirdsSound)
        ambientBirdsSound->setVolume(soundVolume);
    if (ambientNightSound)
        ambientNightSound->setVolume(0.0f);
}

void gameFrame() {
    initRenderDetails();
    guardedStep(QNL_HERE, "updateBuidlingsTypeIcons", [] {
        WindowManager::getInstance()->updateBuildingTypeIcons(
            static_cast<uint32_t>(GameTime::getInstance()->getFrameTime()));
    });
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    renderView->applyCamera(device, renderView->getCamera());
    profilerFrame->begin(device);
    profilerFrame->end(device);
    presentFrame(vsyncEnabled ? 1 : 0);
    device->resetDrawCalls();
    device->resetStatCounter();
    device->takeCounterPair();
    resetProfilerCounters();
}

} // namespace

void frameUpdate() {
    std::lock_guard<std::recursive_mutex> lock(renderMutex);
    if (isRenderViewMissing())
        QLOG_STOP << "View is null";
    if (saveJob && saveJob->isDone())
        saveJob.reset();
    SoundEngine::getInstance()->update();
    setAmbientVolumes();
    if (getGameState() == 2)
        gameFrame();
    else
        presentFrame(1);
}

} // namespace QNL
