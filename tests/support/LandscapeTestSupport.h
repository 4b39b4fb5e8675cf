// Gives the game map a landscape with known heights.
#pragma once

#include "game/map/GameMap.h"
#include "game/terrain/HeightMap.h"

#include <algorithm>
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
}

// Writes a height file of side x side float heights, all equal to height.
inline void writeHeightFile(const std::string& path, uint32_t side, float height) {
    std::string bytes(static_cast<size_t>(side) * side * 4, '\0');
    for (size_t i = 0; i < bytes.size(); i += 4)
        std::memcpy(&bytes[i], &height, 4);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Serves the map's height generation as the frame does until done() holds; false after
// about a minute.
inline bool serveLevelCreation(const std::function<bool()>& done) {
    for (int i = 0; i < 60000 && !done(); ++i) {
        QNL::GameMap::getInstance()->finishHeightMapGeneration();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace testsupport
