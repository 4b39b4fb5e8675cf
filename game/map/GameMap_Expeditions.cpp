// The map's expeditions: their start, the 1000 ms passes, their save node "exped" and both
// load forms.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/world/BaseObject.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Guarded.h>

#include <pugixml.hpp>

#include <cstddef>
#include <mutex>

namespace QNL {

namespace {
constexpr uint32_t expeditionPassMs = 1000;
} // namespace

void GameMap::addExpedition(Building* building, uint32_t t, int32_t type) {
    std::lock_guard<std::mutex> lock(expeditionsMutex_);
    const bool success = drawExpeditionSuccess(GameConfig::getInstance()->params.getFloat("expeditionSuccessChance"));
    std::shared_ptr<Building> owner = building ? building->weak_from_this().lock() : nullptr;
    expeditions_.emplace_back(owner, t, type, success);
}

void GameMap::updateExpeditions(uint32_t elapsed) {
    expeditionTimer_ = elapsed > expeditionTimer_ ? 0 : expeditionTimer_ - elapsed;
    if (expeditionTimer_ != 0)
        return;
    expeditionTimer_ = expeditionPassMs;
    guardedStep(QNL_HERE, "GameMap.updateExpeditions", [this] {
        std::unique_lock<std::mutex> lock(expeditionsMutex_);
        size_t i = 0;
        while (i < expeditions_.size()) {
            if (expeditions_[i].count()) {
                // The outcome runs scripts, which take the script lock and may ask for
                // expeditions: it runs outside this lock. Meanwhile records are only appended.
                Expedition ending = expeditions_[i];
                expeditions_.erase(expeditions_.begin() + static_cast<std::ptrdiff_t>(i));
                lock.unlock();
                ending.finish();
                lock.lock();
            } else if (expeditions_[i].isFinished() || !expeditions_[i].getBuilding()) {
                expeditions_.erase(expeditions_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    });
}

uint32_t GameMap::getExpeditionTime(uint32_t uid) const {
    std::lock_guard<std::mutex> lock(expeditionsMutex_);
    for (const Expedition& expedition : expeditions_) {
        const Building* building = expedition.getBuilding();
        if (building && building->getUID() == uid)
            return expedition.t;
    }
    return 0;
}

std::vector<Expedition> GameMap::getExpeditions() const {
    std::lock_guard<std::mutex> lock(expeditionsMutex_);
    return expeditions_;
}

void GameMap::saveExpeditions(pugi::xml_node& level) const {
    std::lock_guard<std::mutex> lock(expeditionsMutex_);
    if (expeditions_.empty())
        return;
    pugi::xml_node node = level.append_child("exped");
    for (const Expedition& expedition : expeditions_) {
        if (!expedition.getBuilding())
            continue;
        pugi::xml_node e = node.append_child("e");
        expedition.save(e);
    }
}

Building* GameMap::findFreeStable() const {
    Building* best = nullptr;
    for (const std::shared_ptr<Building>& building : buildings_) {
        const BuildingConfig* config = building->getConfig();
        if (!config || config->profession != "stable")
            continue;
        if (building->getAnimalCount() >= building->getMaxAnimalCount())
            continue;
        if (!best || building->getAnimalCount() < best->getAnimalCount())
            best = building.get();
    }
    return best;
}

} // namespace QNL
