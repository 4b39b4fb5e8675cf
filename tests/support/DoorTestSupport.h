// A small world for the tests of a building's door, passability and transport ways: a map
// whose land and water the test draws, its navigation built from them as the level creation
// does, walkers that stand on it with a path agent, and buildings of test configurations.
#pragma once

#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/QuadTreeOptimized.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameConfig.h>
#include <game/map/GameMap.h>
#include <game/world/LiveObject.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

int tolua_ENGINE_open(lua_State* L);
int tolua_BKM_open(lua_State* L);

namespace testsupport {

// A living object without a script class: it stands on the map with its path agent.
class DoorWalker : public QNL::LiveObject {
public:
    DoorWalker() : LiveObject(true, 20, 0, std::string()) {}
};

constexpr float doorLandHeight = 1.0f;
constexpr float doorWaterHeight = -1.0f;

// The shipped configuration tables that the game configuration reads, copied into the
// working folder's "cfg" where missing (copies, never links: other suites of the program
// write into "cfg").
inline void doorCopyShippedTables() {
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(BRK_SOURCE_DIR) / "data" / "cfg";
    fs::create_directories("cfg");
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped)) {
        const fs::path copy = fs::path("cfg") / entry.path().filename();
        if (entry.is_regular_file() && !fs::exists(copy))
            fs::copy_file(entry.path(), copy);
    }
}

// A map of samples x samples heights: land where land(x, y) holds for the sample, water
// elsewhere; then the cells take the map's passability rule and the navigation is built.
inline void doorMakeLand(uint32_t samples, const std::function<bool(int, int)>& land) {
    doorCopyShippedTables();
    std::vector<float> heights(static_cast<size_t>(samples) * samples);
    for (uint32_t y = 0; y < samples; ++y)
        for (uint32_t x = 0; x < samples; ++x)
            heights[static_cast<size_t>(y) * samples + x] =
                land(static_cast<int>(x), static_cast<int>(y)) ? doorLandHeight : doorWaterHeight;
    setLandHeights(samples, heights);
    buildMapNavigation();
}

// A walker standing at (x, y); null when no path agent could be made there.
inline std::shared_ptr<DoorWalker> doorMakeWalker(float x, float y) {
    auto walker = std::make_shared<DoorWalker>();
    if (!walker->initFromConfig(D3DXVECTOR3(x, 0.0f, y)))
        return nullptr;
    return walker;
}

// The island of the navigation node under the point; 0 when no node lies there.
inline uint16_t doorIslandAt(float x, float y) {
    const QNL::MapQuadTree* tree = QNL::GameMap::getInstance()->getQuadTree();
    const QNL::QuadTreeOptimized* node = tree ? tree->findQuad(D3DXVECTOR2(x, y)) : nullptr;
    return node ? node->island : 0;
}

// A configuration of width x length cells whose model centre is the footprint's middle, so
// that the building's centre is its position.
inline QNL::BuildingConfig doorConfig(const std::string& name, int32_t type, uint32_t width, uint32_t length) {
    QNL::BuildingConfig config;
    config.name = name;
    config.setType(type);
    config.width = width;
    config.length = length;
    config.durability = 100;
    config.buildTime = 10;
    config.modelCenter = D3DXVECTOR2(static_cast<float>(width) * 0.5f, static_cast<float>(length) * 0.5f);
    return config;
}

// A building made as the map makes one without its cells: constructed, initialised and
// filed in the map's list.
inline std::shared_ptr<QNL::Building> doorPlaceBuilding(const QNL::BuildingConfig* config, float x, float y,
                                                        float angle = 0.0f) {
    auto building = std::make_shared<QNL::Building>(config, D3DXVECTOR2(x, y), 0, 1, 1, angle);
    building->initBuilding();
    QNL::GameMap::getInstance()->addBuilding(building);
    return building;
}

// Ends the test's map: the buildings' icon objects are released first, as before a level
// load, so that none is handed to a map that is going away.
inline void doorReleaseMap() {
    QNL::GameMap::getInstance()->releaseObjectIcons();
    QNL::GameMap::destroyInstance();
}

// The test's value of a game parameter of the unsigned list.
inline void doorSetUintParam(const std::string& name, uint32_t value) {
    QNL::GameParams& params = QNL::GameConfig::getInstance()->params;
    for (size_t i = 0; i < QNL::GameParams::uintNames.size(); ++i)
        if (QNL::GameParams::uintNames[i] == name)
            params.uintValues[i] = value;
}

// Runs the chunk in a fresh script state with the engine's and the game's classes, the
// building as the global `name` and the numbers as globals of their names; the error text,
// empty when the chunk ran through.
inline std::string doorRunScript(QNL::Building& building, const char* name, const char* chunk,
                                 std::initializer_list<std::pair<const char*, double>> numbers = {}) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_ENGINE_open(L);
    tolua_BKM_open(L);
    tolua_pushusertype(L, &building, "Building");
    lua_setglobal(L, name);
    for (const auto& [global, value] : numbers) {
        lua_pushnumber(L, value);
        lua_setglobal(L, global);
    }
    std::string error;
    if (luaL_dostring(L, chunk) != 0) {
        const char* text = lua_tostring(L, -1);
        error = text ? text : "?";
    }
    lua_close(L);
    return error;
}

} // namespace testsupport
