// The map's shortage notices, hazard map, building passability, citizens' islands and the
// repairs after a navigation rebuild.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/config/ResourceConfig.h"
#include "game/frame/EventSystem.h"
#include "game/terrain/BuildingPlaceGrid.h"
#include "game/terrain/BuildingWaysGrid.h"
#include "game/ui/WindowLogs.h"
#include "game/world/Animal.h"

#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <codecvt>
#include <limits>
#include <locale>
#include <mutex>

namespace QNL {

namespace {

// Milliseconds to the next notice check; survives maps.
uint32_t notifierTimer = 0;
// Where the passability check resumes; survives maps.
uint32_t passabilityCursor = 0;

std::u16string noticeToUtf16(const std::wstring& text) {
    return wideToUtf16(text);
}

struct NoticeTotals {
    uint64_t food = 0;
    uint64_t heat = 0;
    uint64_t tools = 0;
};

void noticeAddFood(NoticeTotals& totals, const ResourceConfig& cfg, uint32_t amount, float calory) {
    if (!(calory > 0.0f))
        return;
    const uint64_t product = static_cast<uint64_t>(cfg.food) * amount;
    // Held to the counter's range: a mod's tiny calory unit makes a quotient beyond it.
    constexpr uint64_t most = std::numeric_limits<uint64_t>::max();
    const float units = std::floor(static_cast<float>(product) / calory);
    const uint64_t food = units < 18446744073709551615.0f ? static_cast<uint64_t>(units) : most;
    totals.food = food > most - totals.food ? most : totals.food + food;
}

uint32_t noticeCeil(uint32_t value, float factor) {
    return static_cast<uint32_t>(std::min(static_cast<double>(std::ceil(static_cast<float>(value) * factor)), 4294967295.0));
}

void postSupplyNotice(const wchar_t* key, const char* eventText) {
    if (WindowLogs* logs = WindowLogs::getInstance())
        logs->addLog(noticeToUtf16(LanguageManager::getInstance()->localize(key)), 4, 2);
    addEvent(20, eventText);
}

} // namespace

void GameMap::notifyLowFood(bool arisen) {
    if (arisen)
        postSupplyNotice(L"@notify_low_food@", "food");
}

void GameMap::notifyLowHeat(bool arisen) {
    if (arisen)
        postSupplyNotice(L"@notify_low_heat@", "heat");
}

void GameMap::notifyLowTool(bool arisen) {
    if (arisen)
        postSupplyNotice(L"@notify_low_tool@", "tool");
}

void GameMap::notifyNoBarn(bool arisen) {
    if (arisen)
        postSupplyNotice(L"@log_no_barn@", "barn");
}

OneTimeNotifier<bool> GameMap::makeNotice(void (*callback)(bool)) {
    OneTimeNotifier<bool> notice(false);
    notice.callback = callback;
    return notice;
}

void GameMap::updateNotifier(uint32_t ms) {
    notifierTimer = ms > notifierTimer ? 0 : notifierTimer - ms;
    if (notifierTimer != 0)
        return;
    guardedStep(QNL_HERE, "GameMap.updateNotifier", [this] {
        const GameConfig* config = GameConfig::getInstance();
        const float calory = config->params.getFloat("unitCalorySatiety");
        NoticeTotals totals;
        uint32_t barns = 0;
        uint32_t houses = 0;
        for (const std::shared_ptr<Building>& building : buildings_) {
            if (building->getState() != 4)
                continue;
            const int32_t type = building->getType();
            if (type == 10 && building->getName() == "Barn")
                ++barns;
            if (type == 9)
                ++houses;
            for (const auto& entry : building->getResources()) {
                const ResourceConfig& cfg = config->getResourceCfg(entry.first);
                if (cfg.food != 0)
                    noticeAddFood(totals, cfg, entry.second, calory);
                else if (cfg.fireTime != 0)
                    totals.heat += static_cast<uint64_t>(cfg.fireTime) * entry.second / 1000;
                else if (cfg.workBonus > 0.0f)
                    totals.tools += entry.second;
            }
        }
        uint32_t childbearing = 0;
        for (const std::shared_ptr<Human>& citizen : citizens_) {
            if (citizen->isChildbearing())
                ++childbearing;
            for (const auto& entry : citizen->getResources()) {
                const ResourceConfig& cfg = config->getResourceCfg(entry.first);
                if (cfg.food != 0)
                    noticeAddFood(totals, cfg, entry.second, calory);
                if (cfg.fireTime != 0)
                    totals.heat += static_cast<uint64_t>(cfg.fireTime) * entry.second / 1000;
                else if (cfg.workBonus > 0.0f)
                    totals.tools += entry.second;
            }
        }
        const uint32_t count = static_cast<uint32_t>(citizens_.size());
        const uint32_t expected = count + childbearing + 2;
        // Without a calory unit nothing counts as food and nothing is needed.
        const uint32_t perCitizen =
            calory > 0.0f ? static_cast<uint32_t>(std::min(static_cast<double>(12000000.0f / calory), 4294967295.0)) : 0;
        const uint32_t food = notifierFood_.getState() ? noticeCeil(perCitizen * expected, 1.05f) : perCitizen * count;
        const uint32_t tools = notifierTool_.getState() ? noticeCeil(expected, 1.155f) : noticeCeil(count, 1.1f);
        const uint32_t heat = notifierHeat_.getState() ? noticeCeil(houses * 600 + 600, 1.1f) : houses * 600;
        notifierFood_.set(totals.food < food);
        notifierTool_.set(totals.tools < tools);
        notifierHeat_.set(totals.heat < heat);
        notifierBarn_.set(barns == 0);
    });
    notifierTimer = 1000;
}

void GameMap::saveNotifiers(pugi::xml_node& level) const {
    level.append_attribute("notifier_food") = notifierFood_.getState();
    level.append_attribute("notifier_heat") = notifierHeat_.getState();
    level.append_attribute("notifier_tool") = notifierTool_.getState();
    level.append_attribute("notifier_barn") = notifierBarn_.getState();
}

void GameMap::loadNotifiers(const pugi::xml_node& level) {
    notifierFood_.state = level.attribute("notifier_food").as_bool();
    notifierHeat_.state = level.attribute("notifier_heat").as_bool();
    notifierTool_.state = level.attribute("notifier_tool").as_bool();
    notifierBarn_.state = level.attribute("notifier_barn").as_bool();
}

// --- hazard map ---

void GameMap::initUpkeepGrids(uint16_t landSize) {
    hazardMapSize_ = static_cast<uint16_t>(landSize / 4);
    hazardMap_.assign(static_cast<size_t>(hazardMapSize_) * hazardMapSize_, 0);
    hazardMapUpdateFlag_ = false;
}

void GameMap::updateHazardMap() {
    if (!hazardMapUpdateFlag_.exchange(false))
        return;
    const int n = hazardMapSize_;
    std::fill(hazardMap_.begin(), hazardMap_.end(), 0);
    for (const std::shared_ptr<Building>& building : buildings_) {
        const BuildingArea& area = building->area;
        for (int y = area.y0; y <= area.y1; ++y)
            for (int x = area.x0; x <= area.x1; ++x) {
                if (x < 0 || y < 0 || x / 4 >= n || y / 4 >= n || !area.containCell(x, y))
                    continue;
                hazardMap_[static_cast<size_t>(y / 4) * n + static_cast<size_t>(x / 4)] = 4;
            }
    }
    for (int pass = 0; pass < 10; ++pass)
        spreadHazardMap();
}

void GameMap::spreadHazardMap() {
    const int n = hazardMapSize_;
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column) {
            int m = 1;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0)
                        continue;
                    const int x = column + dx;
                    const int y = row + dy;
                    if (x < 0 || y < 0 || x >= n || y >= n)
                        continue;
                    m = std::max<int>(m, hazardMap_[static_cast<size_t>(y) * n + static_cast<size_t>(x)]);
                }
            uint8_t& cell = hazardMap_[static_cast<size_t>(row) * n + static_cast<size_t>(column)];
            cell = static_cast<uint8_t>(std::max<int>(cell, m - 1));
        }
}

uint8_t GameMap::getHazardValue(int cellX, int cellY) const {
    const int n = hazardMapSize_;
    if (cellX < 0 || cellY < 0 || cellX >= n || cellY >= n)
        return 0;
    return hazardMap_[static_cast<size_t>(cellY) * n + static_cast<size_t>(cellX)];
}

// --- islands and passability ---

void GameMap::cacheHumansIslands() {
    guardedStep(QNL_HERE, "GameMap.cacheHumansIslands", [this] {
        humansIslands_.clear();
        for (const ObjectList<Human>* list : {&citizens_, &strangers_})
            for (const std::shared_ptr<Human>& human : *list)
                if (const PathAgent* agent = human->getPathAgent())
                    if (agent->islandId != 0)
                        humansIslands_.insert(agent->islandId);
    });
}

void GameMap::updateBuildingPassability() {
    const size_t count = buildings_.size();
    if (passabilityCursor >= count)
        passabilityCursor = 0;
    for (int handled = 0; passabilityCursor < count && handled < 3; ++handled, ++passabilityCursor) {
        Building* building = buildings_[passabilityCursor].get();
        guardedStep(QNL_HERE, "GameMap.updateBuildingPassability",
                    [this, building] { building->checkPassability(humansIslands_); });
    }
}

void GameMap::onNavigationRectChanged(const D3DXVECTOR2& min, const D3DXVECTOR2& max) {
    for (const std::shared_ptr<Building>& building : buildings_) {
        const D3DXVECTOR2 low = building->area.getPtMin(), high = building->area.getPtMax();
        const float bx0 = low.x;
        const float by0 = low.y;
        const float bx1 = high.x;
        const float by1 = high.y;
        const bool overlaps = !(bx0 > max.x || by0 > max.y || min.x > bx1 || min.y > by1);
        if (building->getType() == 13 || overlaps) {
            building->updateDoorPoint();
            building->updatePivots();
        }
    }
    if (agentManager_) {
        agentManager_->resetAgentQuads();
        agentManager_->updateAgentPositions();
    }
    // Scripts on other threads spawn meanwhile: the waiting objects are taken as queued now,
    // and moved outside the queues' locks.
    const ObjectList<Human> newHumans = getQueuedHumans();
    const ObjectList<Animal> newAnimals = getQueuedAnimals();
    for (const std::shared_ptr<Human>& human : citizens_)
        human->leaveEnclosedIsland();
    for (const std::shared_ptr<Human>& human : strangers_)
        human->leaveEnclosedIsland();
    for (const std::shared_ptr<Human>& human : newHumans)
        human->leaveEnclosedIsland();
    for (const std::shared_ptr<Animal>& animal : animals_)
        animal->leaveEnclosedIsland();
    for (const std::shared_ptr<Animal>& animal : wildAnimals_)
        animal->leaveEnclosedIsland();
    for (const std::shared_ptr<Animal>& animal : newAnimals)
        animal->leaveEnclosedIsland();
    cacheHumansIslands();
    invalidateBuildingGrids(min, max);
}

} // namespace QNL
