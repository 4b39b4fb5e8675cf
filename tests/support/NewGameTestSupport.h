// A new game of the shipped content on a small prepared map: land 2 m high with water along one
// side, the landing at (32, 30), the shipped default settlement; and the frame driver's
// half-second steps to play it in mild dry weather.
#pragma once

#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/support/MapStepSupport.h"

#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// 64 x 64 samples: land 2 m high, water in the columns below 8.
inline void writeLevelStartMap(const std::string& path) {
    std::vector<float> heights(64 * 64, 2.0f);
    for (size_t i = 0; i < heights.size(); ++i)
        if (i % 64 < 8)
            heights[i] = -1.0f;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(heights.data()), static_cast<std::streamsize>(heights.size() * 4));
}

// The next level creation makes the prepared map with 2% trees and 0.5% rocks of the shipped
// kinds (the creation's script session reads the configuration tables again), with the initial
// buildings: the level director's whole default settlement where the main script keeps one.
inline void useLevelStartMap() {
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
        << "\nresGenConfig = { pine = { percent = 2 }, stone_rock = { percent = 0.5 } }\n";
    writeLevelStartMap("levelstart.raw");
    QNL::StartGameInfo info;
    info.customMapPath = "levelstart.raw";
    info.customMapInfo.landingInfo.position.x = 32.0f;
    info.customMapInfo.landingInfo.position.y = 30.0f;
    QNL::Game::instance().getGameInfo().setStartGameInfo(info);
}

// The shipped scripts and their default settlement: the level helper empties the settlement
// only where its own line is missing.
inline void useShippedSettlement() {
    QNL::test::useShippedBuildingScripts();
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
        << "\nrequire 'scripts/buildings'\nrequire 'scripts/citizens'\nrequire 'scripts/level'\n"
           "local shipped = levelStartSettlement\n"
           "levelStartSettlement = { buildings = {}, citizens = 0 }\n"
           "levelStartSettlement = shipped\n";
}

inline std::shared_ptr<QNL::Building> findBuilding(const std::string& name) {
    for (const auto& building : QNL::GameMap::getInstance()->getBuildings())
        if (building->getConfig()->name == name)
            return building;
    return nullptr;
}

// A site of the building kind on the first free place 12 to 22 cells beyond the start point;
// null when none.
inline std::shared_ptr<QNL::Building> placeSite(const std::string& name) {
    QNL::GameMap& map = *QNL::GameMap::getInstance();
    const QNL::GameMap::StartPoint start = map.getStartPoint();
    for (int dy = 12; dy < 24; dy += 2)
        if (map.canBuild(name, start.x, start.y + dy, 0) == 0)
            return map.createBuilding(name, D3DXVECTOR2(float(start.x) + 0.5f, float(start.y + dy) + 0.5f), 0.0f, 0,
                                      0);
    return nullptr;
}

inline std::shared_ptr<QNL::Building> placeHouseSite() {
    return placeSite("House");
}

// Half-second steps as the frame driver runs them, at the temperature without disasters,
// until done(step) holds or the steps run out.
inline void playAtTemperature(float temperature, int steps, const std::function<bool(int)>& done) {
    QNL::GameTime* clock = QNL::GameTime::getInstance();
    clock->scriptWeather = true;
    clock->scriptTemperature = temperature;
    QNL::Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    for (int step = 0; step < steps && !done(step); ++step)
        runMapStep(500);
    clock->scriptWeather = false;
}

// The same in mild dry weather.
inline void playMildWeather(int steps, const std::function<bool(int)>& done) {
    playAtTemperature(15.0f, steps, done);
}

} // namespace testsupport
