// A careful player's first year of a new game: the player's script (FirstYearPlayer.lua beside
// this file) runs in the game's script state and takes its turn every game half-minute between
// the simulation steps; the settlers of the start are watched, and the settlement's state is
// read as the script sees it.
#pragma once

#include "plat/testing/copies.h"
#include "tests/support/BuiltCharacters.h"
#include "tests/support/MapStepSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

constexpr uint64_t firstYearTurnMs = 30000;
constexpr uint32_t firstYearLandSide = 128;

// The shipped game in the working folder: the cfg, a copy of the scripts (the creation's set-up
// appends to "scripts/main.lua") whose start settlement stays, the buildings' prefab files and
// the built characters of the shipped human kinds. Needs BRK_SOURCE_DIR and BRK_PACKS_DIR.
inline void useShippedGameFolder() {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(BRK_SOURCE_DIR) / "data";
    fs::create_directories("models");
    plat::testing::linkToCopy(data / "cfg", "cfg");
    fs::copy(data / "scripts", "scripts", fs::copy_options::recursive);
    plat::testing::linkToCopy(data / "models" / "buildings", "models/buildings");
    for (const char* skeleton : {"man", "woman", "viking"})
        copyBuiltCharacter(skeleton);
    // The level helper empties the start settlement only where this line is missing.
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
        << "\nlocal shipped = levelStartSettlement\n"
           "levelStartSettlement = { buildings = {}, citizens = 0 }\n"
           "levelStartSettlement = shipped\n";
}

// The first year's land in the working folder: low rolling land 3 to 6 m high, the sea in the
// columns below 8; a new game on it on the normal difficulty lands in its middle.
inline void useFirstYearLand() {
    const uint32_t side = firstYearLandSide;
    std::vector<float> heights(static_cast<size_t>(side) * side);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            heights[static_cast<size_t>(y) * side + x] =
                x < 8 ? -1.0f : 4.5f + 1.5f * std::sin(fx * 0.09f) * std::cos(fy * 0.07f);
        }
    std::ofstream("first_year.raw", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(heights.data()), static_cast<std::streamsize>(heights.size() * 4));
    QNL::StartGameInfo start;
    start.customMapPath = "first_year.raw";
    start.customMapInfo.format = QNL::HEIGHTMAP_FORMAT_FLOAT;
    start.customMapInfo.scale = 1.0f;
    start.customMapInfo.offset = 0.0f;
    start.customMapInfo.landingInfo.position.x = static_cast<float>(side) / 2.0f;
    start.customMapInfo.landingInfo.position.y = static_cast<float>(side) / 2.0f;
    start.difficult = QNL::DIFFICULT_NORMAL;
    QNL::Game::instance().getGameInfo().setStartGameInfo(start);
}

// Runs a chunk on the main script state; the error text, empty when it ran. With result set,
// the chunk's first returned value is stored there as a string.
inline std::string runPlayerChunk(const std::string& chunk, const std::string& name, std::string* result = nullptr) {
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    QNL::LuaMutexGuard lock(L);
    const int top = lua_gettop(L);
    std::string error;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), name.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        const char* text = lua_tostring(L, -1);
        error = text ? text : "unknown script error";
    } else if (result) {
        const char* text = lua_tostring(L, -1);
        *result = text ? text : "";
    }
    lua_settop(L, top);
    return error;
}

// Loads the player's script into the current session; the error text, empty when it loaded.
inline std::string loadFirstYearPlayer() {
    const std::string path = std::string(BRK_SOURCE_DIR) + "/tests/game/map/FirstYearPlayer.lua";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read " + path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return runPlayerChunk(text, "@FirstYearPlayer.lua");
}

// "citizens houses sites food logs" as the player's script counts them.
inline std::string firstYearStatus() {
    std::string status;
    const std::string error = runPlayerChunk("return firstYearStatus()", "=status", &status);
    return error.empty() ? status : error;
}

// The finished buildings of a kind on the map.
inline int builtCount(const std::string& name) {
    int count = 0;
    for (const std::shared_ptr<QNL::Building>& building : QNL::GameMap::getInstance()->getBuildings())
        count += building->getName() == name && building->getState() == QNL::BUILDING_BUILT ? 1 : 0;
    return count;
}

// What the stores of a kind took in of some resources over the steps it was sampled after:
// the sum of the rises of each store's stock from one sample to the next (a unit fetched from
// a store in the step it came in is not seen).
class StoreIntake {
public:
    StoreIntake(std::string store, std::vector<std::string> resources)
        : store_(std::move(store)), resources_(std::move(resources)) {
        sample();
        taken_.clear();
    }

    void sample() {
        for (const std::shared_ptr<QNL::Building>& building : QNL::GameMap::getInstance()->getBuildings()) {
            if (building->getName() != store_)
                continue;
            for (const std::string& resource : resources_) {
                const uint32_t now = building->getResourceCount(resource);
                uint32_t& last = last_[{building->getUID(), resource}];
                taken_[resource] += now > last ? now - last : 0;
                last = now;
            }
        }
    }

    uint32_t of(const std::string& resource) const {
        const auto found = taken_.find(resource);
        return found == taken_.end() ? 0 : found->second;
    }

private:
    std::string store_;
    std::vector<std::string> resources_;
    std::map<std::pair<QNL::ObjectUID, std::string>, uint32_t> last_;
    std::map<std::string, uint32_t> taken_;
};

class FirstYear {
public:
    // Watches the settlers the level started with (the new level's live objects taken in).
    FirstYear() {
        QNL::GameMap& map = *QNL::GameMap::getInstance();
        map.addNewLiveObjects();
        settlers = map.getCitizens();
    }

    // Plays gameMs of game time in steps of stepMs (frames of frameMs), the player's turn
    // before the first step and every half-minute; after each step, afterStep(step) may end the
    // play by returning false. False when a turn failed (the error is kept).
    bool play(uint64_t gameMs, uint64_t stepMs, uint64_t frameMs,
              const std::function<bool(uint64_t)>& afterStep = nullptr) {
        uint64_t sinceTurn = firstYearTurnMs;
        for (uint64_t step = 0, played = 0; played < gameMs; ++step, played += stepMs) {
            if (sinceTurn >= firstYearTurnMs) {
                sinceTurn = 0;
                ++turns;
                error = runPlayerChunk("firstYearTurn()", "=turn");
                if (!error.empty())
                    return false;
            }
            runMapStep(stepMs, frameMs);
            sinceTurn += stepMs;
            if (afterStep && !afterStep(step))
                break;
        }
        return true;
    }

    // The settlers of the start who died, "[name role cause]" each: starved, frozen, killed
    // (no health left) or other.
    std::string lostSettlers() const {
        std::string lost;
        for (const std::shared_ptr<QNL::Human>& settler : settlers)
            if (isLost(*settler))
                lost += "[" + settler->getName() + " " + settler->getWorkRole() + " " + cause(*settler) +
                        (settler->getHouse() ? "" : " homeless") + "]";
        return lost;
    }

    size_t lostCount() const {
        size_t lost = 0;
        for (const std::shared_ptr<QNL::Human>& settler : settlers)
            lost += isLost(*settler) ? 1 : 0;
        return lost;
    }

    static bool isLost(const QNL::Human& settler) { return settler.getHealth() == 0 || settler.isDieStatus(); }

    static std::string cause(const QNL::Human& settler) {
        if (settler.getSatiety() == 0)
            return "starved";
        if (settler.getHeat() == 0)
            return "frozen";
        return settler.getHealth() == 0 ? "killed" : "other";
    }

    QNL::ObjectList<QNL::Human> settlers;
    std::string error;
    int turns = 0;
};

} // namespace testsupport
