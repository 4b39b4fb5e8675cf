// A map written through the game's own level and info documents and read back through the
// level load's section loaders, for tests of what lives on a map that is already made.
#pragma once

#include <game/map/GameMap.h>
#include <game/world/BaseObject.h>
#include <game/world/GameTime.h>

#include <pugixml.hpp>

#include <cstdint>

namespace testsupport {

struct SavedLevel {
    pugi::xml_document level;
    pugi::xml_document info;
    pugi::xml_node main() const { return level.child("main"); }
};

// The two documents a save of the map writes.
inline void saveLevelDocuments(const QNL::GameMap& map, SavedLevel& saved) {
    saved.level.reset();
    saved.info.reset();
    map.getLevelData(&saved.level, &saved.info);
}

// The load's steps that read objects and bookkeeping back, in the load's order, onto the map
// as it is (no release, no new land, no script session, the abilities the map has): the
// ecosystem's timers, the id counter, the clock, the notifiers, the disasters, the buildings,
// the piles, the construction queue, the abilities, the building refresh and the path finder,
// the living objects and their riders, the loots, the expeditions, the duplicate ids and the
// building paths.
inline void loadSavedSections(QNL::GameMap& map, const SavedLevel& saved,
                              uint32_t version = QNL::GameMap::currentSaveVersion) {
    const pugi::xml_node level = saved.level;
    const pugi::xml_node main = saved.main();
    map.reinitStuff();
    QNL::beginUidRegistration();
    QNL::setMasterUid(QNL::readMasterUid(main));
    QNL::GameTime::getInstance()->load(main, saved.info.child("info"));
    map.loadNotifiers(main);
    map.loadDisasters(main);
    map.loadBuildings(level, nullptr, version);
    map.getBuildingsWaysTask().init(map.getPathfinder());
    map.loadResourceOuts(level);
    map.loadConstructionQueue(level);
    map.loadAbilities(level);
    map.refreshLoadedBuildings(level, nullptr);
    map.updatePathfinderOnLoad(nullptr);
    map.settleLoadedBuildings(level);
    map.loadWorkers(level, static_cast<int>(version));
    map.loadAnimals(level, static_cast<int>(version), main.attribute("land_size").as_uint(0));
    map.finishLoadedLiveObjects();
    map.loadSaddleAnimals(level);
    map.loadLoots(level);
    map.cacheHumansIslands();
    map.loadBuildingExpeditions(level);
    map.endLoadedUidDuplicates();
    map.loadSavedExpeditions(level);
    map.findBuildingPaths();
}

// The resource grids' sections (small, big, growing) onto a map without resources; 0, or the
// first loader's code.
inline int loadSavedGrids(QNL::GameMap& map, const SavedLevel& saved,
                          uint32_t version = QNL::GameMap::currentSaveVersion) {
    int code = map.loadSmallGrid(saved.level, nullptr, version);
    if (code == 0)
        code = map.loadBigGrid(saved.level, nullptr, version);
    if (code == 0)
        code = map.loadGrowGrid(saved.level, nullptr, version);
    return code;
}

} // namespace testsupport
