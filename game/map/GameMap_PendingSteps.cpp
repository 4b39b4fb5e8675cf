// Steps of the simulation that other areas of the map provide; empty here.
#include "game/map/GameMap.h"

namespace QNL {

void GameMap::refreshHouseDataCaches() {}
void GameMap::jobBuildingsWaysStartTask(bool*) {}
void GameMap::jobBuildingsWaysUpdateTask(bool*, bool*) {}
void GameMap::finishBuildingsWaysTask(bool) {}
void GameMap::updateNotifier(uint64_t) {}
void GameMap::updateHazardMap(uint64_t) {}
void GameMap::updateBuildingPassability(uint64_t) {}
void GameMap::relocateHumans() {}
void GameMap::jobFishes(uint32_t, uint32_t) {}

} // namespace QNL
