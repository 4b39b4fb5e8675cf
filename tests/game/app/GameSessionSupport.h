// The end of a test's game session run through the real frames: the menu state, the level,
// its scripts, prefabs, birds and packs, and what the in-game frames left behind. The
// caller's window fixture tears down after it.
#pragma once

#include "game/app/Singletons.h"
#include "game/frame/Coroutines.h"
#include "game/frame/GameFlow.h"
#include "game/frame/LoadingBackground.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/script/GameLuaMachine.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include "tests/support/InGameFrameSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/scene/PrefabManager.h>

#include <plat/testing/vfs.h>

namespace testsupport {

inline void endGameSession() {
    QNL::setGameState(QNL::GAME_STATE_MENU);
    QNL::prepareToGameStart();
    QNL::clearCoroutines();
    QNL::prepareGameStage = 0;
    QNL::Game::instance().getGameInfo().setStartGameInfo(QNL::StartGameInfo());
    QNL::GameTime::getInstance()->scriptWeather = false;
    // The session's tool goes with it.
    QNL::Game::instance().getActionManager().clear();
    QNL::GameMap::destroyInstance();
    QNL::GameLuaMachine::destroyInstance();
    // The level's prefabs and their materials go before the graphics root's statics.
    QNL::PrefabManager::getInstance()->releasePrefabs();
    QNL::Graphics::getInstance()->FreeUnusedResources();
    releaseBirdFlocks();
    for (const char* pack : {"models.pak", "textures.pak", "anim.pak"})
        plat::testing::vfs::unmount(pack);
    releaseInGameFrameLeftovers();
    QNL::frameQuery.reset();
    QNL::releaseLoadingBackground();
    // As the game's shutdown does: the next game's first frame sets the renderer up again.
    QNL::releaseRender();
}

} // namespace testsupport
