// The game's configuration: the cfg tables read at start-up, the game parameters, the
// script-table kinds refilled at every game start with the lists derived from them, and the
// prefab descriptions.
#pragma once

#include "game/config/ConfigDifficult.h"
#include "game/config/GameParams.h"
#include "game/config/PrefabCfg.h"

#include <engine/core/CSVReader.h>
#include <engine/core/Log.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include <engine/core/RandomStream.h>

namespace QNL {

struct Tip {
    std::string icon;
    std::string text;
};

struct ProfessionKit {
    std::string bone;
    std::wstring prefab;
};

struct FirstPersonCameraSettings {
    float heightOffset = 0.0f;
    float forwardOffset = 0.0f;
    float angleXMin = 0.0f;
    float angleXMax = 0.0f;
    bool angleYFixateOnTask = false;
};

struct EquipmentEntry {
    std::string name;
    float value = 0.0f;
};

// The first four fields of a display mode as the graphics device lists it.
struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshNumerator = 0;
    uint32_t refreshDenominator = 0;
};

class GameConfig {
public:
    static GameConfig* getInstance();
    // Whether the configuration has been made (getInstance makes and loads it).
    static bool hasInstance();
    static void destroyInstance();

    GameConfig();
    GameConfig(const GameConfig&) = delete;
    GameConfig& operator=(const GameConfig&) = delete;

    Tip getRandomTip() const;
    std::string getRandomName(bool male) const;
    std::string getRandomSettlementTitle() const;
    // A random kind among the animals made by the generation (the wild ones); empty when
    // there is none.
    std::string getRandomGeneratedAnimal() const;
    std::string getNextMusicTrack(const std::string& current);

    // Game start.
    void updateGameConfigs(lua_State* state);
    bool loadProfessionQueue();
    bool loadSoundtracks();
    void loadHarbourStageResources();
    bool loadToolsConfig();

    // Lookups by name; a name that is not configured stops the program.
    const ResourceConfig& getResourceCfg(const std::string& name) const;
    // The resource of that name, null when none is configured (a removed mod, a damaged save).
    const ResourceConfig* findResourceCfg(const std::string& name) const;
    const ResourceSourceConfig& getResourceSourceCfg(const std::string& name) const;
    const BuildingConfig& getBuildingCfg(const std::string& name) const;
    const HumanConfig& getHumanCfg(const std::string& name) const;
    const AnimalConfig& getAnimalCfg(const std::string& name) const;
    const PlantConfig& getPlantCfg(const std::string& name) const;
    const DiseaseConfig& getDiseaseCfg(const std::string& name) const;
    const BuffConfig& getBuffCfg(const std::string& name) const;
    const CraftConfig& getCraftConfig(const std::string& name) const;

    bool hasBuildingCfg(const std::string& name) const;
    bool hasPlantCfg(const std::string& name) const;
    std::string getBuildingVisibleName(const std::string& name) const;
    std::string getToolAnimation(const std::string& tool, const std::string& key) const;
    std::string getCursorIcon(const std::string& mode) const;
    std::string getTechnologyName(uint32_t index) const;
    const FirstPersonCameraSettings& getFirstPersonCameraSettings(const std::string& animation) const;
    std::string getResourceReplacement(const std::string& name) const;

    PrefabCfg getPrefabCfg(const std::string& path);

    GameParams params;
    // The resources of a harbour's ship stage and of its expedition stage, from the
    // "expeditionShipResources" and "expeditionResources" lists of the parameters.
    std::map<std::string, uint32_t> shipStageResources;
    std::map<std::string, uint32_t> expeditionStageResources;
    ConfigDifficult configDifficult;
    std::map<std::string, std::string> resourcesReplacement;
    std::map<std::string, FirstPersonCameraSettings> firstPersonCameraSettings;
    CSVReader actions;
    std::map<std::string, std::map<std::string, std::string>> toolAnimations;
    std::map<std::string, ProfessionKit> professionKits;
    std::set<std::string> professionsWithoutLaborerTasks;
    // False for a profession listed in cfg/professionWithoutLaborerTasks.csv.
    bool allowsLaborerTasks(const std::string& profession) const {
        return professionsWithoutLaborerTasks.count(profession) == 0;
    }
    std::set<std::string> professions;
    std::vector<Tip> tips;
    std::vector<std::string> maleNames;
    std::vector<std::string> femaleNames;
    std::vector<std::string> settlementTitles;
    std::vector<std::string> soundtracks;
    // Guards soundtracks between the level start's load and the sound kit's thread.
    std::mutex soundtracksMutex_;
    std::vector<std::string> wildAnimals;
    std::map<int32_t, std::vector<std::string>> foodsByVitamin;
    std::vector<std::string> foods;
    std::vector<EquipmentEntry> dresses;
    std::vector<EquipmentEntry> tools;
    float maxResourceSourceRadius = 0.0f;
    uint32_t minFoodValue = 0;
    // The growing time of growing resources; every new one reads it once.
    uint32_t growingResourceGrowTime = 0;
    std::mutex prefabMutex;
    std::map<std::string, PrefabCfg> prefabCache;
    std::multimap<std::string, int32_t> professionQueue;

    BuffCfgs* buffCfgs = nullptr;
    BuildingCfgs* buildingCfgs = nullptr;
    DiseaseCfgs* diseaseCfgs = nullptr;
    ResourceSourceCfgs* resourceSourceCfgs = nullptr;
    TornadoCfgs* tornadoCfgs = nullptr;
    VikingRaidCfgs* vikingRaidCfgs = nullptr;
    ResourceCfgs* resourceCfgs = nullptr;
    ResGenCfgs* resGenCfgs = nullptr;
    CraftCfgs* craftCfgs = nullptr;
    TechnologyCfgs* technologyCfgs = nullptr;
    PlantCfgs* plantCfgs = nullptr;
    HumanCfgs* humanCfgs = nullptr;
    AnimalCfgs* animalCfgs = nullptr;
    DiscoveryCfgs* discoveryCfgs = nullptr;
    AbilityCfgs* abilityCfgs = nullptr;
    DiseaseDecliningCfgs* diseaseDecliningCfgs = nullptr;

    int32_t peasantCarryingCapacity = 0;
    bool configsLoaded = false;

private:
    void loadCfgTables();
    void deriveLists();
};

// A copy of one element of the list, picked with rand(); an empty list stops the program.
// Serves names, tips and the map's lists of shared object pointers alike.
template <class T, class Alloc> T getRandomElement(const std::vector<T, Alloc>& list) {
    if (list.empty())
        LogLine("stdafx", 139, true).stream() << "Error! Can't return random element from vector, vector empty!";
    return list[static_cast<size_t>(randomNumber()) % list.size()];
}

// Resource amounts ordered by the resources' configured sequence.
void sortResourcesByConfigOrder(const std::map<std::string, int32_t>& amounts,
                                std::multimap<int32_t, std::pair<std::string, int32_t>>& out, bool skipZero);

std::string formatResolution(const DisplayMode& mode);
std::string formatResolutionKey(const DisplayMode& mode);
std::string getSavedResolutionText(bool withUnits);
void saveResolution(const DisplayMode& mode);
void clearSavedResolution();
std::wstring getCurrentDirectory();

} // namespace QNL
