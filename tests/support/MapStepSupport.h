// One step of the game's simulation as the frame driver runs it, without drawing: the clock
// advanced, the agents' grid, the village's stock recounted, the way searches, the world update
// (new living objects, growth, the resource grids taking in and dropping sources), the events,
// and the map's update.
#pragma once

#include <engine/jobs/AsyncJob.h>
#include <game/frame/EventSystem.h>
#include <game/frame/FrameJobs.h>
#include <game/map/GameMap.h>
#include <game/world/Game.h>
#include <game/world/GameFrameUpdate.h>
#include <game/world/GameTime.h>

#include <Navigation/PathAgentManager.h>

#include <cstdint>

namespace testsupport {

// stepMs of game time in a frame of frameMs.
inline void runMapStep(uint64_t stepMs, uint64_t frameMs = 16) {
    QNL::GameMap& map = *QNL::GameMap::getInstance();
    QNL::GameTime::getInstance()->time += stepMs;
    map.getPathAgentManager()->updateGrid();
    // A test's own scripts may count no stock.
    if (map.hasLuaMethod("updateVillageResources"))
        QNL::Game::instance().getGameInfo().updateStored(static_cast<uint32_t>(stepMs));
    QNL::jobPathfinderUpdate(0);
    // Mined sources leave the grid here: without it a site with a tree on it is never cleared.
    QNL::startGameFrameUpdate(static_cast<uint32_t>(stepMs), static_cast<uint32_t>(frameMs));
    QNL::getFrameUpdateEndJob()->wait();
    QNL::jobEvents(0);
    QNL::gameUpdate(stepMs, frameMs);
}

} // namespace testsupport
