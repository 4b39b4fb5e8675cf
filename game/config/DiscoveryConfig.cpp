#include "game/config/DiscoveryConfig.h"

#include "game/config/ConfigLoading.h"

#include <engine/core/Log.h>

#include <algorithm>

namespace QNL {

bool loadDiscoveryConfig(std::vector<DiscoveryConfig>& list) {
    LuaTableReader reader("discoveryConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        DiscoveryConfig cfg;
        cfg.name = reader.getKey();
        cfg.type = configText(reader, "type", "");
        list.push_back(cfg);
    }
    return true;
}

bool loadAbilitiesConfig(std::vector<AbilityConfig>& list) {
    {
        LuaTableReader reader("abilitiesConfig", configLuaState());
        if (!openConfigTable(reader))
            return false;
        while (nextConfigEntry(reader)) {
            AbilityConfig cfg;
            cfg.name = reader.getKey();
            cfg.sound = configText(reader, "sound", "");
            cfg.scriptFuncName = configText(reader, "scriptFuncName", "");
            cfg.prepareScriptName = configText(reader, "prepareScriptName", "");
            cfg.timeout = configInt(reader.getField("timeout"), 0, "abilitiesConfig", cfg.name, "timeout");
            cfg.radius = configNumber(reader, "radius", 0.0f);
            list.push_back(std::move(cfg));
        }
    }
    std::sort(list.begin(), list.end(), [](const AbilityConfig& a, const AbilityConfig& b) { return a.name < b.name; });
    return true;
}

bool loadDiseaseDeclining(std::vector<float>& list) {
    LuaTableReader reader("diseaseConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader))
        list.push_back(configNumber(reader, "decliningImmunity", 0.0f));
    if (list.empty())
        QLOG_STOP << "Error foodDeclining.csv empty";
    return true;
}

} // namespace QNL
