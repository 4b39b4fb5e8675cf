#include "game/config/BuffConfig.h"

#include "game/config/ConfigLoading.h"

namespace QNL {

bool loadBuffsConfig(std::map<std::string, BuffConfig>& buffs) {
    LuaTableReader reader("buffsConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        BuffConfig cfg;
        cfg.name = reader.getKey();
        cfg.interpolate = reader.getField("interpolate").toBool(false);
        cfg.timeout = configInt(reader.getField("timeout"), 0, "buffsConfig", cfg.name, "timeout");
        cfg.happy = configInt(reader.getField("happy"), 0, "buffsConfig", cfg.name, "happy");
        cfg.moveScale = configNumber(reader, "moveScale", 1.0f);
        cfg.workScale = configNumber(reader, "workScale", 1.0f);
        checkFactor(cfg.moveScale, "buffsConfig", cfg.name, "moveScale");
        checkFactor(cfg.workScale, "buffsConfig", cfg.name, "workScale");
        buffs[cfg.name] = cfg;
    }
    return true;
}

} // namespace QNL
