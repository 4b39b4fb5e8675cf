// Helpers of the world-object tests: a small configuration of resources, buffs and resource
// sources of the tests' own, and XML round trips.
#pragma once

#include <game/config/BuffConfig.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/GameConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/config/ResourceSourceConfig.h>

#include <game/map/GameMap.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/Game.h>

#include <engine/core/Log.h>

#include <plat/testing/copies.h>

#include <lua.hpp>
#include <pugixml.hpp>

#include <filesystem>
#include <sstream>
#include <string>

int tolua_ENGINE_open(lua_State* L);
int tolua_BKM_open(lua_State* L);

namespace QNL::worldtest {

// The map goes with everything on it (the controlled worker first); the next getInstance
// makes a new one. A case that starts with it meets nothing that earlier cases left there.
inline void releaseMap() {
    Game::instance().setControlledCitizen(nullptr);
    GameMap::destroyInstance();
}

// The game's script machine with the script API open, a chunk of the test's own run in it,
// and the map.
inline GameMap& scriptedMap(const std::string& chunk = "") {
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    lua_State* L = machine->getMainState();
    // A session started since (by another suite of the program) made a fresh state.
    lua_getglobal(L, "getGameMap");
    const bool opened = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (!opened) {
        tolua_ENGINE_open(L);
        tolua_BKM_open(L);
        machine->doString("function onExit() end");
    }
    if (!chunk.empty())
        machine->doString(chunk);
    return *GameMap::getInstance();
}

// scriptedMap on a new map.
inline GameMap& freshScriptedMap(const std::string& chunk = "") {
    releaseMap();
    return scriptedMap(chunk);
}

// A global of the script state as text ("nil" for nil).
inline std::string scriptGlobal(const std::string& expression) {
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    lua_State* L = machine->getMainState();
    machine->doString("__worldTestValue = tostring(" + expression + ")");
    lua_getglobal(L, "__worldTestValue");
    const char* text = lua_tostring(L, -1);
    std::string value = text ? text : "";
    lua_pop(L, 1);
    return value;
}

// The shipped cfg tables (the configuration reads them when it is made), then the test's own
// records in place of the configured ones.
inline GameConfig& useTestConfig() {
    namespace fs = std::filesystem;
    if (!fs::exists("cfg"))
        plat::testing::linkToCopy(fs::path(BRK_SOURCE_DIR) / "data" / "cfg", "cfg");
    openLogFile();
    GameConfig& config = *GameConfig::getInstance();
    static ResourceCfgs resources;
    static BuffCfgs buffs;
    static ResourceSourceCfgs sources;
    resources.clear();
    auto resource = [](const char* name, uint32_t weight, uint32_t food, uint32_t warm) {
        ResourceConfig r;
        r.name = name;
        r.weight = weight;
        r.food = food;
        r.warm = warm;
        resources[name] = r;
    };
    resource("wood", 2, 0, 3);
    resource("stone", 5, 0, 0);
    resource("bread", 1, 2, 0);
    resource("berries", 1, 1, 0);
    buffs.clear();
    auto buff = [](const char* name, int32_t timeout, bool interpolate, int32_t happy, float move, float work) {
        BuffConfig b;
        b.name = name;
        b.timeout = timeout;
        b.interpolate = interpolate;
        b.happy = happy;
        b.moveScale = move;
        b.workScale = work;
        buffs[name] = b;
    };
    buff("joy", 100, true, 10, 1.0f, 1.0f);
    buff("feast", 50, false, 3, 0.5f, 2.0f);
    buff("rush", 1000, false, -2, 1.5f, 1.0f);
    buff("blink", 0, false, 1, 1.0f, 1.0f);
    config.resourceCfgs = &resources;
    config.buffCfgs = &buffs;
    config.resourceSourceCfgs = &sources;
    return config;
}

inline std::string toText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// A node parsed from text; the document stays alive with the caller's object.
inline pugi::xml_node parseNode(pugi::xml_document& document, const std::string& text) {
    document.load_string(text.c_str());
    return document.first_child();
}

} // namespace QNL::worldtest
