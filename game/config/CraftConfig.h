// Craft recipes and technologies: the resources they consume or cost.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QNL {

enum TechnologyBonus {
    TECHNOLOGY_ANIMAL_BREEDING_BONUS = 0,
    TECHNOLOGY_AGRONOMY_BONUS = 1,
    TECHNOLOGY_FORESTRY_BONUS = 2,
    TECHNOLOGY_MINING_BONUS = 3,
    TECHNOLOGY_TOOLS_BONUS = 4,
    TECHNOLOGY_FOOD_BONUS = 5,
    TECHNOLOGY_BONUS_COUNT = 6,
};

struct ResourcesConfig {
    virtual ~ResourcesConfig() = default;
    virtual bool isCraft() const { return false; }
    ResourcesConfig() = default;
    ResourcesConfig(const ResourcesConfig&) = default;
    ResourcesConfig& operator=(const ResourcesConfig&) = default;

    std::map<std::string, uint32_t> needResources;
    std::string resourceOut;

    std::map<std::string, int32_t> getNeedResourceMap() const;
};

struct CraftConfig : ResourcesConfig {
    bool isCraft() const override { return true; }

    std::string visibleName;
    int32_t count = 0;
    int32_t time = 0;
};

struct TechnologyConfig : ResourcesConfig {
    std::string visibleName;
    std::string visibleDesc;
    int32_t time = 0;
    std::vector<std::string> dependencies;
    std::array<float, TECHNOLOGY_BONUS_COUNT> bonuses{};

    float getBonus(int index) const;
    const std::vector<std::string>& getDependencies() const { return dependencies; }
};

// The most resource kinds a recipe may consume.
constexpr size_t maxRecipeResourceTypes = 3;

bool loadCraftConfig(std::map<std::string, CraftConfig>& crafts);
bool loadTechnologiesConfig(std::map<std::string, TechnologyConfig>& technologies);

} // namespace QNL
