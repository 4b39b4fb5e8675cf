// The level load's static objects ("statics" on land, "staticsWater"), the availability lists
// and the store statistics.
#include "game/map/GameMap.h"

#include "game/config/GameConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/map/LevelSectionChecks.h"
#include "game/save/LevelSections.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/scene/PrefabManager.h>

#include <cmath>
#include <string>

namespace QNL {

namespace loadstatics {

using namespace levelchecks;

// Every "o" of "statics" names a kind with a model (or one replaced by nothing), every "p" of
// both sections is a number, and a land placement stands on the land. 0, or the load error
// code (logged).
int checkStatics(const pugi::xml_node& level, uint32_t landSize) {
    for (const pugi::xml_node o : level.child("statics").children("o")) {
        const std::string name = replacedResourceName(o);
        if (name.empty())
            continue;
        const ResourceSourceConfig* config = findResourceSource(name);
        if (!config || config->getPrefabCount() == 0) {
            QLOG(3) << "ERROR! Can't load [statics]: resource source not found [" << name << "]";
            return GameMap::loadCodeUnknownConfig;
        }
        for (const pugi::xml_node p : o.children("p"))
            if (!isOnLand(p.attribute("x").as_float(0.0f), p.attribute("y").as_float(0.0f), landSize) ||
                !std::isfinite(p.attribute("a").as_float(0.0f))) {
                QLOG(3) << "ERROR! Can't load [statics]: bad place of [" << name << "]";
                return GameMap::loadCodeBadValue;
            }
    }
    for (const pugi::xml_node o : level.child("staticsWater").children("o")) {
        // A model the save names but the game lacks (a removed mod's) would stop the load.
        const std::string name = o.attribute("n").as_string("");
        if (!name.empty() && !o.children("p").empty() && !PrefabManager::getInstance()->canMake(utf8ToWide(name))) {
            QLOG(3) << "ERROR! Can't load [staticsWater]: prefab not found [" << name << "]";
            return GameMap::loadCodeUnknownConfig;
        }
        for (const pugi::xml_node p : o.children("p"))
            for (const char* key : {"x", "y", "z", "a"})
                if (!std::isfinite(p.attribute(key).as_float(0.0f))) {
                    QLOG(3) << "ERROR! Can't load [staticsWater]: bad place of [" << o.attribute("n").as_string("")
                            << "]";
                    return GameMap::loadCodeBadValue;
                }
    }
    return 0;
}

} // namespace loadstatics

using namespace loadstatics;

int GameMap::loadStaticObjects(const pugi::xml_node& level, LevelLoadProgress* loading) {
    QLOG(0) << "START LOAD S_OBJECTSGRID, thread: no";
    int result = 0;
    guardedStep(QNL_HERE, "loadStaticObjects", [&] {
        result = checkStatics(level, landSize_);
        if (result != 0)
            return;
        for (const pugi::xml_node o : level.child("statics").children("o")) {
            // Filed under the current name, which the next save writes.
            const std::string name = replacedResourceName(o);
            if (name.empty())
                continue;
            const std::wstring& prefab = findResourceSource(name)->getPrefab(0).prefab;
            for (const pugi::xml_node p : o.children("p")) {
                StaticObject placement;
                placement.x = p.attribute("x").as_float(0.0f);
                placement.y = p.attribute("y").as_float(0.0f);
                placement.angle = p.attribute("a").as_float(0.0f);
                const float height = getTerrainHeight(placement.x, placement.y);
                placement.brush =
                    loadPrefab(prefab, D3DXVECTOR3(placement.x, height, placement.y), false, placement.angle, 1.0f);
                staticObjects[name].push_back(placement);
                addProgress(loading, 1);
            }
        }
        for (const pugi::xml_node o : level.child("staticsWater").children("o")) {
            const std::string name = wideToUtf8(utf8ToWide(o.attribute("n").as_string("")));
            for (const pugi::xml_node p : o.children("p")) {
                StaticObject placement;
                placement.x = p.attribute("x").as_float(0.0f);
                placement.height = p.attribute("y").as_float(0.0f);
                placement.y = p.attribute("z").as_float(0.0f);
                placement.angle = p.attribute("a").as_float(0.0f);
                placement.brush = loadPrefab(utf8ToWide(name), D3DXVECTOR3(placement.x, placement.height, placement.y),
                                             false, placement.angle, 1.0f);
                waterDecorations[name].push_back(placement);
                addProgress(loading, 1);
            }
        }
    });
    return result;
}

void GameMap::loadAvailable(const pugi::xml_node& level) {
    guardedStep(QNL_HERE, "GameMap::loadLevel(available)",
                [&] { loadAvailability(level, Game::instance().getGameInfo()); });
}

int GameMap::loadSteamStats(const pugi::xml_node& level) {
    int result = 0;
    guardedStep(QNL_HERE, "GameMap::loadLevel(steamStats)", [&] {
        const pugi::xml_node section = level.child("steamStats");
        // The writer never gives an index beyond the table: such an entry is a damaged save.
        for (const pugi::xml_node s : section.children("s"))
            if (s.attribute("i").as_uint(0) >= steamStats.size()) {
                QLOG(3) << "ERROR! Can't load [steamStats]: index " << s.attribute("i").as_uint(0) << " beyond "
                        << steamStats.size() << " statistics";
                result = loadCodeBadValue;
                return;
            }
        for (const pugi::xml_node s : section.children("s"))
            steamStats[s.attribute("i").as_uint(0)] = s.attribute("v").as_int(0);
    });
    return result;
}

} // namespace QNL
