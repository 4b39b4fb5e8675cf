// Child relocation: children asked to leave their home move, at the step's relocation point,
// to the least crowded house that takes them, or die when none does.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingType.h"
#include "game/config/HumanConfig.h"

#include <Navigation/PathAgent.h>

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

namespace {

constexpr const char* relocationDeathKey = "@log_die_reloc@";

// Moves the child to the house's door and home; true when the house took it in.
bool moveChildInto(Human& child, Building& house) {
    D3DXVECTOR3 door;
    if (!house.getDoorPosition(house.getPos(), door))
        return false;
    if (PathAgent* agent = child.getPathAgent())
        agent->resetTarget();
    child.teleportTo(D3DXVECTOR2(door.x, door.z));
    child.setHouse(&house);
    const bool accepted = house.enter(&child);
    if (!child.isDieingTask())
        child.clearAllTasks();
    return accepted;
}

} // namespace

bool GameMap::relocateChild(Human* child, Building* house) {
    if (!child || !child->getConfig() || child->getAge() >= child->getConfig()->teenAge)
        return false;
    std::lock_guard<std::mutex> lock(childRelocationsMutex_);
    for (const auto& queued : childRelocations)
        if (queued.first == child->getUID())
            return false;
    childRelocations.emplace_back(child->getUID(), house ? house->getUID() : 0u);
    return true;
}

size_t GameMap::getChildRelocationCount() const {
    std::lock_guard<std::mutex> lock(childRelocationsMutex_);
    return childRelocations.size();
}

void GameMap::realRelocateChild() {
    guardedStep(QNL_HERE, "GameMap.realRelocateChild", [this] {
        // The queue is taken whole: a house or citizen call below that asks for another move
        // queues it for the next step instead of waiting on this lock.
        std::vector<std::pair<ObjectUID, uint32_t>> requests;
        {
            std::lock_guard<std::mutex> lock(childRelocationsMutex_);
            requests.swap(childRelocations);
        }
        if (requests.empty())
            return;
        // The built houses with their inhabitants, counted again after each child moved.
        std::vector<std::pair<uint32_t, Building*>> houses;
        for (const std::shared_ptr<Building>& building : buildings_)
            if (building->getType() == House && building->isBuilt())
                houses.emplace_back(building->getWorkerCount(), building.get());
        const auto fewestFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::sort(houses.begin(), houses.end(), fewestFirst);
        for (const auto& request : requests) {
            Human* child = getWorker(request.first);
            if (!child)
                continue;
            const Building* avoided = getBuilding(request.second);
            bool placed = false;
            for (auto& candidate : houses) {
                Building* house = candidate.second;
                if (house == avoided || house->getWorkerCount() >= house->getMaxWorkerCount() || house->isPaused())
                    continue;
                if (moveChildInto(*child, *house)) {
                    placed = true;
                    break;
                }
            }
            // The child left its old home and joined one or more new ones on the way.
            for (auto& candidate : houses)
                candidate.first = candidate.second->getWorkerCount();
            std::sort(houses.begin(), houses.end(), fewestFirst);
            if (placed)
                continue;
            child->die(child->getAnimationDie(), relocationDeathKey);
            child->setVisible(false);
            if (PathAgent* agent = child->getPathAgent())
                agent->resetTarget();
        }
    });
}

} // namespace QNL
