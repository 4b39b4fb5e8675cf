// Child relocation: children asked to leave their home move, at the step's relocation point,
// to the least crowded house that takes them, or die when none does.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingType.h"
#include "game/config/HumanConfig.h"
#include "game/map/BuildingTypeFilter.h"

#include <Navigation/PathAgent.h>

#include <engine/core/Guarded.h>
#include <engine/core/TakeWhole.h>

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

bool hasDoor(const Building& house) {
    D3DXVECTOR3 door;
    return house.getDoorPosition(house.getPos(), door);
}

// Building::enter's own test: the house takes an object in now.
bool takesChildIn(const Building& house) {
    return house.needEnter() && !(house.getState() == BUILDING_BUILT && house.hasFlag(BURNING));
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
        const std::vector<std::pair<ObjectUID, uint32_t>> requests =
            takeWhole(childRelocationsMutex_, childRelocations);
        if (requests.empty())
            return;
        // The built houses with their inhabitants, counted again after each child moved.
        BuildingVector built;
        collectBuildingsByFilter(BuildingTypeFilter(House, false), built);
        std::vector<std::pair<uint32_t, Building*>> houses;
        for (const std::shared_ptr<Building>& building : built)
            houses.emplace_back(building->getWorkerCount(), building.get());
        const auto fewestFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::sort(houses.begin(), houses.end(), fewestFirst);
        std::vector<Building*> refusing, moved;
        for (const auto& request : requests) {
            Human* child = getWorker(request.first);
            if (!child)
                continue;
            const Building* avoided = getBuilding(request.second);
            Building* const home = child->getHouse();
            // A house that refuses the child still has it moved there (door, home and list) before
            // the next is tried, and the next move takes it out again: so only the last such move
            // is made, after the search. The refusing houses wait in order with their doors not yet
            // looked at; one whose door cannot be found would not have been tried.
            refusing.clear();
            moved.clear();
            size_t doorsLooked = 0;
            bool tried = false;
            bool placed = false;
            for (const auto& candidate : houses) {
                Building* house = candidate.second;
                if (house == avoided)
                    continue;
                // The count taken after the last child, unchanged since but for the child's home.
                uint32_t inhabitants = house == home ? house->getWorkerCount() : candidate.first;
                // A move made before this one took the child out of its home.
                if (house == home && child->getHouse() == home && inhabitants > 0) {
                    while (!tried && doorsLooked < refusing.size())
                        tried = hasDoor(*refusing[doorsLooked++]);
                    if (tried)
                        --inhabitants;
                }
                if (inhabitants >= house->getMaxWorkerCount() || house->isPaused())
                    continue;
                if (!takesChildIn(*house)) {
                    refusing.push_back(house);
                    continue;
                }
                if (!hasDoor(*house))
                    continue;
                tried = true;
                moved.push_back(house);
                if (moveChildInto(*child, *house)) {
                    placed = true;
                    break;
                }
                refusing.push_back(house);
            }
            if (!placed)
                for (auto last = refusing.rbegin(); last != refusing.rend(); ++last)
                    if (hasDoor(**last)) {
                        moved.push_back(*last);
                        moveChildInto(*child, **last);
                        break;
                    }
            // The child left its old home and joined another: their counts change, no other.
            for (auto& candidate : houses)
                if (candidate.second == home ||
                    std::find(moved.begin(), moved.end(), candidate.second) != moved.end())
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
