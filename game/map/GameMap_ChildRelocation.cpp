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
        std::lock_guard<std::mutex> lock(childRelocationsMutex_);
        if (childRelocations.empty())
            return;
        for (const auto& request : childRelocations) {
            Human* child = getWorker(request.first);
            if (!child)
                continue;
            const Building* avoided = getBuilding(request.second);
            std::vector<Building*> houses;
            for (const std::shared_ptr<Building>& building : buildings_)
                if (building->getType() == House && building->isBuilt())
                    houses.push_back(building.get());
            std::sort(houses.begin(), houses.end(), [](const Building* a, const Building* b) {
                return a->getWorkerCount() < b->getWorkerCount();
            });
            bool placed = false;
            for (Building* house : houses) {
                if (house == avoided || house->getWorkerCount() >= house->getMaxWorkerCount() || house->isPaused())
                    continue;
                if (moveChildInto(*child, *house)) {
                    placed = true;
                    break;
                }
            }
            if (placed)
                continue;
            child->die(child->getAnimationDie(), relocationDeathKey);
            child->setVisible(false);
            if (PathAgent* agent = child->getPathAgent())
                agent->resetTarget();
        }
        childRelocations.clear();
    });
}

} // namespace QNL
