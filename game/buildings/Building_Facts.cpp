// The building facts that the map's queries and its placement scan read.
#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"
#include "game/world/LiveObject.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/PathAgentManager.h>

#include <algorithm>

namespace QNL {

void Building::setWorkStatus(uint32_t mask, bool on) {
    if (on)
        workStatus.fetch_or(mask);
    else
        workStatus.fetch_and(~mask);
}

bool Building::isWorking() const {
    return state == 4 && !getWorkStatus(workStatusBurning);
}

uint32_t Building::getMaxVisitors() const {
    return config_ && isWorking() ? config_->visitorsMax : 0;
}

int32_t Building::getBuildingType() const {
    return config_ ? config_->type : static_cast<int32_t>(Terra);
}

uint32_t Building::getTypeFlags() const {
    return config_ ? config_->typeFlags : 0;
}

bool Building::isDamageIgnore() const {
    return config_ && config_->damageIgnore;
}

std::string Building::getProfession() const {
    return config_ ? config_->profession : std::string();
}

bool Building::canReach(const LiveObject* object) const {
    if (!reachable)
        return false;
    const PathAgent* agent = object ? object->getPathAgent() : nullptr;
    if (!accessIslands.empty())
        return agent && std::find(accessIslands.begin(), accessIslands.end(), agent->islandId) != accessIslands.end();
    const MapQuadTree* tree = GameMap::getInstance()->getQuadTree();
    if (!agent || !tree || !tree->optimizedRoot)
        return true;
    return PathAgentManager::canWay(agent, tree->findQuad(getPos()));
}

int32_t Building::getPickReservation(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = pickReservations_.find(name);
    return it == pickReservations_.end() ? 0 : it->second;
}

bool Building::canDeposit(const std::map<std::string, uint32_t>& resources) const {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t total = 0;
    for (const auto& entry : stored_)
        total += entry.second;
    for (const auto& entry : resources)
        total += entry.second;
    return total <= storageCapacity;
}

} // namespace QNL
