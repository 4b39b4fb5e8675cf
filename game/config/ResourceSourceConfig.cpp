#include "game/config/ResourceSourceConfig.h"

#include "game/config/ConfigLoading.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <cmath>

namespace QNL {

const EvolutionPrefab& ResourceSourceConfig::getPrefab(size_t index) const {
    if (index >= prefabs.size())
        QLOG_STOP << "Bad num prefab [" << index << "] in resource config: " << name;
    return prefabs[index];
}

uint32_t parseResourceClass(const std::string& text) {
    static const std::pair<const char*, uint32_t> classes[] = {
        {"logs", RES_CLASS_LOGS}, {"plants", RES_CLASS_PLANTS}, {"herbs", RES_CLASS_HERBS}, {"stone", RES_CLASS_STONE},
        {"ore", RES_CLASS_ORE},   {"hay", RES_CLASS_HAY},       {"clay", RES_CLASS_CLAY}};
    for (const auto& [name, value] : classes)
        if (text == name)
            return value;
    QLOG_STOP << "ERROR! Can't find res class for " << text;
    return 0;
}

bool isSmallResourceType(uint32_t resourceClass) {
    return resourceClass == RES_CLASS_PLANTS || resourceClass == RES_CLASS_HERBS;
}

bool loadResSourcesConfig(std::map<std::string, ResourceSourceConfig>& sources) {
    LuaTableReader reader("resSourcesConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        ResourceSourceConfig c;
        c.name = reader.getKey();
        c.wideName = utf8ToWide(c.name);
        auto text = [&](const char* key) { return configText(reader, key, ""); };
        auto unsignedInt = [&](const char* key) {
            return configUint(reader.getField(key), 0, "resSourcesConfig", c.name, key);
        };
        for (const std::string& token : splitTokens(text("prefabs"), ',')) {
            EvolutionPrefab stage;
            std::string prefab = token, rest, from, to;
            if (splitInTwo(token, " ", prefab, rest)) {
                if (!splitInTwo(rest, " ", from, to))
                    QLOG_STOP << "Error scale in: " << c.name;
                stage.scaleFrom = CheckedCast<float>(from);
                stage.scaleTo = CheckedCast<float>(to);
                // The conversion reads "nan" and "inf", which no model can be scaled by.
                if (!std::isfinite(stage.scaleFrom) || !std::isfinite(stage.scaleTo))
                    QLOG_STOP << "Error scale in: " << c.name;
            }
            stage.prefab = utf8ToWide(prefab);
            c.prefabs.push_back(stage);
        }
        if (c.prefabs.empty())
            QLOG_STOP << "Error prefab in resource source: " << c.name;
        c.soundMine = text("soundMine");
        c.soundDestroy = text("soundDestroy");
        c.resourceOut = text("resourceOut");
        c.additionalResourceOut = text("additionalResourceOut");
        c.additionalResourceCount = unsignedInt("additionalResourceCount");
        if (!c.additionalResourceOut.empty() && c.resourceOut.empty())
            QLOG_STOP << "Error! Addition resource out have value, but base resource out have NULL value in resource: "
                      << c.name;
        const std::string animation = text("destroyAnimation");
        c.destroyAnimation = animation == "fall side"   ? RES_SOURCE_DESTROY_FALL_SIDE
                             : animation == "fall down" ? RES_SOURCE_DESTROY_FALL_DOWN
                                                        : RES_SOURCE_DESTROY_NONE;
        const std::string resourceClass = text("class");
        c.resourceClass = resourceClass.empty() ? 0u : parseResourceClass(resourceClass);
        c.resourceCount = unsignedInt("resourceCount");
        c.visionRadius = configNumber(reader, "visionRadius", 10.0f);
        c.collisionRadius = configNumber(reader, "collisionRadius", 0.0f);
        c.growTime = unsignedInt("growTime");
        c.destroy = reader.getField("destroy").toBool(false);
        c.lifeTimeCoef = configNumber(reader, "lifeTimeCoef", 2.0f);
        // The life of a source that dies of age lasts growTime x lifeTimeCoef milliseconds,
        // counted in 32 bits.
        if (!(c.lifeTimeCoef >= 0.0f) ||
            (c.destroy && static_cast<double>(c.growTime) * static_cast<double>(c.lifeTimeCoef) >= 4294967296.0))
            QLOG_STOP << "Error! Life time coefficient " << c.lifeTimeCoef << " in resource source: " << c.name
                      << " (growTime " << c.growTime << " x lifeTimeCoef must be a time of 0 to 4294967295)";
        c.temperatureMin =
            configInt(reader.getField("minTemperature"), -100, "resSourcesConfig", c.name, "minTemperature");
        c.coldDieChance = configNumber(reader, "coldDieChance", 50.0f);
        c.radius = configNumber(reader, "radius", 0.0f);
        c.autumnColor = reader.getField("autumnColor").toBool(false);
        sources[c.name] = c;
    }
    return true;
}

} // namespace QNL
