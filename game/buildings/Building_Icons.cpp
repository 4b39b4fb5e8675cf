// The building's status icons: the shared set of fifteen, the object made on first use (never
// for a road), the built-in refresh twice a second and the icons' part of the save node.
#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/config/PlantConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/config/ConfigDifficult.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowLogs.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"
#include "game/world/IconsObject.h"
#include "game/world/LiveObject.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <pugixml.hpp>

#include <utility>

namespace QNL {

namespace {

// The icons of the set.
enum BuildingIcon : uint32_t {
    ICON_NO_INGREDIENTS = 0,
    ICON_NO_BUILD_INGREDIENTS = 1,
    ICON_NO_RESOURCES = 2,
    ICON_PAUSE = 3,
    ICON_NO_WORKERS = 4,
    ICON_FULL = 5,
    ICON_NO_FIREWOOD = 6,
    ICON_NO_WATER = 7,
    ICON_NO_FOOD = 8,
    ICON_FIRE = 9,
    ICON_DESTROYED = 10,
    ICON_LIMIT = 11,
    ICON_NO_BARN = 12,
    ICON_NO_PASSAGE = 13,
    ICON_DISEASE = 14,
};

// The order in which the save node lists the shown icons.
constexpr uint32_t iconsSaveOrder[] = {1, 6, 7, 8, 11, 0, 12, 4, 9, 3, 2, 5, 10, 13, 14};

// A storage more than this full shows the full icon.
constexpr float iconsFullShare = 0.75f;

std::u16string iconsToUtf16(const std::wstring& text) {
    return wideToUtf16(text);
}

bool iconsConstructionState(unsigned int state) {
    return state == BUILDING_PLACED || state == BUILDING_TERRAMORPHING || state == BUILDING_CONSTRUCTION ||
           state == BUILDING_DEMOLITION;
}

} // namespace

const IconsConfig& Building::getStatusIcons() const {
    if (!buildingIconsConfig.initialised)
        QLOG_STOP << "ERROR! Buildings icons not initialized";
    return buildingIconsConfig;
}

IconsObject* Building::getIcons() {
    if (getType() == Road)
        return nullptr;
    std::lock_guard<std::mutex> lock(iconsMutex);
    if (!icons)
        icons = new IconsObject(getUID(), getStatusIcons());
    return icons;
}

IconsObject* Building::findIcons() const {
    std::lock_guard<std::mutex> lock(iconsMutex);
    return icons;
}

void Building::releaseIcons() {
    IconsObject* released = nullptr;
    {
        std::lock_guard<std::mutex> lock(iconsMutex);
        released = std::exchange(icons, nullptr);
    }
    GameMap::releaseIconsObject(released);
}

bool Building::showIcon(uint32_t index) {
    IconsObject* object = getIcons();
    return object && object->showIcon(index, true);
}

void Building::hideIcon(uint32_t index) {
    if (getType() == Road)
        return;
    if (IconsObject* object = findIcons())
        object->showIcon(index, false);
}

bool Building::isIconVisible(uint32_t index) const {
    const IconsObject* object = findIcons();
    return object && object->isIconShown(index);
}

void Building::setVisibleIcon(uint32_t index, bool on) {
    if (on)
        showIcon(index);
    else
        hideIcon(index);
}

void Building::setIconTooltip(uint32_t index, const std::string& text) {
    if (IconsObject* object = getIcons())
        object->setIconTooltip(index, text);
}

void Building::logUI(const std::string& key, int kind, int colour) {
    const std::wstring text = LanguageManager::getInstance()->localize(utf8ToWide(key));
    if (kind == 32)
        return;
    if (WindowLogs* logs = WindowLogs::getInstance()) {
        const D3DXVECTOR2 position = getPos();
        logs->addLog(iconsToUtf16(text), kind, colour, &position, getUID());
    }
}

void Building::hideSiteIcons() {
    hideIcon(ICON_NO_INGREDIENTS);
    hideIcon(ICON_NO_BARN);
}

void Building::updateBaseIcons() {
    const unsigned int state = getState();
    const float temperature = Game::instance().getTemperature();
    const bool isStorage =
        config && config->storageClass != storageClassWater && config->storageClass != storageClassDefault;

    // 1. The resource limit of the work resource.
    const std::string workResource = getWorkMode("work_res");
    if (!workResource.empty() && Game::instance().isResourceLimitReached(workResource) && state == BUILDING_BUILT)
        showIcon(ICON_LIMIT);
    else
        hideIcon(ICON_LIMIT);

    // 2. The facts.
    const bool pausedNow = paused;
    bool noWorkers = false, full = false, burning = false, ruined = false;
    if (pausedNow) {
        // Nothing else is looked at while paused.
    } else if (iconsConstructionState(state) && config) {
        noWorkers = getWorkerCount() == 0;
    } else if (state == BUILDING_BUILT) {
        if (config && config->isWorkBuilding())
            noWorkers = getWorkerCount() == 0;
        if (isStorage) {
            const float fill = static_cast<float>(getResourcesVolume()) / static_cast<float>(getCapacity());
            if (fill > iconsFullShare) {
                if (!isIconVisible(ICON_FULL)) {
                    logUI("@log_bld_full@", 4, 2);
                    addEventUID(22, config ? config->name : std::string(), getUID());
                }
                full = true;
            }
        }
        burning = hasFlag(BURNING);
    } else if (state == BUILDING_RUIN) {
        ruined = true;
    }

    // 3, 4. Nothing is missing where nothing works.
    if (pausedNow || state != BUILDING_BUILT || noWorkers) {
        hideIcon(ICON_LIMIT);
        if (state != BUILDING_BUILT)
            hideIcon(ICON_NO_RESOURCES);
    }
    if (!iconsConstructionState(state) && (noWorkers || pausedNow)) {
        hideIcon(ICON_NO_BARN);
        hideIcon(ICON_NO_INGREDIENTS);
    }

    // 5. A house's food and fuel.
    if (getType() == House) {
        if (state == BUILDING_BUILT && getWorkerCount() != 0) {
            bool hasFood = false, hasWarm = false;
            const ResourceCfgs* resources = GameConfig::getInstance()->resourceCfgs;
            for (const auto& entry : getResources()) {
                if (entry.second == 0 || !resources)
                    continue;
                const auto it = resources->find(entry.first);
                if (it == resources->end())
                    continue;
                hasFood = hasFood || it->second.food > 0;
                hasWarm = hasWarm || it->second.warm > 0;
                if (hasFood && hasWarm)
                    break;
            }
            setVisibleIcon(ICON_NO_FOOD, !hasFood);
            setVisibleIcon(ICON_NO_FIREWOOD, !hasWarm);
        } else {
            hideIcon(ICON_NO_FOOD);
            hideIcon(ICON_NO_FIREWOOD);
        }
        if (temperature >= static_cast<float>(GameConfig::getInstance()->params.getInt("workerWarmMinTemperature")))
            hideIcon(ICON_NO_FIREWOOD);
    }

    // 6-10.
    setVisibleIcon(ICON_FIRE, burning);
    setVisibleIcon(ICON_DESTROYED, ruined);
    if (isStorage)
        setVisibleIcon(ICON_FULL, full);
    setVisibleIcon(ICON_NO_WORKERS, noWorkers && maxWorkerCount > 0);
    setVisibleIcon(ICON_PAUSE, pausedNow);

    // 11. Pastures.
    const int32_t type = getType();
    if ((type == Pasture || type == FixedPasture) && !(state == BUILDING_BUILT && getAnimalCount() != 0)) {
        hideIcon(ICON_NO_FOOD);
        hideIcon(ICON_NO_WATER);
    }

    // 12. A sick animal; each animal's disease is read under its own lock.
    bool sick = false;
    {
        std::lock_guard<std::mutex> lock(animalsMutex);
        for (const WeakLiveObject& entry : animals) {
            const std::shared_ptr<LiveObject> animal = entry.lock();
            if (animal && animal->getDisease()) {
                sick = true;
                break;
            }
        }
    }
    setVisibleIcon(ICON_DISEASE, sick);

    // 13. Fields: icon 6 stands for weather too cold to work.
    if (type == Planting) {
        const bool haveWorkers = getWorkerCount() != 0;
        if (state != BUILDING_BUILT) {
            hideIcon(ICON_NO_FIREWOOD);
        } else if (plantCfg) {
            const float threshold = static_cast<float>(plantCfg->temperatureMin) +
                                    (GameTime::getInstance()->getSeasonIndex() == 2 ? 8.0f : 0.0f);
            const bool working = !actualCells.empty();
            if (temperature >= threshold)
                hideIcon(ICON_NO_FIREWOOD);
            else if (((plantWorkStatus == 3 || plantWorkStatus == 2) && working) ||
                     (plantWorkStatus == 1 && working && plantCfg->harvestCount == 1))
                showIcon(ICON_NO_FIREWOOD);
            else
                setVisibleIcon(ICON_NO_FIREWOOD, haveWorkers);
        } else {
            const float dieTemperature = static_cast<float>(GameConfig::getInstance()->params.getUint("plantDieTemp"));
            setVisibleIcon(ICON_NO_FIREWOOD, haveWorkers && dieTemperature >= temperature);
        }
    }
}

void Building::saveIcons(pugi::xml_node& node) const {
    const IconsObject* object = findIcons();
    if (!object)
        return;
    pugi::xml_node list;
    for (uint32_t index : iconsSaveOrder) {
        if (!object->isIconShown(index))
            continue;
        if (!list)
            list = node.append_child("ico");
        list.append_child("i").append_attribute("id") = index;
    }
}

void Building::loadIcons(const pugi::xml_node& node) {
    for (const pugi::xml_node icon : node.child("ico").children("i"))
        showIcon(icon.attribute("id").as_uint(0));
}

void initBuildingStatusIcons() {
    if (buildingIconsConfig.initialised)
        return;
    static const char* const entries[][2] = {
        {"GameSkin1/iconB_Noingredients", "@building_Noingredients@"},
        {"GameSkin1/iconB_Noingredients", "@building_NoBuildingredients@"},
        {"GameSkin1/iconB_Empty", "@building_Noresources@"},
        {"GameSkin1/iconB_Pause", "@building_Pause@"},
        {"GameSkin1/iconB_Noworkers", "@building_Noworkers@"},
        {"GameSkin1/iconB_Full", "@building_Full@"},
        {"GameSkin1/iconB_Nofirewood", "@building_Nofirewood@"},
        {"GameSkin1/iconB_Nowater", "@building_Nowater@"},
        {"GameSkin1/iconB_Nofood", "@building_Nofood@"},
        {"GameSkin1/iconB_Fire", "@building_Fire@"},
        {"GameSkin1/iconB_Destroyed", "@building_Destroyed@"},
        {"GameSkin1/iconB_Limit", "@building_Limit@"},
        {"GameSkin1/iconB_NoBarn", "@building_NoBarn@"},
        {"GameSkin1/iconB_NoPassage", "@nopassage@"},
        {"GameSkin1/iconB_Disease", "@building_disease@"},
    };
    for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
        buildingIconsConfig.setIconDesc(static_cast<uint32_t>(i), entries[i][0], entries[i][1]);
    buildingIconsConfig.initialised = true;
}

float Building::getIconHeight() const {
    return 0.0f;
}

} // namespace QNL
