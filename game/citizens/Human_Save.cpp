// The citizen's element "w" of the level document's "workers".
#include "game/citizens/Human.h"

#include "game/buildings/Building.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"

#include <engine/core/Log.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace QNL {

namespace {

// True when the text begins with '1', 't', 'T', 'y' or 'Y'.
bool humanReadFlag(const pugi::xml_node& node, const char* key) {
    const char first = node.attribute(key).value()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

// An object id attribute; a number beyond 32 bits is logged and gives 0.
ObjectUID humanReadUid(const pugi::xml_node& node, const char* key, ObjectUID owner) {
    try {
        return readObjectUID(node, key);
    } catch (const std::out_of_range&) {
        QLOG(3) << "Human.load: bad object id [" << node.attribute(key).value() << "] in \"" << key
                << "\" of citizen " << owner;
        return 0;
    }
}

} // namespace

void Human::save(pugi::xml_node& node) const {
    if (config_)
        node.append_attribute("cn").set_value(config_->getName().c_str());
    LiveObject::save(node);
    ResourceStorage::save(node);
    // A citizen's element always holds its storage, empty or not.
    if (!node.child("strg"))
        node.append_child("strg");
    node.append_attribute("n").set_value(name.c_str());
    if (additionWeight)
        node.append_attribute("cart").set_value("true");
    if (ignoreNextSurviveUpdate)
        node.append_attribute("ignrNxtUpd").set_value("true");
    const uint32_t educationTime = config_ ? config_->educationTime : 0;
    if (studyTime != 0 && educationTime != 0)
        node.append_attribute("study_s").set_value(static_cast<float>(studyTime) /
                                                   static_cast<float>(educationTime));
    const std::string role = getWorkRole();
    if (!role.empty())
        node.append_attribute("work_role").set_value(role.c_str());
    node.append_attribute("tool").set_value(getToolType().c_str());
    node.append_attribute("dress").set_value(getDressType().c_str());
    node.append_attribute("d_d").set_value(dressDuration);
    node.append_attribute("t_d").set_value(toolDuration);
    if (!toolModel.empty())
        node.append_attribute("t_m").set_value(toolModel.c_str());
    pugi::xml_node food = node.append_child("foodT");
    for (const FoodTime& time : foodTimes) {
        pugi::xml_node f = food.append_child("f");
        f.append_attribute("v").set_value(time.type);
        f.append_attribute("t").set_value(static_cast<unsigned long long>(time.lastEaten));
    }
    if (Building* work = getWorkHouse())
        node.append_attribute("work_house_uid").set_value(work->getUID());
    if (Building* visited = getVisitHouse())
        node.append_attribute("vhu").set_value(visited->getUID());
    node.append_attribute("tu").set_value(targetUID);
}

bool Human::load(const pugi::xml_node& node, int version) {
    if (!LiveObject::load(node, version))
        return false;
    additionWeight = humanReadFlag(node, "cart");
    ResourceStorage::load(node);
    name = node.attribute("n").as_string("");
    ignoreNextSurviveUpdate = humanReadFlag(node, "ignrNxtUpd");
    const uint32_t educationTime = config_ ? config_->educationTime : 0;
    studyTime = node.attribute("study_time").as_uint(0);
    if (const pugi::xml_attribute share = node.attribute("study_s")) {
        // A share outside 0..1 (a damaged save) is kept within the education time.
        float value = share.as_float(0.0f);
        if (!(value >= 0.0f))
            value = 0.0f;
        value = std::min(value, 1.0f);
        studyTime = static_cast<uint32_t>(value * static_cast<float>(educationTime) + 0.5f);
    }
    {
        std::lock_guard<std::mutex> lock(workMutex);
        workRole = node.attribute("work_role").as_string("");
        // Saves of the data before the pasture's profession took its building's name.
        if (workRole == "shepherd")
            workRole = "pasture";
    }
    setDressType(node.attribute("dress").as_string(""));
    dressDuration = node.attribute("d_d").as_uint(0);
    {
        const std::string tool = node.attribute("tool").as_string("");
        const GameConfig* game = GameConfig::getInstance();
        toolConfig = game->findResourceCfg(tool);
        if (!toolConfig) {
            QLOG(2) << "resource not found [" << tool << "]";
        }
    }
    toolDuration = node.attribute("t_d").as_uint(0);
    attachTool(node.attribute("t_m").as_string(""));
    foodTimes.clear();
    for (const pugi::xml_node f : node.child("foodT").children("f")) {
        const uint32_t type =
            f.attribute("n") ? vitaminHash(f.attribute("n").as_string("")) : f.attribute("v").as_uint(0);
        const uint64_t time = f.attribute("t").as_ullong(0);
        const auto same = std::find_if(foodTimes.begin(), foodTimes.end(),
                                       [type](const FoodTime& entry) { return entry.type == type; });
        if (same != foodTimes.end())
            same->lastEaten = time;
        else
            foodTimes.push_back(FoodTime{type, time});
    }
    sortFoodTimes();
    GameMap* map = GameMap::getInstance();
    if (const ObjectUID work = humanReadUid(node, "work_house_uid", getUID())) {
        // A house keeps its inhabitants in its worker set: the citizen's own house as its work
        // house would lose the citizen from the house when the work ends.
        if (const std::shared_ptr<Building> building = map->findBuilding(work)) {
            if (building.get() == getHouse())
                QLOG(3) << "Human.load: work house " << work << " of citizen " << getUID()
                        << " is its own house, not taken";
            else
                setWorkHouse(building.get());
        }
    }
    if (const ObjectUID visited = humanReadUid(node, "vhu", getUID())) {
        if (const std::shared_ptr<Building> building = map->findBuilding(visited))
            setVisitHouse(building.get());
    }
    attachResource();
    targetUID = humanReadUid(node, "tu", getUID());
    recomputeSpeedAndEfficiency();
    return true;
}

} // namespace QNL
