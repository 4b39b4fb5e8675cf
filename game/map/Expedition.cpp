#include "game/map/Expedition.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/BuildingType.h"
#include "game/config/GameConfig.h"
#include "game/config/GameInfo.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/script/ShareToScripts.h"
#include "game/ui/WindowLogs.h"
#include "game/world/Game.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr uint32_t expeditionCountMs = 1000;

uint32_t expeditionDurationMs() {
    return GameConfig::getInstance()->params.getUint("expeditionTime");
}

void logExpeditionLine(const std::string& key, int colour, const Building* at) {
    std::string text = localize(key);
    if (at)
        logUIPosition(text, at->getPos(), LOG_TRAVEL, colour);
    else
        logUI(text, LOG_TRAVEL, colour);
}

// The names whose flag is false, in name order.
std::vector<std::string> expeditionUnavailableNames(const std::map<std::string, bool>& table) {
    std::vector<std::string> names;
    for (const auto& entry : table)
        if (!entry.second)
            names.push_back(entry.first);
    return names;
}

// Makes a random unavailable kind of the table available; the found name, or empty.
std::string expeditionFindKind(std::map<std::string, bool>& table, int event) {
    const std::vector<std::string> names = expeditionUnavailableNames(table);
    if (names.empty())
        return std::string();
    const std::string found = getRandomElement(names);
    table[found] = true;
    addEvent(event, found);
    return found;
}

} // namespace

bool drawExpeditionSuccess(float chance) {
    const float d = static_cast<float>(randomNumber() % 10001) * 0.01f;
    return chance >= d;
}

Expedition::Expedition(const std::shared_ptr<Building>& b, uint32_t time, int32_t kind, bool outcome)
    : building(b), t(time), type(kind), success(outcome) {}

Expedition Expedition::load(const pugi::xml_node& node) {
    Expedition record;
    const std::shared_ptr<Building> b = GameMap::getInstance()->findBuilding(node.attribute("b").as_uint(0));
    if (!b)
        return record;
    record.building = b;
    record.t = node.attribute("t").as_uint(0);
    // Written signed; an unsigned reading keeps the bits of a negative type ("-1" is not 0).
    record.type = static_cast<int32_t>(static_cast<uint32_t>(node.attribute("type").as_llong(0)));
    record.success = node.attribute("f").as_bool(false);
    return record;
}

void Expedition::save(pugi::xml_node& node) const {
    const Building* b = getBuilding();
    node.append_attribute("b") = b ? b->getUID() : 0u;
    node.append_attribute("t") = t;
    node.append_attribute("type") = type;
    node.append_attribute("f") = success ? "true" : "false";
}

Building* Expedition::getBuilding() const {
    return building.lock().get();
}

bool Expedition::isFinished() const {
    return t >= expeditionDurationMs();
}

void Expedition::update() {
    if (count())
        finish();
}

bool Expedition::count() {
    const std::shared_ptr<Building> b = building.lock();
    if (!b || b->getState() != 4)
        return false;
    if (t == 0)
        logExpeditionLine("@log_travel_start@", LOG_COLOR_NOTIFY, b.get());
    // Held at the top: a saved or scripted time near the limit does not wrap to a new start.
    t = t > UINT32_MAX - expeditionCountMs ? UINT32_MAX : t + expeditionCountMs;
    return t >= expeditionDurationMs();
}

void Expedition::finish() {
    const std::shared_ptr<Building> b = building.lock();
    if (!b)
        return;
    if (!success) {
        logExpeditionLine("@log_travel_bad@", LOG_COLOR_WARNING, b.get());
        addEventUID(30, "false", b->getUID());
    } else {
        logExpeditionLine("@log_travel_success@", LOG_COLOR_NOTIFY, b.get());
        addEventUID(30, "true", b->getUID());
        GameInfo& info = Game::instance().getGameInfo();
        std::string found;
        if (type == 0) {
            found = expeditionFindKind(info.availablePlants, 44);
        } else if (type == 1) {
            found = expeditionFindKind(info.availableTrees, 45);
        } else if (type == 2) {
            const size_t unavailable = expeditionUnavailableNames(info.availableAnimals).size();
            Building* stable = GameMap::getInstance()->findFreeStable();
            const size_t choices = unavailable + (stable ? 1 : 0);
            if (choices > 0) {
                const size_t r = static_cast<size_t>(randomNumber()) % choices;
                if (r == unavailable) {
                    stable->createAnimal(std::string());
                    logExpeditionLine("@log_travel_open@@resdonkey@", LOG_COLOR_NOTIFY, stable);
                } else if (unavailable > 0) {
                    found = expeditionFindKind(info.availableAnimals, 46);
                }
            }
            GameMap::getInstance()->luaCall("scheduleRecreateGameMenu");
        }
        if (!found.empty())
            logExpeditionLine("@log_travel_open@@res" + found + "@", LOG_COLOR_NOTIFY, nullptr);
    }
    const BuildingConfig* config = b->getConfig();
    if (config && config->checkTypeFlag(BUILDING_FLAG_HARBOR)) {
        b->setWorkMode("upgrade_name", success ? "TravelerShip" : "Traveler");
        b->StartUpgrade();
        b->setFlag(EXPEDITION);
        GameMap::getInstance()->queueBuildingRemoval(b);
    }
}

} // namespace QNL
