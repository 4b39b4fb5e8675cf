#include "game/world/VikingRaid.h"

#include "game/buildings/Building.h"
#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/map/GameMap.h"
#include "game/save/Landing.h"
#include "game/ui/WindowLogs.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <Navigation/MapQuadTree.h>

#include <engine/core/Log.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr int raidLandingAttempts = 100;
// Cells between the landing place and the ship's target on the water.
constexpr float raidTargetOffshore = 7.0f;

// The raid table's entry of the current game year; null without a table.
const VikingRaidConfig* raidEntryOfYear() {
    const VikingRaidCfgs* table = GameConfig::getInstance()->vikingRaidCfgs;
    if (!table || table->empty()) {
        // Logged once: the check comes back every slice until a table exists.
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) {
            QLOG(3) << "Error! No viking raid table (vikingRaidConfig): no raids";
        }
        return nullptr;
    }
    const uint64_t year = GameTime::getInstance()->getYear();
    return &(*table)[static_cast<size_t>(std::min<uint64_t>(year, table->size() - 1))];
}

std::u16string raidLogText(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace

void VikingRaid::update(uint64_t sliceMs) {
    const uint32_t ms = static_cast<uint32_t>(std::min<uint64_t>(sliceMs, UINT32_MAX));
    timeout = ms > timeout ? 0 : timeout - ms;
    if (timeout > 0)
        return;
    if (Game::instance().getGameInfo().getStartGameInfo().disastersModeActive) {
        if (const VikingRaidConfig* entry = raidEntryOfYear()) {
            const int r = randomNumber() % 10001;
            if (entry->chance >= static_cast<float>(r) * 0.01f) {
                // A table whose maxCount is below minCount sends minCount raiders.
                const uint32_t minCount = static_cast<uint32_t>(entry->minCount);
                const uint32_t span = entry->maxCount >= entry->minCount
                                          ? static_cast<uint32_t>(entry->maxCount - entry->minCount) + 1u
                                          : 1u;
                createVikingShip(minCount + static_cast<uint32_t>(randomNumber()) % span);
            }
        }
    }
    drawTimeout();
}

void VikingRaid::drawTimeout() {
    if (const VikingRaidConfig* entry = raidEntryOfYear())
        timeout = static_cast<uint32_t>(entry->timeout);
}

void VikingRaid::createVikingShip(uint32_t count) {
    GameMap* map = GameMap::getInstance();
    const float land = static_cast<float>(map->getLandSize());
    const D3DXVECTOR2 centre(land * 0.5f, land * 0.5f);
    const float distance = std::sqrt(2.0f) * land;
    const float maxSteps = 2.0f * distance;
    for (int attempt = 0; attempt < raidLandingAttempts; ++attempt) {
        const float angle = static_cast<float>(randomNumber() % 1001) * 0.0062832f;
        const D3DXVECTOR2 direction(std::cos(angle), std::sin(angle));
        const D3DXVECTOR2 start = centre - direction * distance;
        D3DXVECTOR2 landing;
        if (!findLandAlongRay(landing, maxSteps, start.x, start.y, direction.x, direction.y))
            continue;
        const D3DXVECTOR2 target = landing - direction * raidTargetOffshore;
        if (!isOpenWaterBehind(start.x, start.y, target.x, target.y))
            continue;
        GameMap::BuildingVector candidates;
        map->collectTargetBuildings(4, candidates);
        const std::shared_ptr<Building> building = map->findNearestReachableBuilding(candidates, landing, nullptr);
        if (!building)
            continue;
        const MapQuadTree* tree = map->getQuadTree();
        if (!tree || !MapQuadTree::canWay(tree->findQuad(landing), tree->findQuad(building->getPos())))
            continue;
        map->luaCall("createVikingShip", static_cast<unsigned>(count), start, target);
        const std::wstring text = LanguageManager::getInstance()->localize(L"@log_viking_ship@");
        if (WindowLogs* logs = WindowLogs::getInstance())
            logs->addLog(raidLogText(text), LOG_DISASTER, LOG_COLOR_WARNING, &start);
        return;
    }
    QLOG(1) << "Can't find place to viking landing";
}

void VikingRaid::load(const pugi::xml_node& node) {
    timeout = node.attribute("raid_timeout").as_uint(0);
}

} // namespace QNL
