#include "game/config/CraftConfig.h"

#include "game/config/ConfigLoading.h"

#include <engine/core/Log.h>

namespace QNL {

namespace {
std::map<std::string, uint32_t> toAmounts(const std::map<std::string, int32_t>& values) {
    std::map<std::string, uint32_t> out;
    for (const auto& [name, amount] : values)
        out[name] = static_cast<uint32_t>(amount);
    return out;
}
} // namespace

std::map<std::string, int32_t> ResourcesConfig::getNeedResourceMap() const {
    std::map<std::string, int32_t> out;
    for (const auto& [name, amount] : needResources)
        out[name] = static_cast<int32_t>(amount);
    return out;
}

float TechnologyConfig::getBonus(int index) const {
    if (index < 0 || index >= TECHNOLOGY_BONUS_COUNT)
        QLOG_STOP << "Error! Bad technology number";
    return bonuses[static_cast<size_t>(index)];
}

bool loadCraftConfig(std::map<std::string, CraftConfig>& crafts) {
    LuaTableReader reader("craftConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        const std::string name = reader.getKey();
        if (name.empty())
            QLOG_STOP << "Error! Recipe have empty name!";
        CraftConfig cfg;
        cfg.visibleName = configText(reader, "visibleName", "");
        cfg.resourceOut = configText(reader, "resourceOut", "");
        if (cfg.resourceOut.empty())
            QLOG_STOP << "Error! Recipe [" << name << "] have empty resource out!";
        cfg.needResources = toAmounts(configIntMap(reader, "resources"));
        if (cfg.needResources.size() > maxRecipeResourceTypes)
            QLOG_STOP << "Error! Recipe [" << name << "] can consist of no more than 3 resource types!";
        cfg.count = configInt(reader.getField("craftCount"), 0, "craftConfig", name, "craftCount");
        cfg.time = configInt(reader.getField("time"), 0, "craftConfig", name, "time");
        crafts[name] = cfg;
    }
    return true;
}

bool loadTechnologiesConfig(std::map<std::string, TechnologyConfig>& technologies) {
    static const char* const bonusKeys[TECHNOLOGY_BONUS_COUNT] = {"animalBreedingBonus", "agronomyBonus",
                                                                  "forestryBonus",       "oreMiningBonus",
                                                                  "craftToolsBonus",     "craftFoodBonus"};
    LuaTableReader reader("technologiesConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        const std::string name = reader.getKey();
        if (name.empty())
            QLOG_STOP << "Error! Technology have empty name!";
        TechnologyConfig cfg;
        cfg.visibleName = configText(reader, "visibleName", "");
        cfg.visibleDesc = configText(reader, "visibleDesc", "");
        cfg.needResources = toAmounts(configIntMap(reader, "resources"));
        for (size_t i = 0; i < TECHNOLOGY_BONUS_COUNT; ++i) {
            cfg.bonuses[i] = configNumber(reader, bonusKeys[i], 0.0f);
            checkFactor(cfg.bonuses[i], "technologiesConfig", name, bonusKeys[i]);
        }
        cfg.dependencies = reader.getField("dependencies").toStringArray();
        cfg.time = configInt(reader.getField("time"), 0, "technologiesConfig", name, "time");
        technologies[name] = cfg;
    }
    return true;
}

} // namespace QNL
