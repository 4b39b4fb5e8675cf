#include "FrameUpdate.h"

#include "Brackenmoor.h"
#include "GameFlow.h"
#include "GameTime.h"
#include "RenderDetails.h"
#include "Singletons.h"
#include "SoundEngine.h"
#include "WindowManager.h"

#include <engine/AsyncJob.h>
#include <engine/Graphics.h>
#include <engine/Guarded.h>
#include <engine/Log.h>
#include <engine/ProfilerStatistics.h>
#include <engine/RenderDevice.h>
#include <engine/RenderLock.h>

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
    std::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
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
