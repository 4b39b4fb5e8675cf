#include "game/config/GameConfig.h"

#include "game/config/ConfigLoading.h"
#include "game/app/UserSettings.h"
#include "game/script/MapQueries.h"

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

namespace {

GameConfig* g_gameConfig = nullptr;

template <class Map> const typename Map::mapped_type& findOrStop(const Map* map, const std::string& name,
                                                                 const char* message) {
    if (map) {
        auto it = map->find(name);
        if (it != map->end())
            return it->second;
    }
    QLOG_STOP << message << name << "]";
    stopProgram();
}

uint32_t refreshRate(const DisplayMode& mode) {
    return mode.refreshDenominator ? mode.refreshNumerator / mode.refreshDenominator : mode.refreshNumerator;
}

// Inserts before the first entry for which `before` holds, else appends.
template <class Before> void insertOrdered(std::vector<EquipmentEntry>& list, EquipmentEntry entry, Before before) {
    auto it = list.begin();
    while (it != list.end() && !before(*it))
        ++it;
    list.insert(it, std::move(entry));
}

} // namespace

GameConfig* GameConfig::getInstance() {
    if (!g_gameConfig)
        g_gameConfig = new GameConfig();
    return g_gameConfig;
}

bool GameConfig::hasInstance() {
    return g_gameConfig != nullptr;
}

void GameConfig::destroyInstance() {
    delete g_gameConfig;
    g_gameConfig = nullptr;
}

GameConfig::GameConfig() {
    // A table the reader refuses (a bad escape in a mod's row) stops with its reason in the log.
    guardedStep(QNL_HERE, "GameConfig.loadCfgTables", [this] { loadCfgTables(); });
}

void GameConfig::loadCfgTables() {
    actions.readFile(L"cfg/actions.csv", 1);
    {
        const CSVReader table(L"cfg/tips.csv", 1);
        for (int row = 0; row < table.getNumRows(); ++row)
            tips.push_back({table.getValue<std::string>(row, "icon"), table.getValue<std::string>(row, "text")});
        QLOG(0) << "Loaded " << tips.size() << " tips";
        if (tips.empty())
            QLOG_STOP << "Error! List of tips is empty!";
    }
    {
        const CSVReader table(L"cfg/names.csv", 1);
        for (int row = 0; row < table.getNumRows(); ++row) {
            const std::pair<const char*, std::vector<std::string>*> columns[] = {
                {"Male", &maleNames}, {"Female", &femaleNames}, {"VillageTitles", &settlementTitles}};
            for (const auto& [column, list] : columns) {
                std::string cell = table.getValue<std::string>(row, column);
                if (!cell.empty())
                    list->push_back(std::move(cell));
            }
        }
        QLOG(0) << "Loaded " << maleNames.size() << " male names and " << femaleNames.size() << " female names and "
                << settlementTitles.size() << " city name";
        if (settlementTitles.empty())
            QLOG_STOP << "Error! List of city names is empty!";
        if (maleNames.empty())
            QLOG_STOP << "Error! List of male names is empty!";
        if (femaleNames.empty())
            QLOG_STOP << "Error! List of female names is empty!";
    }
    {
        const CSVReader table(L"cfg/professionWithoutLaborerTasks.csv", 1);
        for (int row = 0; row < table.getNumRows(); ++row)
            professionsWithoutLaborerTasks.insert(table.getValue<std::string>(row, "profession"));
        QLOG(0) << "Loaded " << professionsWithoutLaborerTasks.size() << " profession without laborer tasks";
    }
    {
        const CSVReader table(L"cfg/professionKit.csv", 1);
        for (int row = 0; row < table.getNumRows(); ++row)
            professionKits[table.getValue<std::string>(row, "Profession")] = {
                table.getValue<std::string>(row, "Bone"), utf8ToWide(table.getValue<std::string>(row, "Prefab"))};
        QLOG(0) << "Loaded " << professionKits.size() << " profession kits";
    }
    {
        const CSVReader table(L"cfg/firstPersonCameraSettings.csv", 1);
        for (int row = 0; row < table.getNumRows(); ++row) {
            FirstPersonCameraSettings s;
            const std::string animation = table.getValue<std::string>(row, "animation");
            s.heightOffset = table.getValue<float>(row, "height offset");
            s.forwardOffset = table.getValue<float>(row, "forward offset");
            s.angleXMin = table.getValue<float>(row, "angle x min");
            s.angleXMax = table.getValue<float>(row, "angle x max");
            s.angleYFixateOnTask = table.getValue<bool>(row, "angle y fixate on task");
            firstPersonCameraSettings[animation] = s;
        }
        QLOG(0) << "Loaded " << firstPersonCameraSettings.size() << " first person camera settings";
    }
    {
        const CSVReader table(L"cfg/resourcesReplacement.csv", 1);
        for (int row = 0; row < table.getNumRows(); ++row)
            resourcesReplacement[table.getValue<std::string>(row, "name")] =
                table.getValue<std::string>(row, "replacement");
        QLOG(0) << "Loaded " << resourcesReplacement.size() << " resources replacement";
    }
}

Tip GameConfig::getRandomTip() const {
    return getRandomElement(tips);
}

std::string GameConfig::getRandomName(bool male) const {
    return getRandomElement(male ? maleNames : femaleNames);
}

std::string GameConfig::getRandomSettlementTitle() const {
    return getRandomElement(settlementTitles);
}

std::string GameConfig::getRandomGeneratedAnimal() const {
    return wildAnimals.empty() ? std::string() : getRandomElement(wildAnimals);
}

std::string GameConfig::getNextMusicTrack(const std::string& current) {
    // The sound kit's thread asks while a level start may load the list again.
    std::lock_guard<std::mutex> lock(soundtracksMutex_);
    if (soundtracks.empty())
        for (int i = 1; i <= 8; ++i)
            soundtracks.push_back("sounds/music/BKM_atmosphere_0" + std::to_string(i) + ".ogg");
    if (soundtracks.size() == 1)
        return soundtracks.front();
    bool anotherExists = false;
    for (const std::string& track : soundtracks)
        anotherExists = anotherExists || track != current;
    if (!anotherExists)
        return soundtracks.front();
    for (;;) {
        std::string track = getRandomElement(soundtracks);
        if (track != current)
            return track;
    }
}

// ---- game start ----

void GameConfig::updateGameConfigs(lua_State* state) {
    params.load(state);
    loadHarbourStageResources();
    growingResourceGrowTime = params.getUint("plantGrowTime");
    QLOG(0) << "update game configs";
    loadProfessionQueue();
    loadSoundtracks();
    loadToolsConfig();

    buffCfgs = configDifficult.loadBuffs();
    tornadoCfgs = configDifficult.loadTornado();
    vikingRaidCfgs = configDifficult.loadVikingRaid();
    discoveryCfgs = configDifficult.loadDiscovery();
    abilityCfgs = configDifficult.loadAbilities();
    diseaseDecliningCfgs = configDifficult.loadDiseaseDeclining();
    plantCfgs = configDifficult.loadPlants();
    resourceCfgs = configDifficult.loadResources();
    resourceSourceCfgs = configDifficult.loadResourceSources();
    resGenCfgs = configDifficult.loadResGen();
    buildingCfgs = configDifficult.loadBuildings();
    diseaseCfgs = configDifficult.loadDiseases();
    craftCfgs = configDifficult.loadCrafts();
    technologyCfgs = configDifficult.loadTechnologies();
    humanCfgs = configDifficult.loadHumans();
    animalCfgs = configDifficult.loadAnimals();

    deriveLists();
    configsLoaded = true;
}

void GameConfig::deriveLists() {
    auto peasant = humanCfgs->find("Peasant");
    if (peasant != humanCfgs->end())
        peasantCarryingCapacity = peasant->second.carryingCapacity;

    wildAnimals.clear();
    for (const auto& [name, animal] : *animalCfgs)
        if (animal.wild)
            wildAnimals.push_back(name);

    professions.clear();
    professions.insert("builder");
    for (const auto& [name, building] : *buildingCfgs)
        if (!building.profession.empty())
            professions.insert(building.profession);

    foodsByVitamin.clear();
    foods.clear();
    dresses.clear();
    tools.clear();
    for (const auto& entry : *resourceCfgs) {
        const auto& name = entry.first;
        const auto& resource = entry.second;
        if (resource.equipDuration != 0) {
            if (resource.workBonus > 0.0001f)
                insertOrdered(tools, {name, resource.workBonus},
                              [&](const EquipmentEntry& e) { return e.value <= resource.workBonus; });
            else
                insertOrdered(dresses, {name, resource.coldResist},
                              [&](const EquipmentEntry& e) { return e.value >= resource.coldResist; });
        }
        if (resource.food == 0)
            continue;
        foods.push_back(name);
        for (uint32_t vitamin : resource.vitamins) {
            std::vector<std::string>& list = foodsByVitamin[static_cast<int32_t>(vitamin)];
            auto it = list.begin();
            for (; it != list.end(); ++it) {
                auto listed = resourceCfgs->find(*it);
                if (listed == resourceCfgs->end())
                    QLOG_STOP << "food [" << *it << "] not found";
                if (listed->second.vitamins.size() < resource.vitamins.size())
                    break;
            }
            list.insert(it, name);
        }
    }

    for (const auto& [name, craft] : *craftCfgs) {
        if (!resourceCfgs->count(craft.resourceOut))
            QLOG_STOP << "Error resource out in craft recipe: " << name;
        for (const auto& [resource, amount] : craft.needResources)
            if (!resourceCfgs->count(resource))
                QLOG_STOP << "Error ingredient in craft recipe: " << resource;
    }
    for (const auto& [name, technology] : *technologyCfgs)
        for (const auto& [resource, amount] : technology.needResources)
            if (!resourceCfgs->count(resource))
                QLOG_STOP << "Error ingredient in technology recipe: " << resource;

    maxResourceSourceRadius = 0.0f;
    for (const auto& [name, source] : *resourceSourceCfgs)
        maxResourceSourceRadius = std::max(maxResourceSourceRadius, source.radius);

    minFoodValue = std::numeric_limits<uint32_t>::max();
    for (const auto& [name, resource] : *resourceCfgs)
        if (resource.food != 0 && resource.food < minFoodValue)
            minFoodValue = resource.food;
}

bool GameConfig::loadProfessionQueue() {
    LuaTableReader reader("professionQueue", configLuaState());
    if (!openConfigTable(reader))
        return false;
    professionQueue.clear();
    while (nextConfigEntry(reader)) {
        const std::string entry = std::to_string(professionQueue.size() + 1);
        const int32_t queue = configInt(reader.getField("Queue"), 0, "professionQueue", entry, "Queue");
        professionQueue.emplace(configText(reader, "Profession", ""), queue);
    }
    return true;
}

void GameConfig::loadHarbourStageResources() {
    // A count below 1 asks for nothing.
    const auto amounts = [this](const char* list) {
        std::map<std::string, uint32_t> result;
        for (const auto& entry : params.getResourceList(list))
            if (entry.second > 0)
                result[entry.first] = static_cast<uint32_t>(entry.second);
        return result;
    };
    shipStageResources = amounts("expeditionShipResources");
    expeditionStageResources = amounts("expeditionResources");
}

bool GameConfig::loadSoundtracks() {
    LuaTableReader reader("soundtracksConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    std::vector<std::string> loaded;
    while (nextConfigEntry(reader))
        loaded.push_back(configText(reader, "soundtrack", ""));
    QLOG(0) << "Loaded " << loaded.size() << " soundtracks";
    std::lock_guard<std::mutex> lock(soundtracksMutex_);
    soundtracks = std::move(loaded);
    return true;
}

bool GameConfig::loadToolsConfig() {
    LuaTableReader reader("toolsConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    toolAnimations.clear();
    while (nextConfigEntry(reader)) {
        const std::string tool = configText(reader, "tool", "");
        const std::string animations = configText(reader, "animations", "");
        for (const std::string& item : splitTokens(animations, ',')) {
            std::string key, animation;
            if (!splitInTwo(item, "|", key, animation))
                QLOG_STOP << "Error animation in tool: " << tool;
            toolAnimations[tool][key] = animation;
        }
    }
    QLOG(0) << "Loaded " << toolAnimations.size() << " tools config";
    return true;
}

// ---- lookups ----

const ResourceConfig& GameConfig::getResourceCfg(const std::string& name) const {
    return findOrStop(resourceCfgs, name, "resource not found [");
}

const ResourceConfig* GameConfig::findResourceCfg(const std::string& name) const {
    if (!resourceCfgs)
        return nullptr;
    const auto found = resourceCfgs->find(name);
    return found == resourceCfgs->end() ? nullptr : &found->second;
}

const ResourceSourceConfig& GameConfig::getResourceSourceCfg(const std::string& name) const {
    return findOrStop(resourceSourceCfgs, name, "resource source not found [");
}

const BuildingConfig& GameConfig::getBuildingCfg(const std::string& name) const {
    return findOrStop(buildingCfgs, name, "build not found [");
}

const HumanConfig& GameConfig::getHumanCfg(const std::string& name) const {
    return findOrStop(humanCfgs, name, "human not found [");
}

const AnimalConfig& GameConfig::getAnimalCfg(const std::string& name) const {
    return findOrStop(animalCfgs, name, "animal not found [");
}

const PlantConfig& GameConfig::getPlantCfg(const std::string& name) const {
    return findOrStop(plantCfgs, name, "plant not found [");
}

const DiseaseConfig& GameConfig::getDiseaseCfg(const std::string& name) const {
    return findOrStop(diseaseCfgs, name, "disease not found [");
}

const BuffConfig& GameConfig::getBuffCfg(const std::string& name) const {
    return findOrStop(buffCfgs, name, "buff not found [");
}

const CraftConfig& GameConfig::getCraftConfig(const std::string& name) const {
    return findOrStop(craftCfgs, name, "craft not found [");
}

bool GameConfig::hasBuildingCfg(const std::string& name) const {
    return buildingCfgs && buildingCfgs->count(name) != 0;
}

bool GameConfig::hasPlantCfg(const std::string& name) const {
    return plantCfgs && plantCfgs->count(name) != 0;
}

std::string GameConfig::getBuildingVisibleName(const std::string& name) const {
    if (name == "Terramorphing")
        return wideToUtf8(terramorphingVisibleName());
    return getBuildingCfg(name).getVisibleName();
}

std::string GameConfig::getToolAnimation(const std::string& tool, const std::string& key) const {
    auto it = toolAnimations.find(tool);
    if (it == toolAnimations.end()) {
        QLOG(0) << "WARNING! Tool not found [" << tool << "]";
        return std::string();
    }
    auto animation = it->second.find(key);
    if (animation == it->second.end()) {
        QLOG(0) << "WARNING! Tool's [" << tool << "] animation [" << key << "] not found";
        return std::string();
    }
    return animation->second;
}

std::string GameConfig::getCursorIcon(const std::string& mode) const {
    return actions.getValue<std::string>(actions.findRowWithText("mode", mode), "cursorIcon");
}

std::string GameConfig::getTechnologyName(uint32_t index) const {
    if (!technologyCfgs || index >= technologyCfgs->size())
        QLOG_STOP << "technology num is too big";
    return std::next(technologyCfgs->begin(), static_cast<long>(index))->first;
}

const FirstPersonCameraSettings& GameConfig::getFirstPersonCameraSettings(const std::string& animation) const {
    auto it = firstPersonCameraSettings.find(animation);
    if (it != firstPersonCameraSettings.end())
        return it->second;
    it = firstPersonCameraSettings.find("default");
    if (it == firstPersonCameraSettings.end())
        QLOG_STOP << "default first person camera config [" << "default" << "] not found";
    return it->second;
}

std::string GameConfig::getResourceReplacement(const std::string& name) const {
    auto it = resourcesReplacement.find(name);
    return it == resourcesReplacement.end() ? name : it->second;
}

void sortResourcesByConfigOrder(const std::map<std::string, int32_t>& amounts,
                                std::multimap<int32_t, std::pair<std::string, int32_t>>& out, bool skipZero) {
    for (const auto& [name, amount] : amounts)
        if (amount != 0 || !skipZero)
            out.emplace(GameConfig::getInstance()->getResourceCfg(name).sequence, std::make_pair(name, amount));
}

// ---- prefab descriptions ----

PrefabCfg GameConfig::getPrefabCfg(const std::string& path) {
    PrefabCfg result;
    guardedStep(QNL_HERE, "GameConfig.getPrefabCfg", [&] {
        std::lock_guard<std::mutex> lock(prefabMutex);
        auto it = prefabCache.find(path);
        if (it != prefabCache.end()) {
            result = it->second;
            return;
        }
        const FileData file = FS::readFile(utf8ToWide(path));
        if (file.size == 0)
            QLOG_STOP << "prefab [" << path << "] not found on disk";
        result = prefabCache.emplace(path, parsePrefab(path, file.data.get(), file.size)).first->second;
    });
    return result;
}

// ---- resolutions ----

std::string formatResolution(const DisplayMode& mode) {
    return std::to_string(mode.width) + " x " + std::to_string(mode.height) + " " + std::to_string(refreshRate(mode)) +
           "Hz";
}

std::string formatResolutionKey(const DisplayMode& mode) {
    return std::to_string(mode.width) + " " + std::to_string(mode.height) + " " + std::to_string(refreshRate(mode));
}

std::string getSavedResolutionText(bool withUnits) {
    const std::string width = UserSettings::getValue("ResolutionWidth", "");
    const std::string height = UserSettings::getValue("ResolutionHeight", "");
    const std::string rate = UserSettings::getValue("ResolutionDenominator", "");
    return width + (withUnits ? " x " : " ") + height + " " + rate + (withUnits ? "Hz" : "");
}

void saveResolution(const DisplayMode& mode) {
    UserSettings::setValue("ResolutionWidth", std::to_string(mode.width));
    UserSettings::setValue("ResolutionHeight", std::to_string(mode.height));
    UserSettings::setValue("ResolutionDenominator", std::to_string(refreshRate(mode)));
}

void clearSavedResolution() {
    UserSettings::setValue("ResolutionWidth", "");
    UserSettings::setValue("ResolutionHeight", "");
    UserSettings::setValue("ResolutionDenominator", "");
}

std::wstring getCurrentDirectory() {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::current_path(ec);
    if (ec || path.wstring().size() >= 1000)
        return std::wstring();
    return path.wstring();
}

} // namespace QNL
