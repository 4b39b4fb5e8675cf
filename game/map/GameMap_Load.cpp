// The level load: a saved level's two documents and its blocks back into an empty map, in
// the fixed order of guarded steps, with the loading bar filled as it goes.
#include "game/map/GameMap.h"

#include "game/config/DiseaseConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/GameInfo.h"
#include "game/map/LevelLoadProgress.h"
#include "game/map/LevelSectionChecks.h"
#include "game/render/Landscape.h"
#include "game/save/LevelSections.h"
#include "game/script/GameLuaMachine.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"
#include "game/world/BaseObject.h"
#include "game/world/Game.h"
#include "game/world/GameStatistics.h"
#include "game/world/GameTime.h"

#include <Navigation/PathfindingA.h>
#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

namespace levelload {

constexpr uint32_t statisticsKey = 105;

uint32_t countChildren(const pugi::xml_node& node, const char* name) {
    uint32_t count = 0;
    for (pugi::xml_node child = node.child(name); child; child = child.next_sibling(name))
        ++count;
    return count;
}

uint32_t gridEntries(const pugi::xml_node& level, uint32_t version) {
    const char* entry = version >= 8 ? "res" : "r";
    uint32_t count = 0;
    for (const char* grid : {"small_res_grid", "res_grid", "small_grow_res_grid"})
        count += countChildren(level.child(grid), entry);
    return count;
}

uint32_t staticPoints(const pugi::xml_node& level) {
    uint32_t count = 0;
    for (const char* section : {"statics", "staticsWater"})
        for (pugi::xml_node o = level.child(section).child("o"); o; o = o.next_sibling("o"))
            count += countChildren(o, "p");
    return count;
}

uint32_t userMaps(const pugi::xml_node& level) {
    return static_cast<uint32_t>(levelchecks::numberedChildren(level.child("maps"), 'u').size());
}

// The land sizes a level can have: the shipped 512, 1024 and 2048 and the prepared maps'
// multiples of 16 from 16 to 2048.
bool usableLandSize(uint32_t size) {
    return size >= 16 && size <= 2048 && size % 16 == 0;
}

bool shippedLandSize(uint32_t size) {
    return size == 512 || size == 1024 || size == 2048;
}

// The first configuration name of the level that the game no longer has (a removed mod's
// kind), empty when every one is known.
std::string unknownConfiguration(const pugi::xml_node& level) {
    const GameConfig* config = GameConfig::getInstance();
    for (pugi::xml_node w = level.child("workers").child("w"); w; w = w.next_sibling("w")) {
        const std::string name = w.attribute("cn").as_string("Peasant");
        if (!config->humanCfgs || config->humanCfgs->count(name) == 0)
            return "human " + name;
    }
    for (pugi::xml_node a = level.child("animals").child("a"); a; a = a.next_sibling("a")) {
        const std::string name = a.attribute("n").as_string("");
        if (!config->animalCfgs || config->animalCfgs->count(name) == 0)
            return "animal " + name;
    }
    // A skeleton that no pack or mod brings any more, as the character loader looks for it,
    // and a disease no configuration has.
    for (const char* list : {"workers", "animals"})
        for (const pugi::xml_node o : level.child(list).children()) {
            const pugi::xml_node live = o.child("l_o");
            const std::string skeleton = live.attribute("skeleton").as_string("");
            if (!skeleton.empty() && !FS::fileExists(std::wstring(skeleton.begin(), skeleton.end()).insert(0, L"anim/") + L".xml"))
                return "skeleton " + skeleton;
            const std::string disease = live.attribute("disease").as_string("");
            if (!disease.empty() && (!config->diseaseCfgs || config->diseaseCfgs->count(disease) == 0))
                return "disease " + disease;
        }
    return {};
}

// The saved storages of the buildings and citizens (an animal's is not read) lose the kinds the
// configuration lacks (a removed mod, a damaged save), one line per object and kind: the
// objects' own loads and any later look-up of such a name would stop the program. The
// document is the load's own.
void dropUnknownStoredResources(const pugi::xml_node& level) {
    const GameConfig* config = GameConfig::getInstance();
    const std::pair<const char*, const char*> sections[] = {{"buildings", "gO"}, {"workers", "l_o"}};
    for (const auto& [section, idChild] : sections)
        for (const pugi::xml_node object : level.child(section).children()) {
            pugi::xml_node storage = object.child("strg");
            std::map<std::string, uint64_t> dropped;
            for (pugi::xml_node r = storage.first_child(); r;) {
                const pugi::xml_node next = r.next_sibling();
                const std::string name = r.attribute("n").as_string("");
                if (std::strcmp(r.name(), "r") == 0 && !config->findResourceCfg(name)) {
                    dropped[name] += r.attribute("c").as_uint(0);
                    storage.remove_child(r);
                }
                r = next;
            }
            for (const auto& [name, count] : dropped)
                QLOG(3) << "Error! unknown resource [" << name << "] x " << count << " in the storage of object "
                        << object.child(idChild).attribute("u").as_string() << ", dropped";
        }
}

} // namespace levelload

uint32_t GameMap::loadProgressTotal(const pugi::xml_node& level, uint32_t version) {
    using namespace levelload;
    const pugi::xml_node buildings = level.child("buildings");
    uint32_t total = version >= 10 ? 700 : 650;
    total += gridEntries(level, version);
    total += 3 * countChildren(buildings, "b");
    total += staticPoints(level);
    total += countChildren(level.child("resourcesOut"), "r");
    total += 2 * countChildren(buildings, "b");
    total += 20 * userMaps(level);
    total += countChildren(level.child("workers"), "w");
    total += countChildren(level.child("animals"), "a");
    return total;
}

int GameMap::loadLevel(const pugi::xml_document& level, const pugi::xml_document& infoDocument,
                       LandscapeBlockSource* blocks, LevelLoadProgress& progress) {
    int result = 0;
    guardedStep(QNL_HERE, "GameMap.loadLevel", [&] {
        result = loadLevelSteps(level, infoDocument, blocks, progress);
        // A load that stopped early leaves no object collected for a later one.
        if (result != 0)
            cancelUidRegistration();
    });
    return result;
}

int GameMap::loadLevelSteps(const pugi::xml_document& level, const pugi::xml_document& infoDocument,
                            LandscapeBlockSource* blocks, LevelLoadProgress& progress) {
    using namespace levelload;
    const uint32_t version = blocks->getVersion();
    auto step = [&progress](const char* name, auto&& body) {
        if (progress.onStep)
            progress.onStep(name);
        guardedStep(QNL_HERE, std::string("GameMap::loadLevel(") + name + ")", body);
    };
    step("winLoad resetProgress", [&] { progress.reset(); });
    step("releaseMap", [&] { releaseMap(); });
    step("startFindDuplicatesMode", [] { beginUidRegistration(); });
    const pugi::xml_node info = infoDocument.child("info");
    if (!info)
        return loadNoInfo;
    const pugi::xml_node main = level.child("main");
    if (!main)
        return loadNoMain;
    StartGameInfo start;
    step("startInfo", [&] {
        start.gameType = static_cast<int32_t>(info.attribute("game_type").as_uint(0));
        start.cityName = info.attribute("city_name").as_string("");
        start.difficult = static_cast<int32_t>(info.attribute("difficult").as_uint(1));
        start.climatType = static_cast<int32_t>(main.attribute("level_climat").as_uint(0));
        start.disastersModeActive = main.attribute("level_disasters").as_bool(true);
        start.scenarioName = main.attribute("scenario_name").as_string("");
        start.generationCode = main.attribute("level_code").as_uint(0);
        start.landSize = main.attribute("land_size").as_uint(0);
        start.mountainsType = static_cast<int32_t>(main.attribute("level_mountains").as_uint(0));
    });
    if (start.landSize == 0)
        return loadNoLandSize;
    // A size the game cannot make a land of ends the load, not the program.
    if (!usableLandSize(start.landSize)) {
        QLOG(3) << "ERROR! incorrect landscape size: " << start.landSize
                << " (Land size should be 512, 1024 or 2048)";
        return loadBadLandSize;
    }
    step("GameInfo setStartGameInfo", [&] {
        GameInfo& game = Game::instance().getGameInfo();
        if (shippedLandSize(start.landSize)) {
            game.setStartGameInfo(start);
            return;
        }
        // A prepared map's size: the ecosystem's pace in proportion to its area.
        game.startGameInfo = start;
        game.followLandSize();
        GameTime::getInstance()->climatType = start.climatType;
        GameTime::emptyTemperatureCache();
    });
    step("GameInfo setTransferData", [] { Game::instance().getGameInfo().setTransferData("{}"); });
    step("setMasterUID", [&] { setMasterUid(readMasterUid(main)); });
    const std::string scenarioOptions = main.attribute("scenario_options").as_string("");
    step("GameLuaMachine startNewGameSession", [&] {
        GameLuaMachine::getInstance()->startNewGameSession(start.scenarioName, scenarioOptions);
    });
    std::map<std::string, std::string> saveData;
    for (const pugi::xml_attribute attribute : main.child("save_data").attributes())
        saveData[attribute.name()] = attribute.value();
    step("GameLuaMachine loadState", [&] { GameLuaMachine::getInstance()->callLoad(saveData); });
    step("reinitStuff", [&] { reinitStuff(); });
    // The session has brought the mods' kinds: a kind that none brings ends the load.
    const std::string unknown = unknownConfiguration(level);
    if (!unknown.empty()) {
        QLOG(3) << "ERROR! unknown configuration in save [" << unknown << "]";
        return loadUnknownConfiguration;
    }
    step("INCREASE_LOAD_COUNTER", [&] { progress.setTotal(loadProgressTotal(level, version)); });
    step("GameTime load", [&] {
        GameTime* clock = GameTime::getInstance();
        clock->load(main, info);
        if (clock->speedStage < 0 || clock->speedStage > 4) {
            QLOG(2) << "WARNING! saved speed stage " << clock->speedStage << " out of range, 1 taken";
            clock->speedStage = 1;
        }
    });
    step("notifier", [&] { loadNotifiers(main); });
    int initialised = 0;
    step("initMap", [&] { initialised = initMap(*blocks, start.landSize); });
    if (initialised != 0)
        return initialised;
    progress.add(50);
    if (version >= 10) {
        std::vector<uint8_t> statistics;
        bool served = false;
        step("GameStatistics", [&] {
            served = blocks->waitData(statisticsKey, statistics);
            if (served)
                GameStatistics::getInstance()->load(statistics.data(), statistics.size());
        });
        if (!served)
            return loadNoStatistics;
        progress.add(50);
    }
    // A section loader's code ends the load; each loader checks its whole section first.
    int code = 0;
    step("load grids", [&] {
        code = loadSmallGrid(level, &progress, version);
        if (code == 0)
            code = loadBigGrid(level, &progress, version);
        if (code == 0)
            code = loadGrowGrid(level, &progress, version);
    });
    if (code != 0)
        return code;
    step("load disasters", [&] { code = loadDisasters(main); });
    if (code != 0)
        return code;
    step("unknown resources", [&] { dropUnknownStoredResources(level); });
    bool buildingsLoaded = true;
    step("loadBuildings", [&] { buildingsLoaded = loadBuildings(level, &progress, version); });
    if (!buildingsLoaded)
        return loadBuildingsFailed;
    step("loadStaticObjects", [&] { code = loadStaticObjects(level, &progress); });
    if (code != 0)
        return code;
    step("available", [&] { loadAvailable(level); });
    step("steamStats", [&] { code = loadSteamStats(level); });
    if (code != 0)
        return code;
    step("buildingsWaysTask", [&] { buildingsWaysTask_.init(pathfinder_.get()); });
    step("resources out", [&] { loadResourceOuts(level, &progress); });
    step("construct builder", [&] { loadConstructionQueue(level); });
    step("maps", [&] { code = loadUserMaps(level, *blocks, &progress); });
    if (code != 0)
        return code;
    step("transport storages", [&] { loadTransportStorages(level); });
    step("remove resources", [&] { loadResourceRemovals(level); });
    step("limits", [&] { loadLimits(level); });
    step("tech", [&] { loadTechnologies(level); });
    step("res blocked", [&] { loadBlockedResources(level); });
    step("create abilities", [&] {
        createAbilities();
        loadAbilities(level);
    });
    step("initBirds", [&] {
        initBirds();
        progress.add(50);
    });
    step("updateConstructBuildings", [&] { pruneConstructionQueue(); });
    step("bld upd", [&] { refreshLoadedBuildings(level, &progress); });
    step("pathfindingA update", [&] { updatePathfinderOnLoad(&progress); });
    step("bld upd2", [&] { progress.add(settleLoadedBuildings(level)); });
    step("workers", [&] { loadWorkers(level, static_cast<int>(version), &progress); });
    step("animals", [&] {
        loadAnimals(level, static_cast<int>(version), start.landSize, &progress);
        finishLoadedLiveObjects();
    });
    step("saddle animals", [&] { loadSaddleAnimals(level); });
    step("loots", [&] { loadLoots(level); });
    step("camera", [&] { loadCamera(main); });
    step("logs", [&] {
        if (WindowManager::hasInstance())
            if (WindowLogs* window = WindowManager::getInstance()->getLogsWindow())
                if (const pugi::xml_node logs = level.child("logs"))
                    window->load(logs);
        progress.add(50);
    });
    step("updateHousesPaths", [&] {
        invalidateBuildingGrids(D3DXVECTOR2(0.0f, 0.0f),
                                D3DXVECTOR2(static_cast<float>(start.landSize), static_cast<float>(start.landSize)));
    });
    step("WindowManager", [&] {
        if (WindowManager::hasInstance())
            WindowManager::getInstance()->loadWindowsPositions(level.child("gamegui"));
    });
    step("cacheHumansIslands", [&] { cacheHumansIslands(); });
    step("bld expedition", [&] { loadBuildingExpeditions(level); });
    step("endFindDuplicatesMode", [&] { endLoadedUidDuplicates(); });
    step("exped", [&] { loadSavedExpeditions(level); });
    step("findBuildingPaths", [&] {
        findBuildingPaths();
        progress.add(200);
    });
    step("printLevelInfo", [&] { printLevelInfo(); });
    return 0;
}

} // namespace QNL
