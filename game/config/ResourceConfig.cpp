#include "game/config/ResourceConfig.h"

#include "game/config/ConfigLoading.h"
#include "game/script/ShareToScripts.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

namespace QNL {

uint32_t vitaminHash(const std::string& name) {
    return name.empty() ? 0u : storageClassHash(name);
}

bool loadResParamsConfig(std::map<std::string, ResourceConfig>& resources) {
    LuaTableReader reader("resParamsConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        ResourceConfig c;
        c.name = reader.getKey();
        auto text = [&](const char* key) { return configText(reader, key, ""); };
        auto unsignedInt = [&](const char* key) {
            return configUint(reader.getField(key), 0, "resParamsConfig", c.name, key);
        };
        c.visibleName = text("visibleName");
        c.icon = text("icon");
        c.prefab = utf8ToWide(text("prefab"));
        c.transportPrefab = utf8ToWide(text("transportPrefab"));
        c.storageClass = storageClassHash(text("storageClass"));
        c.limitCategory = text("limitCategory");
        c.weight = unsignedInt("weight");
        c.food = unsignedInt("food");
        if (c.food != 0)
            for (const std::string& vitamin : splitTokens(text("vitamins"), ','))
                c.vitamins.insert(vitaminHash(vitamin));
        c.mineWork = unsignedInt("mine");
        c.fireTime = unsignedInt("fireTime");
        c.warm = unsignedInt("warm");
        c.equipDuration = unsignedInt("equipDuration");
        c.coldResist = configNumber(reader, "coldResist", 1.0f);
        c.workBonus = configNumber(reader, "workBonus", 0.0f);
        checkFactor(c.coldResist, "resParamsConfig", c.name, "coldResist");
        checkFactor(c.workBonus, "resParamsConfig", c.name, "workBonus");
        c.coldTemperatureMin = configInt(reader.getField("temperature"), 0, "resParamsConfig", c.name, "temperature");
        c.sequence = configInt(reader.getField("sequence"), 0, "resParamsConfig", c.name, "sequence");
        c.transportAnimation = text("transportAnimation");
        c.buyingRate = configNumber(reader, "buyingRate", 0.0f);
        c.sellingRate = configNumber(reader, "sellingRate", 0.0f);
        if (c.weight == 0)
            QLOG_STOP << "ZERO resource weight!";
        resources[c.name] = c;
    }
    return true;
}

} // namespace QNL
