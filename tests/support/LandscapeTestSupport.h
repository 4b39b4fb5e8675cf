// Gives the game map a landscape with known heights, and runs a level creation on a thread
// of its own while this thread serves it as the frame does.
#pragma once

#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/script/GameLuaMachine.h"
#include "game/terrain/HeightMap.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A landscape of samples x samples heights, row by row (missing ones 0); 0 samples drops the
// landscape.
inline void setLandHeights(uint32_t samples, const std::vector<float>& heights) {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    if (samples == 0) {
        map->releaseLandscape();
        return;
    }
    map->createLandscape(samples, 0, 0);
    std::vector<float>& stored = map->getHeightMap().getHeights();
    std::copy_n(heights.begin(), std::min(heights.size(), stored.size()), stored.begin());
    // As a level's set-up does: the quad orientation follows the heights.
    map->getLandscape()->initQuadsOrintation();
}

// Writes a height file of side x side float heights, all equal to height.
inline void writeHeightFile(const std::string& path, uint32_t side, float height) {
    std::string bytes(static_cast<size_t>(side) * side * 4, '\0');
    for (size_t i = 0; i < bytes.size(); i += 4)
        std::memcpy(&bytes[i], &height, 4);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Serves the level thread's main-thread requests as the frame does (the script session's
// GUI module, the map's height generation) until done() holds; false after about a minute.
inline bool serveLevelCreation(const std::function<bool()>& done) {
    for (int i = 0; i < 60000 && !done(); ++i) {
        QNL::GameLuaMachine::serviceMainThreadRequest();
        QNL::GameMap::getInstance()->finishHeightMapGeneration();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// GameMap::createLevel on a thread of its own, served here; false when it failed or did not
// end within about a minute (the thread is waited for either way). The new script session
// runs the working folder's "scripts/main.lua".
inline bool createLevelServed() {
    std::atomic<bool> done{false};
    bool created = false;
    std::thread level([&] {
        created = QNL::GameMap::getInstance()->createLevel();
        done = true;
    });
    const bool finished = serveLevelCreation([&] { return done.load(); });
    level.join();
    return finished && created;
}

} // namespace testsupport
