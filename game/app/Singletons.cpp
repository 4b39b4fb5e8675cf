#include "game/app/Singletons.h"

#include "game/app/Brackenmoor.h"
#include "game/ui/ChartsTexture.h"
#include "game/frame/EventSystem.h"
#include "game/frame/FrameJobs.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/GameStatistics.h"
#include "game/world/GameTime.h"
#include "game/config/LanguageManager.h"
#include "game/app/SoundEngine.h"
#include "game/ui/WindowManager.h"

#include <engine/scene/AnimationManager.h>
#include <engine/render/HardwareQuery.h>
#include <engine/scene/RenderQueuePool.h>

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
    // The last frame's minimap job asks for the window manager deleted below.
    waitMinimapUpdate();
    EventSystem::destroyInstance();
    WindowManager::destroyInstance();
    GameMap::destroyInstance();
    LanguageManager::destroyInstance();
    GameTime::destroyInstance();
    // A track ending on the sound kit's thread would ask the configuration for the next one.
    endMusic();
    GameConfig::destroyInstance();
    GameStatistics::destroyInstance();
    ChartsTexture::destroyInstance();
    RenderQueuePool::destroyInstance();
    releaseAmbientSounds();
    SoundEngine::destroyInstance();
    AnimationManager::destroyInstance();
}

} // namespace QNL
