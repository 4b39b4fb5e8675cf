#include "game/config/GenerationConfig.h"

#include "game/config/ConfigLoading.h"
#include "game/config/GameConfig.h"

#include <engine/core/Log.h>

#include <string>

namespace QNL {

bool loadTornadoConfig(std::vector<TornadoConfig>& list) {
    LuaTableReader reader("tornadoConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        TornadoConfig cfg;
        cfg.chance = configNumber(reader, "chance", 0.0f);
        cfg.timeout = configInt(reader.getField("timeout"), 0, "tornadoConfig",
                                std::to_string(list.size() + 1), "timeout");
        list.push_back(cfg);
    }
    if (list.empty())
        QLOG_STOP << "Error! List of tornado is empty!";
    return true;
}

namespace {

// A raid entry's field that the table lacks is named in the log; it reads as 0.
void reportMissingRaidField(LuaTableReader& reader, size_t entry, const char* key) {
    LuaStackValue value = reader.getField(key);
    if (value.empty() || lua_isnil(value.state(), -1)) {
        QLOG(3) << "Error! vikingRaidConfig entry " << entry << " has no " << key << ", 0 is used";
    }
}

} // namespace

bool loadVikingRaidConfig(std::vector<VikingRaidConfig>& list) {
    LuaTableReader reader("vikingRaidConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        for (const char* key : {"chance", "timeout", "minCount", "maxCount"})
            reportMissingRaidField(reader, list.size() + 1, key);
        VikingRaidConfig cfg;
        cfg.chance = configNumber(reader, "chance", 0.0f);
        const std::string entry = std::to_string(list.size() + 1);
        cfg.timeout = configInt(reader.getField("timeout"), 0, "vikingRaidConfig", entry, "timeout");
        cfg.minCount = configInt(reader.getField("minCount"), 0, "vikingRaidConfig", entry, "minCount");
        cfg.maxCount = configInt(reader.getField("maxCount"), 0, "vikingRaidConfig", entry, "maxCount");
        // A raid size is a count of raiders: a negative one would ask for billions of them.
        if (cfg.minCount < 0) {
            QLOG(3) << "Error! vikingRaidConfig entry " << entry << " has minCount " << cfg.minCount
                    << " below 0, 0 is used";
            cfg.minCount = 0;
        }
        if (cfg.maxCount < cfg.minCount) {
            QLOG(3) << "Error! vikingRaidConfig entry " << list.size() + 1 << " has maxCount " << cfg.maxCount
                    << " below minCount " << cfg.minCount << ", minCount is used";
            cfg.maxCount = cfg.minCount;
        }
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
        while (nextConfigEntry(reader)) {
            ResourceSourceGenerationConfig cfg;
            cfg.name = reader.getKey();
            cfg.percent = configNumber(reader, "percent", 0.0f);
            // The share of the map's cells makes the count of objects to place: beyond all of
            // them, or not a number, it would be no count at all.
            if (!(cfg.percent >= 0.0f && cfg.percent <= 100.0f))
                QLOG_STOP << "Error! resGenConfig entry [" << cfg.name << "] has percent " << cfg.percent
                          << ", a share of 0 to 100 is needed";
            cfg.hMin = configNumber(reader, "hMin", -1000.0f);
            cfg.hMax = configNumber(reader, "hMax", 1000.0f);
            cfg.tiltMin = static_cast<uint8_t>(
                configInt(reader.getField("tiltMin"), 0, "resGenConfig", cfg.name, "tiltMin"));
            cfg.tiltMax = static_cast<uint8_t>(
                configInt(reader.getField("tiltMax"), 180, "resGenConfig", cfg.name, "tiltMax"));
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
