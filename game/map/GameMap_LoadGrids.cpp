// The level load's resource sections (the two resource grids and the growing resources) and
// the disasters on "main", with the value checks that the section loaders share.
#include "game/map/GameMap.h"

#include "game/config/GameConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/map/LevelSectionChecks.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/map/LevelLoadProgress.h"
#include "game/world/BaseObject.h"
#include "game/world/GameResource.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace QNL {

namespace levelchecks {

std::string replacedResourceName(const pugi::xml_node& node) {
    const std::wstring wide = utf8ToWide(node.attribute("n").as_string(""));
    return GameConfig::getInstance()->getResourceReplacement(wideToUtf8(wide));
}

const ResourceSourceConfig* findResourceSource(const std::string& name) {
    const ResourceSourceCfgs* sources = GameConfig::getInstance()->resourceSourceCfgs;
    if (!sources)
        return nullptr;
    const auto it = sources->find(name);
    return it == sources->end() ? nullptr : &it->second;
}

bool isReadableUid(const pugi::xml_node& node, const char* name) {
    const std::string text = node.attribute(name).as_string("");
    if (text.empty() || text.size() > 10)
        return true;
    for (const char c : text)
        if (c < '0' || c > '9')
            return true;
    return std::stoull(text) <= 0xFFFFFFFFull;
}

bool readSavedUid(const pugi::xml_node& entry, const char* name, ObjectUID& uid) {
    if (!isReadableUid(entry, name)) {
        QLOG(2) << "WARNING! bad id [" << entry.attribute(name).as_string() << "] in save entry ["
                << entry.parent().name() << "/" << entry.name() << "]: skipped";
        return false;
    }
    uid = readObjectUID(entry, name);
    return true;
}

bool isOnLand(float x, float y, uint32_t landSize) {
    const float side = static_cast<float>(landSize);
    return std::isfinite(x) && std::isfinite(y) && x >= 0.0f && y >= 0.0f && x <= side && y <= side;
}

void addProgress(LevelLoadProgress* loading, uint32_t units) {
    if (loading && units != 0)
        loading->add(units);
}

} // namespace levelchecks

namespace loadgrids {

using namespace levelchecks;

// One "r" of a resource section: an id that can be read and a place on the land.
bool isLoadableEntry(const pugi::xml_node& r, uint32_t landSize) {
    return isReadableUid(r, "u") && isOnLand(r.attribute("x").as_float(0.0f), r.attribute("y").as_float(0.0f), landSize);
}

// Whether the float attributes that are there are numbers.
bool areNumbers(const pugi::xml_node& node, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (!std::isfinite(node.attribute(key).as_float(0.0f)))
            return false;
    return true;
}

// Whether a named group or entry can be loaded: a known kind (with a model when the loader
// places one) and loadable entries. 0, or the load error code (logged).
int checkResourceGroup(const char* section, const std::string& name, const pugi::xml_node& entries,
                       const char* entryName, uint32_t landSize, bool needsModel) {
    if (name.empty())
        return 0;
    const ResourceSourceConfig* config = findResourceSource(name);
    if (!config || (needsModel && config->getPrefabCount() == 0)) {
        QLOG(3) << "ERROR! Can't load [" << section << "]: resource source not found [" << name << "]";
        return GameMap::loadCodeUnknownConfig;
    }
    for (const pugi::xml_node r : entries.children(entryName))
        if (!isLoadableEntry(r, landSize)) {
            QLOG(3) << "ERROR! Can't load [" << section << "]: bad resource [" << name << "] u ["
                    << r.attribute("u").as_string("") << "] at (" << r.attribute("x").as_string("") << ", "
                    << r.attribute("y").as_string("") << ")";
            return GameMap::loadCodeBadValue;
        }
    return 0;
}

// The whole section checked before anything of it is loaded.
int checkResourceSection(const pugi::xml_node& section, uint32_t version, uint32_t landSize, bool needsModel) {
    if (version >= 8) {
        for (const pugi::xml_node group : section.children("res"))
            if (const int code = checkResourceGroup(section.name(), replacedResourceName(group), group, "r", landSize,
                                                    needsModel))
                return code;
        return 0;
    }
    for (const pugi::xml_node r : section.children("r")) {
        const std::string name = replacedResourceName(r);
        if (name.empty())
            continue;
        const ResourceSourceConfig* config = findResourceSource(name);
        if (!config || (needsModel && config->getPrefabCount() == 0)) {
            QLOG(3) << "ERROR! Can't load [" << section.name() << "]: resource source not found [" << name << "]";
            return GameMap::loadCodeUnknownConfig;
        }
        if (!isLoadableEntry(r, landSize)) {
            QLOG(3) << "ERROR! Can't load [" << section.name() << "]: bad resource [" << name << "] u ["
                    << r.attribute("u").as_string("") << "]";
            return GameMap::loadCodeBadValue;
        }
    }
    return 0;
}

// A grid's section read by the grid itself, the units of progress handed on after it.
int loadResourceGrid(ResourceGridBase* grid, const pugi::xml_node& section, LevelLoadProgress* loading,
                     uint32_t version, uint32_t landSize, bool small) {
    if (!section || !grid)
        return 0;
    if (const int code = checkResourceSection(section, version, landSize, false))
        return code;
    std::atomic<int32_t> units{0};
    grid->load(section, units, version,
               [small](const ResourceSourceConfig& config) { return isBigResource(config) != small; });
    addProgress(loading, static_cast<uint32_t>(units.load()));
    return 0;
}

} // namespace loadgrids

using namespace loadgrids;

int GameMap::loadSmallGrid(const pugi::xml_node& level, LevelLoadProgress* loading, uint32_t version) {
    QLOG(0) << "START THREAD LOAD S_GRID, thread: no";
    int result = 0;
    guardedStep(QNL_HERE, "loadSmallGrid", [&] {
        result = loadResourceGrid(smallResourceGrid.get(), level.child("small_res_grid"), loading, version, landSize_,
                                  true);
    });
    return result;
}

int GameMap::loadBigGrid(const pugi::xml_node& level, LevelLoadProgress* loading, uint32_t version) {
    QLOG(0) << "START LOAD B_GRID, thread: no";
    int result = 0;
    guardedStep(QNL_HERE, "loadBigGrid", [&] {
        result = loadResourceGrid(bigResourceGrid.get(), level.child("res_grid"), loading, version, landSize_, false);
        // Every brush placed now rather than an eighth per frame.
        if (bigResourceGrid)
            bigResourceGrid->updateVisual(true);
    });
    return result;
}

int GameMap::loadGrowGrid(const pugi::xml_node& level, LevelLoadProgress* loading, uint32_t version) {
    QLOG(0) << "START THREAD LOAD G_GRID, thread: no";
    int result = 0;
    guardedStep(QNL_HERE, "loadGrowGrid", [&] {
        const pugi::xml_node section = level.child("small_grow_res_grid");
        if (section)
            result = checkResourceSection(section, version, landSize_, true);
        if (section && result == 0) {
            const auto add = [this](const ResourceSourceConfig& config, const pugi::xml_node& r) {
                auto growing = std::make_unique<GameGrowingResource>(config, r.attribute("lT").as_uint(0));
                growing->load(r);
                growing->initBrush();
                std::lock_guard<std::mutex> lock(growingSmallMutex_);
                resourcesGrowingSmall_.push_back(std::move(growing));
            };
            if (version >= 8) {
                // A group whose kind is replaced by nothing is read past without a unit.
                for (const pugi::xml_node group : section.children("res")) {
                    const std::string name = replacedResourceName(group);
                    if (name.empty())
                        continue;
                    const ResourceSourceConfig& config = *findResourceSource(name);
                    for (const pugi::xml_node r : group.children("r"))
                        add(config, r);
                    addProgress(loading, 1);
                }
            } else {
                for (const pugi::xml_node r : section.children("r")) {
                    const std::string name = replacedResourceName(r);
                    if (!name.empty())
                        add(*findResourceSource(name), r);
                    addProgress(loading, 1);
                }
            }
        }
        std::lock_guard<std::mutex> lock(growingSmallMutex_);
        for (const std::unique_ptr<GameGrowingResource>& growing : resourcesGrowingSmall_)
            growing->updateBrush();
    });
    return result;
}

int GameMap::loadDisasters(const pugi::xml_node& main) {
    const pugi::xml_node tor = main.child("tor");
    if (!isReadableUid(tor, "u") || !areNumbers(tor, {"x", "y", "sx", "sy", "ex", "ey"}) ||
        !areNumbers(main.child("earthquake"), {"e_pos_x", "e_pos_y", "e_strength", "e_r"})) {
        QLOG(3) << "ERROR! Can't load the disasters: a bad id or a place that is no number";
        return loadCodeBadValue;
    }
    guardedStep(QNL_HERE, "GameMap::loadLevel(load tornado)", [&] { tornado.load(main); });
    guardedStep(QNL_HERE, "GameMap::loadLevel(load vikingRaid)", [&] { vikingRaid.load(main); });
    guardedStep(QNL_HERE, "GameMap::loadLevel(load earthquake)", [&] { earthquake.load(main); });
    guardedStep(QNL_HERE, "GameMap::loadLevel(load lightning)", [&] { lightning_.load(main); });
    return 0;
}

} // namespace QNL
