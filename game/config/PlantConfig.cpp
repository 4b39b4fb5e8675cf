#include "game/config/PlantConfig.h"

#include "game/config/ConfigLoading.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <cmath>

namespace QNL {

namespace {

std::vector<std::vector<PlantVisual>> parseGrowPrefabs(const std::string& text, const std::string& name) {
    std::vector<std::vector<PlantVisual>> groups;
    for (const std::string& group : splitTokens(text, '|')) {
        groups.emplace_back();
        for (const std::string& stage : splitTokens(group, ',')) {
            std::string prefab, rest, from, to;
            if (!splitInTwo(stage, " ", prefab, rest))
                QLOG_STOP << "Error grow prefab in: " << name;
            if (!splitInTwo(rest, " ", from, to))
                QLOG_STOP << "Error grow scale in: " << name;
            const float scaleFrom = CheckedCast<float>(from), scaleTo = CheckedCast<float>(to);
            // The conversion reads "nan" and "inf", which no model can be scaled by.
            if (!std::isfinite(scaleFrom) || !std::isfinite(scaleTo))
                QLOG_STOP << "Error grow scale in: " << name;
            groups.back().push_back({scaleFrom, scaleTo, utf8ToWide(prefab)});
        }
        for (const auto& visual : groups)
            if (visual.empty())
                QLOG_STOP << "Error grow prefab in: " << name << " , prefabs must be > 0";
    }
    return groups;
}

std::vector<PlantVisual> parseModels(const std::string& text, const char* what, const std::string& name) {
    std::vector<PlantVisual> models;
    for (const std::string& piece : splitTokens(text, '|')) {
        std::string prefab, scale;
        if (!splitInTwo(piece, " ", prefab, scale))
            QLOG_STOP << "Error " << what << " prefab in: " << name;
        const float value = CheckedCast<float>(scale);
        if (!std::isfinite(value))
            QLOG_STOP << "Error " << what << " prefab in: " << name;
        models.push_back({value, value, utf8ToWide(prefab)});
    }
    return models;
}

} // namespace

bool loadPlantsConfig(std::map<std::string, PlantConfig>& plants) {
    {
        LuaTableReader reader("plantsConfig", configLuaState());
        if (!openConfigTable(reader))
            return false;
        while (nextConfigEntry(reader)) {
            PlantConfig c;
            c.name = reader.getKey();
            auto text = [&](const char* key) { return configText(reader, key, ""); };
            auto integer = [&](const char* key) {
                return configInt(reader.getField(key), 0, "plantsConfig", c.name, key);
            };
            auto unsignedInt = [&](const char* key) {
                return configUint(reader.getField(key), 0, "plantsConfig", c.name, key);
            };
            auto number = [&](const char* key) { return configNumber(reader, key, 0.0f); };
            c.visibleName = text("visibleName");
            c.harvestCount = unsignedInt("harvestCount");
            if (c.harvestCount == 0)
                QLOG_STOP << "Error " << c.name << " have null harvest count (harvestCount must be positive)";
            c.resourceCount = unsignedInt("resourceCount");
            if (c.resourceCount == 0)
                QLOG_STOP << "Error " << c.name << " have null resource count (resourceCount must be positive)";
            c.growTime = integer("growTime");
            c.ripenTime = integer("ripenTime");
            c.humidityMin = number("humidityMin") * 0.01f;
            c.humidityMax = number("humidityMax") * 0.01f;
            c.waterAbsorption = integer("waterAbsorption");
            c.growthDeceleration = number("growthDeceleration");
            checkFactor(c.growthDeceleration, "plantsConfig", c.name, "growthDeceleration");
            c.anglesCount = integer("anglesCount");
            c.temperatureMin = integer("temperatureMin");
            c.field = reader.getField("field").toBool(false);
            c.resourceOut = text("resourceOut");
            c.growInfo = text("growInfo");
            c.autumnColor = reader.getField("autumnColor").toBool(false);
            if (c.resourceOut.empty())
                QLOG_STOP << "Error " << c.name << " have null out";
            if (c.harvestCount > 1 && c.ripenTime == 0)
                QLOG_STOP << "Error " << c.name << " have null ripen time (if harvestCount > 1)";
            c.growPrefabs = parseGrowPrefabs(text("growPrefabs"), c.name);
            c.ripenPrefab = parseModels(text("ripenPrefab"), "ripen", c.name);
            c.harvestPrefab = parseModels(text("harvestPrefab"), "harvest", c.name);
            c.chopPrefab = parseModels(text("chopPrefab"), "chop", c.name);
            plants[c.name] = c;
        }
    }
    for (const auto& [name, plant] : plants) {
        if (plant.ripenTime == 0)
            continue;
        const size_t types = plant.growPrefabs.size();
        if (plant.ripenPrefab.size() != types || plant.harvestPrefab.size() != types || plant.chopPrefab.size() != types)
            QLOG_STOP << "Error visual type counts prefab in: " << name;
    }
    return true;
}

} // namespace QNL
