// Gives the game map a landscape with known heights, and runs a level creation on a thread
// of its own while this thread serves it as the frame does.
#pragma once

#include "tests/support/AnimFixtures.h"
#include "tests/support/LandPacks.h"

#include "game/map/GameMap.h"
#include "game/render/CrowRender.h"
#include "game/render/GullRender.h"
#include "game/render/Landscape.h"
#include "game/save/MapInfo.h"
#include "game/script/GameLuaMachine.h"
#include "game/terrain/HeightMap.h"
#include "plat/testing/copies.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
    mountLandPacks();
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

// A flat height file whose import keeps its height: float values, scale 1, offset 0 (left
// unset, the import would lower a flat map to 0).
inline void writeFlatMap(const std::string& path, uint32_t side, float height, QNL::MapInfo& info) {
    writeHeightFile(path, side, height);
    info.format = QNL::HEIGHTMAP_FORMAT_FLOAT;
    info.scale = 1.0f;
    info.offset = 0.0f;
}

// Serves the level thread's main-thread requests as the frame does (the script session's
// GUI module, the map's height generation) until done() holds; false after about a minute.
inline bool serveLevelCreation(const std::function<bool()>& done) {
    for (int i = 0; i < 60000 && !done(); ++i) {
        QNL::GameLuaMachine::serviceMainThreadRequest();
        // As the frame does: the map is the level thread's to make.
        if (QNL::GameMap::hasInstance())
            QNL::GameMap::getInstance()->finishHeightMapGeneration();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The shipped level scripts (the level director, stringToTable) and animal classes linked
// into the working folder and required by its "scripts/main.lua", which the creation's
// script session runs.
inline void useShippedLevelScripts() {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(BRK_SOURCE_DIR) / "data" / "scripts";
    fs::create_directories("scripts");
    for (const char* item : {"scripts/level", "scripts/level.lua", "scripts/animals.lua"})
        if (fs::is_symlink(fs::symlink_status(item)))
            fs::remove(item);
    if (!fs::exists("scripts/level"))
        plat::testing::linkToCopy(data / "level", "scripts/level");
    for (const char* file : {"level.lua", "animals.lua"})
        if (!fs::exists(fs::path("scripts") / file))
            plat::testing::linkToCopy(data / file, fs::path("scripts") / file);
    std::ifstream in("scripts/main.lua", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string module : {"scripts/animals", "scripts/level"})
        if (text.find("require '" + module + "'") == std::string::npos)
            std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app) << "\nrequire '" << module << "'\n";
    // The default starting settlement is empty: the folder's main script has no building or
    // citizen classes. A test asks for one through the transfer data.
    const std::string noSettlement = "levelStartSettlement = { buildings = {}, citizens = 0 }";
    if (text.find(noSettlement) == std::string::npos)
        std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app) << "\n" << noSettlement << "\n";
}

// The bird characters a new level's flocks are made of, written when the working folder has
// none; releaseBirdFlocks drops the flocks a creation made.
inline void writeBirdCharacters() {
    for (const std::string kind : {"crow", "gull"})
        if (!std::filesystem::exists("anim/" + kind + ".xml"))
            writeCharacter(kind, "birds/" + kind + ".prefab", {{"root"}, {"wing", 0, 0.5f, 0, 0}},
                           namedClips({{"fly", 1.0f}}));
}

inline void releaseBirdFlocks() {
    QNL::CrowRender::releaseInstance();
    QNL::GullRender::releaseInstance();
}

// What a level creation in the working folder needs beyond its main script: the shipped
// level scripts and animal classes, and the birds' characters.
inline void prepareLevelCreation() {
    useShippedLevelScripts();
    writeBirdCharacters();
}

// GameMap::createLevel on a thread of its own, served here; false when it failed or did not
// end within about a minute (the thread is waited for either way). The new script session
// runs the working folder's "scripts/main.lua", with the shipped level scripts.
inline bool createLevelServed() {
    prepareLevelCreation();
    std::atomic<bool> done{false};
    bool created = false;
    // The map is made here, before the thread: a singleton made by two threads at once
    // would be two maps, the level created on the one that is not kept.
    QNL::GameMap* map = QNL::GameMap::getInstance();
    std::thread level([&] {
        created = map->createLevel();
        done = true;
    });
    const bool finished = serveLevelCreation([&] { return done.load(); });
    level.join();
    return finished && created;
}

} // namespace testsupport
