#include "game/save/LevelSections.h"

#include "game/citizens/Human.h"
#include "game/config/GameInfo.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/input/CameraBase.h"
#include "game/map/GameMap.h"
#include "game/map/LevelSectionChecks.h"
#include "game/script/GameLuaMachine.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"
#include "game/world/Animal.h"
#include "game/world/BaseObject.h"
#include "game/world/Game.h"
#include "game/world/GameResource.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/lua/LuaMachine.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace QNL {

std::string countedName(char letter, uint32_t position) {
    return letter + std::to_string(position);
}

namespace levelsections {

// The availability elements: element, child of an available kind, the map.
struct AvailabilityList {
    const char* element;
    const char* child;
    std::map<std::string, bool> GameInfo::*flags;
};
constexpr const char* unavailableChild = "off";
const AvailabilityList availabilityLists[] = {
    {"avlblAnimals", "a", &GameInfo::availableAnimals},
    {"avlblPlants", "p", &GameInfo::availablePlants},
    {"avlblTrees", "t", &GameInfo::availableTrees},
};

} // namespace levelsections

using namespace levelsections;

std::string savedText(const std::string& text) {
    const std::wstring wide = utf8ToWide(text);
    return wide == L"*error*" ? std::string("*error*") : text;
}

bool isXmlName(const std::string& text) {
    if (text.empty() || savedText(text) != text)
        return false;
    const auto start = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; };
    if (!start(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin() + 1, text.end(), [&](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return start(c) || std::isdigit(c) || c == '-' || c == '.';
    });
}

bool isSavedOnLand(const BaseObject& source, const std::string& name, uint32_t landSize) {
    const D3DXVECTOR2 at = source.getPos();
    if (levelchecks::isOnLand(at.x, at.y, landSize))
        return true;
    QLOG(2) << "WARNING! resource source [" << savedText(name) << "] " << source.getUID() << " off the land at ("
            << at.x << ", " << at.y << "): not saved";
    return false;
}

void saveGrowingResources(const GameMap& map, pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("small_grow_res_grid");
    std::map<std::string, pugi::xml_node> groups;
    // Those queued in the last step too, which join the growing ones at the next step.
    std::vector<const GameGrowingResource*> listed;
    for (const std::unique_ptr<GameGrowingResource>& growing : map.getGrowingResources())
        listed.push_back(growing.get());
    const std::vector<const GameGrowingResource*> waiting = map.getWaitingGrowingResources();
    listed.insert(listed.end(), waiting.begin(), waiting.end());
    for (const GameGrowingResource* growing : listed) {
        const ResourceSourceConfig* config = growing->getCfg();
        if (!config || !isSavedOnLand(*growing, config->name, map.getLandSize()))
            continue;
        const std::string name = savedText(config->name);
        pugi::xml_node& group = groups[name];
        if (!group) {
            group = section.append_child("res");
            group.append_attribute("n") = name.c_str();
        }
        pugi::xml_node entry = group.append_child("r");
        growing->save(entry);
    }
}

void saveLimits(const GameInfo& info, pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("limits");
    for (const auto& [category, limit] : info.categoryLimits) {
        pugi::xml_node entry = section.append_child("limit");
        entry.append_attribute("n") = savedText(category).c_str();
        entry.append_attribute("v") = limit;
    }
}

void saveTechnologies(const std::set<std::string>& learned, pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("tech");
    for (const std::string& name : learned)
        section.append_child("t").append_attribute("n") = savedText(name).c_str();
}

void saveBlockedResources(const GameInfo& info, pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("res_blocked");
    for (const auto& [name, blocked] : info.blockedResources)
        if (blocked)
            section.append_child("res").append_attribute("n") = savedText(name).c_str();
}

void saveUserMapNames(const GameMap& map, pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("maps");
    uint32_t position = 0;
    for (const std::string& name : map.getUserMapNames())
        section.append_child(countedName('u', position++).c_str()).append_attribute("n") =
            savedText(name).c_str();
}

void saveTransportStorages(const GameMap& map, pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("transport_storages");
    const ObjectUID pending = map.transportResourceTask.getResourceOutUid();
    // (storage, holder) pairs, written by holder.
    std::vector<std::pair<ObjectUID, ObjectUID>> reservations = map.holderReservations;
    std::stable_sort(reservations.begin(), reservations.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [storage, holder] : reservations) {
        if (storage == pending)
            continue;
        pugi::xml_node entry = section.append_child("b");
        entry.append_attribute("o") = holder;
        entry.append_attribute("s") = storage;
    }
    uint32_t position = 0;
    if (pending != 0)
        section.append_child(countedName('f', position++).c_str()).append_attribute("s") = pending;
    for (const ObjectUID uid : map.freeResourceOuts)
        section.append_child(countedName('f', position++).c_str()).append_attribute("s") = uid;
}

void saveResourceRemovals(const GameMap& map, pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("remove_resources");
    uint32_t position = 0;
    const ObjectUID pending = map.mineResourceTask.getResourceUid();
    if (pending != 0)
        section.append_child(countedName('u', position++).c_str()).append_attribute("v") = pending;
    for (const ObjectUID uid : map.resourcesToRemove)
        section.append_child(countedName('u', position++).c_str()).append_attribute("v") = uid;
}

void saveQueuedCreations(const GameMap& map, pugi::xml_node& document) {
    pugi::xml_node humans = document.child("workers"), animals = document.child("animals");
    for (const LiveObjectCreateRequest& request : map.getQueuedLiveObjectRequests()) {
        pugi::xml_node entry = (request.kind == 1 ? animals : humans).append_child("q");
        entry.append_attribute("n") = savedText(request.name).c_str();
        entry.append_attribute("m") = request.male;
        entry.append_attribute("a") = request.age;
        entry.append_attribute("x") = request.position.x;
        entry.append_attribute("h") = request.position.y;
        entry.append_attribute("y") = request.position.z;
        entry.append_attribute("home") = request.homeUID;
        entry.append_attribute("s") = request.survival;
    }
}

void leaveOutLeavingBuildings(GameMap& map, pugi::xml_node& document) {
    const std::vector<ObjectUID> leaving = map.getBuildingsLeavingAtRemoval();
    if (leaving.empty())
        return;
    pugi::xml_node section = document.child("buildings");
    for (pugi::xml_node b = section.child("b"); b;) {
        const pugi::xml_node next = b.next_sibling("b");
        if (std::find(leaving.begin(), leaving.end(), readObjectUID(b.child("gO"), "u")) != leaving.end())
            section.remove_child(b);
        b = next;
    }
}

void saveSaddleAnimals(const GameMap& map, pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("saddle_animals");
    for (const std::shared_ptr<Human>& citizen : map.getCitizens())
        if (const Animal* animal = citizen->getSaddleAnimal()) {
            pugi::xml_node entry = section.append_child("w");
            entry.append_attribute("uid") = citizen->getUID();
            entry.append_attribute("a_uid") = animal->getUID();
        }
}

void saveMainSettings(const GameInfo& info, pugi::xml_node& main) {
    const StartGameInfo& start = info.getStartGameInfo();
    main.append_attribute("level_mountains") = start.mountainsType;
    main.append_attribute("level_climat") = start.climatType;
    main.append_attribute("level_code") = start.generationCode;
    if (!start.disastersModeActive)
        main.append_attribute("level_disasters") = false;
    std::string scenarioName;
    std::string scenarioOptions;
    std::map<std::string, std::string> saveData;
    if (GameLuaMachine::hasInstance())
        if (lua_State* L = GameLuaMachine::getInstance()->getMainState()) {
            LuaMutexGuard lock(L);
            GameLuaMachine* machine = GameLuaMachine::getInstance();
            scenarioName = machine->getGlobalString("SCENARIO_NAME");
            scenarioOptions = machine->getGlobalString("SCENARIO_OPTIONS");
            saveData = machine->callSave();
        }
    main.append_attribute("scenario_name") = savedText(scenarioName).c_str();
    main.append_attribute("scenario_options") = savedText(scenarioOptions).c_str();
    pugi::xml_node data = main.append_child("save_data");
    for (const auto& [key, value] : saveData) {
        // Such a key would make a document that no load can read.
        if (!isXmlName(key)) {
            QLOG(3) << "Lua Error:theSaveManager:save key \"" << savedText(key)
                    << "\" is not a valid XML name, not saved";
            continue;
        }
        data.append_attribute(key.c_str()) = savedText(value).c_str();
    }
    if (const CameraBase* camera = Game::instance().getCameraManager().getCamera())
        camera->save(main);
}

void saveStoreStatistics(pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("steamStats");
    const std::vector<int32_t>& values = GameMap::getInstance()->steamStats;
    for (uint32_t i = 0; i < values.size(); ++i) {
        pugi::xml_node entry = section.append_child("s");
        entry.append_attribute("i") = i;
        entry.append_attribute("v") = values[i];
    }
}

void saveLoots(const GameMap& map, pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("loots");
    for (const LootDesc& loot : map.getLootDescs()) {
        pugi::xml_node entry = section.append_child("l");
        entry.append_attribute("o") = loot.objectId;
        entry.append_attribute("a") = loot.collectorId;
        entry.append_attribute("b") = loot.value;
    }
}

void saveStatics(const GameMap& map, pugi::xml_node& document) {
    pugi::xml_node land = document.append_child("statics");
    for (const auto& [name, placements] : map.staticObjects) {
        pugi::xml_node object = land.append_child("o");
        object.append_attribute("n") = savedText(name).c_str();
        for (const GameMap::StaticObject& placement : placements) {
            // The load takes the height from the terrain.
            pugi::xml_node p = object.append_child("p");
            p.append_attribute("x") = placement.x;
            p.append_attribute("y") = placement.y;
            p.append_attribute("a") = placement.angle;
        }
    }
    pugi::xml_node water = document.append_child("staticsWater");
    for (const auto& [name, placements] : map.waterDecorations) {
        pugi::xml_node object = water.append_child("o");
        object.append_attribute("n") = savedText(name).c_str();
        for (const GameMap::StaticObject& placement : placements) {
            pugi::xml_node p = object.append_child("p");
            p.append_attribute("x") = placement.x;
            p.append_attribute("y") = placement.height;
            p.append_attribute("z") = placement.y;
            p.append_attribute("a") = placement.angle;
        }
    }
}

void saveAvailability(const GameInfo& info, pugi::xml_node& document) {
    for (const AvailabilityList& list : availabilityLists) {
        pugi::xml_node section = document.append_child(list.element);
        for (const auto& [name, available] : info.*list.flags)
            section.append_child(available ? list.child : unavailableChild).append_attribute("n") =
                savedText(name).c_str();
    }
}

void loadAvailability(const pugi::xml_node& document, GameInfo& info) {
    for (const AvailabilityList& list : availabilityLists)
        for (const pugi::xml_node entry : document.child(list.element).children()) {
            const bool available = std::string(entry.name()) == list.child;
            if (available || std::string(entry.name()) == unavailableChild)
                (info.*list.flags)[entry.attribute("n").as_string("")] = available;
        }
}

void saveLogs(pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("logs");
    if (WindowLogs* window = WindowLogs::getInstance())
        window->save(section);
}

void saveWindowsState(pugi::xml_node& document) {
    pugi::xml_node section = document.append_child("gamegui");
    if (WindowManager::hasInstance())
        WindowManager::getInstance()->saveWindowsPositions(section);
}

} // namespace QNL
