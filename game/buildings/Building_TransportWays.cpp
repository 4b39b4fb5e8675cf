// A stable's transport ways: standing orders to carry a resource between two buildings,
// added by the player's tool, the scripts and the load, and dropped by the map's update when
// an end building is gone. Every change is told in the game log.
#include "game/buildings/Building.h"

#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowLogs.h"

#include <engine/core/StringUtils.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

namespace {

// The localized key as a log entry at the stable, when the log window exists.
void waysLog(const Building& stable, const wchar_t* key, int colour) {
    WindowLogs* logs = WindowLogs::getInstance();
    if (!logs)
        return;
    const std::wstring text = LanguageManager::getInstance()->localize(key);
    const std::u16string entry = wideToUtf16(text);
    const D3DXVECTOR2 position = stable.getPos();
    logs->addLog(entry, LOG_INFO, colour, &position, 0);
}

// The first way with the uid.
std::vector<std::shared_ptr<TransportWay>>::iterator findWay(std::vector<std::shared_ptr<TransportWay>>& ways,
                                                             ObjectUID uid) {
    return std::find_if(ways.begin(), ways.end(),
                        [uid](const std::shared_ptr<TransportWay>& way) { return way->uid == uid; });
}

} // namespace

bool Building::addTransportWay(ObjectUID from, ObjectUID to, const std::string& res, uint32_t type, ObjectUID uid,
                               bool paused) {
    const uint32_t limit = GameConfig::getInstance()->params.getUint("stable_max_ways");
    bool duplicate = false;
    {
        std::lock_guard<std::mutex> lock(transportWaysMutex);
        if (transportWays.size() >= limit)
            return false;
        duplicate = std::any_of(
            transportWays.begin(), transportWays.end(),
            [&](const std::shared_ptr<TransportWay>& way) { return way->sameOrder(from, to, res, type); });
        if (!duplicate) {
            auto way = std::make_shared<TransportWay>();
            way->uid = uid != 0 ? uid : newObjectUID();
            way->from = from;
            way->to = to;
            way->res = res;
            way->paused = paused;
            way->type = type;
            transportWays.push_back(std::move(way));
        }
    }
    if (duplicate) {
        waysLog(*this, L"@log_stable_bad_way@", LOG_COLOR_WARNING);
        return false;
    }
    waysLog(*this, L"@log_stable_new_way@", LOG_COLOR_NORMAL);
    return true;
}

bool Building::removeTransportWay(ObjectUID uid) {
    {
        std::lock_guard<std::mutex> lock(transportWaysMutex);
        const auto at = findWay(transportWays, uid);
        if (at == transportWays.end())
            return false;
        transportWays.erase(at);
    }
    waysLog(*this, L"@log_stable_remove_way@", LOG_COLOR_NORMAL);
    return true;
}

uint32_t Building::getTransportWayCount() const {
    std::lock_guard<std::mutex> lock(transportWaysMutex);
    return static_cast<uint32_t>(transportWays.size());
}

TransportWay* Building::getTransportWay(uint32_t index) {
    return shareTransportWay(index).get();
}

TransportWay* Building::getTransportWayByUID(ObjectUID uid) {
    return shareTransportWayByUID(uid).get();
}

std::shared_ptr<TransportWay> Building::shareTransportWay(uint32_t index) {
    std::lock_guard<std::mutex> lock(transportWaysMutex);
    return index < transportWays.size() ? transportWays[index] : nullptr;
}

std::shared_ptr<TransportWay> Building::shareTransportWayByUID(ObjectUID uid) {
    std::lock_guard<std::mutex> lock(transportWaysMutex);
    const auto at = findWay(transportWays, uid);
    return at == transportWays.end() ? nullptr : *at;
}

void Building::validateTransportWays() {
    size_t removed = 0;
    {
        std::lock_guard<std::mutex> lock(transportWaysMutex);
        if (transportWays.empty())
            return;
        const GameMap* map = GameMap::getInstance();
        const auto kept = std::remove_if(
            transportWays.begin(), transportWays.end(), [map](const std::shared_ptr<TransportWay>& way) {
                return !map->findBuilding(way->from) || !map->findBuilding(way->to);
            });
        removed = static_cast<size_t>(transportWays.end() - kept);
        transportWays.erase(kept, transportWays.end());
    }
    for (size_t i = 0; i < removed; ++i)
        waysLog(*this, L"@log_stable_remove_way@", LOG_COLOR_NORMAL);
}

} // namespace QNL
