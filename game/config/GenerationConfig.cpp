#include "game/config/GenerationConfig.h"

#include "game/config/ConfigLoading.h"
#include "game/config/GameConfig.h"

#include <engine/core/Log.h>

namespace QNL {

bool loadTornadoConfig(std::vector<TornadoConfig>& list) {
    LuaTableReader reader("tornadoConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (reader.nextEntry()) {
        TornadoConfig cfg;
        cfg.chance = reader.getField("chance").toNumber(0.0f);
        cfg.timeout = reader.getField("timeout").toInt(0);
        list.push_back(cfg);
    }
    if (list.empty())
        QLOG_STOP << "Error! List of tornado is empty!";
    return true;
}

bool loadVikingRaidConfig(std::vector<VikingRaidConfig>& list) {
    LuaTableReader reader("vikingRaidConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (reader.nextEntry()) {
        VikingRaidConfig cfg;
        cfg.chance = reader.getField("chance").toNumber(0.0f);
        cfg.timeout = reader.getField("timeout").toInt(0);
        cfg.minCount = reader.getField("minCount").toInt(0);
        cfg.maxCount = reader.getField("maxCount").toInt(0);
        list.push_back(cfg);
    }
    if (list.empty())
        QLOG_STOP << "Error! List of viking raids is empty!";
    return true;
}

bool loadResGenConfig(std::vector<ResourceSourceGenerationConfig>& list) {
    {
        LuaTableReader reader("resGenConfig", configLuaState());
        if (!openConfigTable(reader))
            return false;
        while (reader.nextEntry()) {
            ResourceSourceGenerationConfig cfg;
            cfg.name = reader.getKey();
            cfg.percent = reader.getField("percent").toNumber(0.0f);
            cfg.hMin = reader.getField("hMin").toNumber(-1000.0f);
            cfg.hMax = reader.getField("hMax").toNumber(1000.0f);
            cfg.tiltMin = static_cast<uint8_t>(reader.getField("tiltMin").toInt(0));
            cfg.tiltMax = static_cast<uint8_t>(reader.getField("tiltMax").toInt(180));
            cfg.maskByStone = reader.getField("maskByStone").toBool(false);
            cfg.maskByOre = reader.getField("maskByOre").toBool(false);
            list.push_back(cfg);
        }
    }
    QLOG(0) << "Loaded " << list.size() << " resources";
    for (ResourceSourceGenerationConfig& cfg : list)
        cfg.resourceSource = &GameConfig::getInstance()->getResourceSourceCfg(cfg.name);
    return true;
}

} // namespace QNL
