#include "game/store/StoreStatistics.h"

#include "game/actions/BuildingArea.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"
#include "game/store/StorePlatform.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"

#include <engine/core/MathUtils.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace QNL {

namespace {

enum StoreStat {
    STORE_STAT_PEOPLE = 0,
    STORE_STAT_BUILDINGS = 1,
    STORE_STAT_DECORATIONS = 2,
    STORE_STAT_CITY_CAPACITY = 3,
    STORE_STAT_PASTURES_SQUARE = 4,
    STORE_STAT_NIGHTS = 5,
    STORE_STAT_CASTLE_BUILDINGS = 6,
    STORE_STAT_CASTLE_WALLS = 7,
    STORE_STAT_GOODS_BOUGHT = 8,
    STORE_STAT_PEOPLE_TRAINED = 9,
    STORE_STAT_FIELDS_SQUARE = 10,
    STORE_STAT_ABILITIES_USED = 11,
    STORE_STAT_TREES_PLANTED = 12,
    STORE_STAT_EXPEDITIONS = 13,
    STORE_STAT_ANIMALS_KILLED = 14,
    STORE_STAT_ANIMALS_KILLED_ON_FARM = 15,
    STORE_STAT_CHICKENS = 16,
    STORE_STAT_COWS = 17,
};

// Building kinds and castle classes of the configuration.
enum : int32_t { STORE_KIND_PASTURE = 3, STORE_KIND_HOUSE = 9, STORE_KIND_BRIDGE = 13, STORE_KIND_DECORATE = 14, STORE_KIND_SCARECROW = 15,
                 STORE_KIND_FIXED_PASTURE = 17 };
enum : int32_t { STORE_CLASS_CASTLE_NORMAL = 1, STORE_CLASS_CASTLE_WALL = 2 };

// The leading decimal number of the text, bounded to the values a statistic holds.
int32_t readEventNumber(const std::string& text) { return clampToInt32(std::strtoll(text.c_str(), nullptr, 10)); }

} // namespace

const std::vector<std::string>& getStatisticNames() {
    static const std::vector<std::string> names = {
        "people",        "buildings",       "decorations",   "cityCapacity",         "pasturesSquare", "nights",
        "castleBuildings", "castleWalls",   "goodsBought",   "peopleTrained",        "fieldsSquare",   "abilitiesUsed",
        "treesPlanted",  "expeditionsSucceeded", "animalsKilled", "animalsKilledOnFarm", "chickensGrown", "cowsGrown"};
    return names;
}

std::string getAchievementName(int number) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d_achieve", number);
    return text;
}

StoreStatistics::StoreStatistics() : names_(getStatisticNames()) {}

void StoreStatistics::setStat(int index, int32_t value, bool storeNow) {
    std::vector<int32_t>& values = GameMap::getInstance()->steamStats;
    if (index < 0 || static_cast<size_t>(index) >= values.size() || static_cast<size_t>(index) >= names_.size())
        return;
    if (value <= values[static_cast<size_t>(index)])
        return;
    values[static_cast<size_t>(index)] = value;
    StorePlatform::getInstance()->setStat(names_[static_cast<size_t>(index)], value, storeNow);
}

void StoreStatistics::unlockAchievement(int number) {
    StorePlatform* store = StorePlatform::getInstance();
    if (store->isInitialized())
        store->setAchievement(getAchievementName(number));
}

// Raises by one; stored at once when the new value is a multiple of `every`.
void StoreStatistics::raise(int index, int every) {
    const int32_t value = clampToInt32(int64_t(GameMap::getInstance()->steamStats[static_cast<size_t>(index)]) + 1);
    setStat(index, value, value % every == 0);
}

void StoreStatistics::onGameEvent(const GameEvent& event) {
    GameMap* map = GameMap::getInstance();
    switch (event.id) {
    case 10:
        recountBuildings(event.text);
        break;
    case 18:
        raise(STORE_STAT_ABILITIES_USED, 1);
        if (event.text == "ability2")
            raise(STORE_STAT_TREES_PLANTED, 1);
        break;
    case 30:
        if (event.text == "true")
            raise(STORE_STAT_EXPEDITIONS, 1);
        break;
    case 31: {
        const int32_t people = static_cast<int32_t>(map->getCitizens().size());
        setStat(STORE_STAT_PEOPLE, people, people % 10 == 0);
        break;
    }
    case 32:
        if (event.text == "chicken")
            raise(STORE_STAT_CHICKENS, 100);
        else if (event.text == "cow")
            raise(STORE_STAT_COWS, 100);
        break;
    case 34:
        raise(STORE_STAT_PEOPLE_TRAINED, 20);
        break;
    case 35:
        unlockAchievement(0);
        break;
    case 36:
        raise(STORE_STAT_FIELDS_SQUARE, 1000);
        break;
    case 37:
        setStat(STORE_STAT_NIGHTS, readEventNumber(event.text), true);
        break;
    case 39:
        onWildAnimalKilled(event);
        break;
    case 40:
        setStat(STORE_STAT_GOODS_BOUGHT,
                clampToInt32(int64_t(map->steamStats[STORE_STAT_GOODS_BOUGHT]) + readEventNumber(event.text)), false);
        break;
    default:
        break;
    }
}

void StoreStatistics::recountBuildings(const std::string& name) {
    // Sums of the configurations' sizes, bounded to a statistic's values when they are sent.
    int64_t buildings = 0;
    int64_t decorations = 0;
    int64_t capacity = 0;
    int64_t pastures = 0;
    int64_t castle = 0;
    int64_t walls = 0;
    for (const auto& building : GameMap::getInstance()->getBuildings()) {
        const BuildingConfig* config = building ? building->getConfig() : nullptr;
        if (!config || building->getState() != BUILDING_BUILT)
            continue;
        const int32_t kind = config->getType();
        if (kind != STORE_KIND_BRIDGE && kind != STORE_KIND_DECORATE && kind != STORE_KIND_SCARECROW)
            ++buildings;
        if (kind == STORE_KIND_DECORATE)
            ++decorations;
        if (kind == STORE_KIND_HOUSE)
            capacity += building->getMaxWorkerCount();
        if (kind == STORE_KIND_PASTURE || kind == STORE_KIND_FIXED_PASTURE)
            pastures += int64_t(building->getLengthDefault()) * building->getWidthDefault();
        if (config->castleClass == STORE_CLASS_CASTLE_NORMAL)
            ++castle;
        if (config->castleClass == STORE_CLASS_CASTLE_WALL)
            ++walls;
    }
    setStat(STORE_STAT_BUILDINGS, clampToInt32(buildings), true);
    setStat(STORE_STAT_DECORATIONS, clampToInt32(decorations), true);
    setStat(STORE_STAT_CITY_CAPACITY, clampToInt32(capacity), true);
    setStat(STORE_STAT_PASTURES_SQUARE, clampToInt32(pastures), true);
    setStat(STORE_STAT_CASTLE_BUILDINGS, clampToInt32(castle), true);
    setStat(STORE_STAT_CASTLE_WALLS, clampToInt32(walls), true);
    if (name == "Traveler")
        unlockAchievement(23);
    else if (name == "Castle_market")
        unlockAchievement(21);
    else if (name == "Castle_building")
        unlockAchievement(18);
}

void StoreStatistics::onWildAnimalKilled(const GameEvent& event) {
    Human* hunter = Game::instance().getWorkerControlled();
    if (!hunter || std::to_string(hunter->getUID()) != event.text)
        return;
    raise(STORE_STAT_ANIMALS_KILLED, 1);
    GameMap* map = GameMap::getInstance();
    Animal* animal = map->getAnimal(event.uid);
    if (!animal)
        return;
    const D3DXVECTOR2 at = animal->getPos();
    for (const auto& building : map->getBuildings()) {
        if (!building || building->getState() != BUILDING_BUILT || building->getProfession() != "pasture" ||
            building->getAnimalCount() == 0)
            continue;
        const BuildingArea& area = building->area;
        if (area.inBounds(at) && area.containPoint(at))
            raise(STORE_STAT_ANIMALS_KILLED_ON_FARM, 1);
    }
}

} // namespace QNL
