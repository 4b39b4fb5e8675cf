// The level load's player settings: category limits, learned technologies with their bonuses,
// blocked resources and the abilities' state.
#include "game/map/GameMap.h"

#include "game/config/GameInfo.h"
#include "game/world/Ability.h"
#include "game/world/Game.h"

#include <engine/core/Log.h>

#include <pugixml.hpp>

#include <string>

namespace QNL {

void GameMap::loadLimits(const pugi::xml_node& level) {
    GameInfo& info = Game::instance().getGameInfo();
    // Categories the save does not list keep the session's defaults.
    for (const pugi::xml_node limit : level.child("limits").children("limit"))
        info.setCategoryLimit(limit.attribute("n").as_string(""), limit.attribute("v").as_uint(0));
}

void GameMap::loadTechnologies(const pugi::xml_node& level) {
    // A name that no configuration knows is kept (and saved again) but adds no bonus.
    for (const pugi::xml_node t : level.child("tech").children("t")) {
        const std::string name = t.attribute("n").as_string("");
        if (!name.empty())
            learnedTechnologies_.insert(name);
    }
    updateTechnologiesBonuses();
}

void GameMap::loadBlockedResources(const pugi::xml_node& level) {
    GameInfo& info = Game::instance().getGameInfo();
    for (const pugi::xml_node res : level.child("res_blocked").children("res"))
        info.setResourceBlocked(res.attribute("n").as_string(""), true);
}

void GameMap::loadAbilities(const pugi::xml_node& level) {
    for (const pugi::xml_node a : level.child("abilities").children("a")) {
        const std::string name = a.attribute("n").as_string("");
        AbilityScript* ability = findAbility(name);
        if (!ability) {
            QLOG(2) << "Unknown ability in save [" << name << "]";
            continue;
        }
        ability->restoreState(a.attribute("s").as_bool(false), a.attribute("t").as_uint(0));
    }
}

} // namespace QNL
