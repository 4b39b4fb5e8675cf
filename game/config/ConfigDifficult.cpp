#include "game/config/ConfigDifficult.h"

#include <engine/core/Log.h>

namespace QNL {

namespace {

template <class Container, class Loader> Container* refill(Container& container, Loader loader, const char* label) {
    container.clear();
    if (!loader(container))
        QLOG_STOP << "config [" << label << "] can't load";
    QLOG(0) << "config [" << label << "] loaded " << container.size() << " items";
    return &container;
}

} // namespace

BuffCfgs* ConfigDifficult::loadBuffs() {
    return refill(buffs, loadBuffsConfig, "Buffs");
}

BuildingCfgs* ConfigDifficult::loadBuildings() {
    return refill(buildings, loadBuildingsConfig, "Buildings");
}

DiseaseCfgs* ConfigDifficult::loadDiseases() {
    return refill(diseases, loadDiseaseConfig, "Diseases");
}

ResourceSourceCfgs* ConfigDifficult::loadResourceSources() {
    return refill(resourceSources, loadResSourcesConfig, "Resource sources");
}

TornadoCfgs* ConfigDifficult::loadTornado() {
    return refill(tornado, loadTornadoConfig, "Tornado");
}

VikingRaidCfgs* ConfigDifficult::loadVikingRaid() {
    return refill(vikingRaid, loadVikingRaidConfig, "VikingRaid");
}

ResourceCfgs* ConfigDifficult::loadResources() {
    return refill(resources, loadResParamsConfig, "Resources");
}

ResGenCfgs* ConfigDifficult::loadResGen() {
    return refill(resGen, loadResGenConfig, "ResGen");
}

CraftCfgs* ConfigDifficult::loadCrafts() {
    return refill(crafts, loadCraftConfig, "Crafts");
}

TechnologyCfgs* ConfigDifficult::loadTechnologies() {
    return refill(technologies, loadTechnologiesConfig, "Technology");
}

PlantCfgs* ConfigDifficult::loadPlants() {
    return refill(plants, loadPlantsConfig, "Plants");
}

HumanCfgs* ConfigDifficult::loadHumans() {
    return refill(humans, loadHumansConfig, "Humans");
}

AnimalCfgs* ConfigDifficult::loadAnimals() {
    return refill(animals, loadAnimalsConfig, "Animals");
}

DiscoveryCfgs* ConfigDifficult::loadDiscovery() {
    return refill(discovery, loadDiscoveryConfig, "Discovery avalible");
}

AbilityCfgs* ConfigDifficult::loadAbilities() {
    return refill(abilities, loadAbilitiesConfig, "Abilities");
}

DiseaseDecliningCfgs* ConfigDifficult::loadDiseaseDeclining() {
    return refill(diseaseDeclining, QNL::loadDiseaseDeclining, "Disease declining");
}

} // namespace QNL
