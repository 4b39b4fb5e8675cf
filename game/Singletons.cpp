#include "Singletons.h"

#include "Brackenmoor.h"
#include "ChartsTexture.h"
#include "EventSystem.h"
#include "GameConfig.h"
#include "GameMap.h"
#include "GameStatistics.h"
#include "GameTime.h"
#include "LanguageManager.h"
#include "SoundEngine.h"
#include "WindowManager.h"

#include <engine/AnimationManager.h>
#include <engine/HardwareQuery.h>
#include <engine/RenderQueuePool.h>

#include <plat/sound.h>

namespace QNL {

RefPtr<HardwareQuery>* releaseFrameQuery() {
    frameQuery.reset();
    return &frameQuery;
}

bool isRenderViewMissing() {
    return !renderView;
}

namespace {

// The ambient loops hold sounds of the sound engine: they go before it.
void releaseAmbientSounds() {
    for (irrklang::ISound** sound : {&ambientBirdsSound, &ambientNightSound}) {
        if (!*sound)
            continue;
        (*sound)->stop();
        (*sound)->drop();
        *sound = nullptr;
    }
}

} // namespace

void deleteSingletons() {
    EventSystem::destroyInstance();
    WindowManager::destroyInstance();
    GameMap::destroyInstance();
    LanguageManager::destroyInstance();
    GameTime::destroyInstance();
    GameConfig::destroyInstance();
    GameStatistics::destroyInstance();
    ChartsTexture::destroyInstance();
    RenderQueuePool::destroyInstance();
    releaseAmbientSounds();
    SoundEngine::destroyInstance();
    AnimationManager::destroyInstance();
}

} // namespace QNL
