// The sixteen script-table configuration kinds, each refilled in place at every game start.
#pragma once

#include "game/config/AnimalConfig.h"
#include "game/config/BuffConfig.h"
#include "game/config/BuildingConfig.h"
#include "game/config/CraftConfig.h"
#include "game/config/DiscoveryConfig.h"
#include "game/config/DiseaseConfig.h"
#include "game/config/GenerationConfig.h"
#include "game/config/HumanConfig.h"
#include "game/config/PlantConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/config/ResourceSourceConfig.h"

#include <map>
#include <string>
#include <vector>

namespace QNL {

using BuffCfgs = std::map<std::string, BuffConfig>;
using BuildingCfgs = std::map<std::string, BuildingConfig>;
using DiseaseCfgs = std::map<std::string, DiseaseConfig>;
using ResourceSourceCfgs = std::map<std::string, ResourceSourceConfig>;
using TornadoCfgs = std::vector<TornadoConfig>;
using VikingRaidCfgs = std::vector<VikingRaidConfig>;
using ResourceCfgs = std::map<std::string, ResourceConfig>;
using ResGenCfgs = std::vector<ResourceSourceGenerationConfig>;
using CraftCfgs = std::map<std::string, CraftConfig>;
using TechnologyCfgs = std::map<std::string, TechnologyConfig>;
using PlantCfgs = std::map<std::string, PlantConfig>;
using HumanCfgs = std::map<std::string, HumanConfig>;
using AnimalCfgs = std::map<std::string, AnimalConfig>;
using DiscoveryCfgs = std::vector<DiscoveryConfig>;
using AbilityCfgs = std::vector<AbilityConfig>;
using DiseaseDecliningCfgs = std::vector<float>;

class ConfigDifficult {
public:
    BuffCfgs* loadBuffs();
    BuildingCfgs* loadBuildings();
    DiseaseCfgs* loadDiseases();
    ResourceSourceCfgs* loadResourceSources();
    TornadoCfgs* loadTornado();
    VikingRaidCfgs* loadVikingRaid();
    ResourceCfgs* loadResources();
    ResGenCfgs* loadResGen();
    CraftCfgs* loadCrafts();
    TechnologyCfgs* loadTechnologies();
    PlantCfgs* loadPlants();
    HumanCfgs* loadHumans();
    AnimalCfgs* loadAnimals();
    DiscoveryCfgs* loadDiscovery();
    AbilityCfgs* loadAbilities();
    DiseaseDecliningCfgs* loadDiseaseDeclining();

private:
    BuffCfgs buffs;
    BuildingCfgs buildings;
    DiseaseCfgs diseases;
    ResourceSourceCfgs resourceSources;
    TornadoCfgs tornado;
    VikingRaidCfgs vikingRaid;
    ResourceCfgs resources;
    ResGenCfgs resGen;
    CraftCfgs crafts;
    TechnologyCfgs technologies;
    PlantCfgs plants;
    HumanCfgs humans;
    AnimalCfgs animals;
    DiscoveryCfgs discovery;
    AbilityCfgs abilities;
    DiseaseDecliningCfgs diseaseDeclining;
};

} // namespace QNL
