// What the tornado and the earthquake share: the land-size scale of their game time, the
// report of a configuration value they cannot work with, and which buildings take damage.
#pragma once

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/world/Game.h"

#include <engine/core/Log.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace QNL {

// The land-size scale of the game information (4 for 512, 1 for 1024, 0.25 for 2048); 1 until
// a land size has been checked.
inline float disasterLandScale() {
    const float scale = Game::instance().getGameInfo().ecosystemTimeCoeficient;
    return scale > 0.0f ? scale : 1.0f;
}

// trunc(ms / scale) in single precision.
inline uint32_t scaledGameTime(uint32_t ms, float scale) {
    const float value = static_cast<float>(ms) / scale;
    return value >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// Logs once per parameter that a game parameter ("config" table) is missing or not above 0,
// and what is left undone because of it.
inline void reportBadDisasterParam(const char* name, const char* consequence) {
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (reported.insert(name).second) {
        QLOG(2) << "config: [" << name << "] is missing or not above 0: " << consequence;
    }
}

// Built, configured and not exempt from damage.
inline bool isDamageable(const Building& building) {
    const BuildingConfig* config = building.getConfig();
    return building.getState() == 4 && config && !config->damageIgnore;
}

} // namespace QNL
