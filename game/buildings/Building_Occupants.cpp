// The building's workers (a house's residents), visitors, animals and the objects inside it.
// Each set has its own mutex and holds weak references; a member that died stays until the
// tick's purge. Notifications go out after the set's mutex is released, never under one:
// scripts call these operations while they hold the script lock.
#include "game/buildings/Building.h"

#include "game/citizens/Human.h"
#include "game/config/AnimalConfig.h"
#include "game/config/BuildingConfig.h"
#include "game/config/ConfigDifficult.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/LiveObject.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/PathfindingA.h>
#include <Navigation/QuadTree.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

// The index-th member of a set that is still alive; null past the end or for a dead member.
std::shared_ptr<LiveObject> occupantsAt(std::mutex& mutex, const WeakLiveObjectSet& set, size_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    if (index >= set.size())
        return nullptr;
    return std::next(set.begin(), static_cast<std::ptrdiff_t>(index))->lock();
}

uint32_t occupantsCount(std::mutex& mutex, const WeakLiveObjectSet& set) {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<uint32_t>(set.size());
}

// The member that is the object, found by its owner: its id may have changed since it joined.
WeakLiveObjectSet::iterator findLiveObjectMember(WeakLiveObjectSet& set, const WeakLiveObject& object) {
    for (auto it = set.begin(); it != set.end(); ++it)
        if (!it->owner_before(object) && !object.owner_before(*it))
            return it;
    return set.end();
}

} // namespace

void insertLiveObjectMember(WeakLiveObjectSet& set, const WeakLiveObject& object, ObjectUID uid) {
    if (findLiveObjectMember(set, object) == set.end())
        set.emplace(object, uid);
}

bool eraseLiveObjectMember(WeakLiveObjectSet& set, const WeakLiveObject& object) {
    const auto it = findLiveObjectMember(set, object);
    if (it == set.end())
        return false;
    set.erase(it);
    return true;
}

// --- workers ---

void Building::addWorker(LiveObject* human) {
    if (!human)
        return;
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        insertLiveObjectMember(workers, human->getWeakPtr(), human->getUID());
    }
    notifyListeners(ON_WORKERS_CHANGE);
}

void Building::removeWorker(LiveObject* human) {
    if (!human)
        return;
    bool visitorsCleared = false;
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        eraseLiveObjectMember(workers, human->getWeakPtr());
        // The only nesting of the building's locks: visitorsMutex inside workersMutex.
        if (workers.empty()) {
            dropAllVisitors();
            visitorsCleared = true;
        }
    }
    // Both notices after the lock: a script holding the script lock may be adding a worker.
    if (visitorsCleared)
        notifyListeners(ON_VISITORS_CHANGE);
    notifyListeners(ON_WORKERS_CHANGE);
}

std::shared_ptr<LiveObject> Building::getWorker(size_t index) const {
    return occupantsAt(workersMutex, workers, index);
}

uint32_t Building::getWorkerCount() const {
    return occupantsCount(workersMutex, workers);
}

uint32_t Building::getLivingCount() const {
    std::lock_guard<std::mutex> lock(workersMutex);
    uint32_t count = 0;
    for (const WeakLiveObject& entry : workers)
        if (const std::shared_ptr<LiveObject> object = entry.lock())
            count += object->isChildbearing() ? 2 : 1;
    return count;
}

// --- visitors ---

bool Building::addVisitor(LiveObject* human) {
    if (!human)
        return false;
    {
        std::lock_guard<std::mutex> lock(visitorsMutex);
        if (!config || hasFlag(BURNING) || getState() != BUILDING_BUILT || visitors.size() >= config->visitorsMax)
            return false;
        insertLiveObjectMember(visitors, human->getWeakPtr(), human->getUID());
    }
    notifyListeners(ON_VISITORS_CHANGE);
    return true;
}

void Building::removeVisitor(LiveObject* human) {
    if (!human)
        return;
    {
        std::lock_guard<std::mutex> lock(visitorsMutex);
        eraseLiveObjectMember(visitors, human->getWeakPtr());
    }
    notifyListeners(ON_VISITORS_CHANGE);
}

std::shared_ptr<LiveObject> Building::getVisitor(size_t index) const {
    return occupantsAt(visitorsMutex, visitors, index);
}

uint32_t Building::getVisitorCount() const {
    return occupantsCount(visitorsMutex, visitors);
}

void Building::clearVisitors() {
    dropAllVisitors();
    notifyListeners(ON_VISITORS_CHANGE);
}

void Building::dropAllVisitors() {
    std::lock_guard<std::mutex> lock(visitorsMutex);
    for (const WeakLiveObject& entry : visitors)
        if (const std::shared_ptr<LiveObject> object = entry.lock())
            if (Human* citizen = dynamic_cast<Human*>(object.get()))
                citizen->resetVisitHouse();
    visitors.clear();
}

uint32_t Building::getMaxVisitors() const {
    return config && isWorking() ? config->visitorsMax : 0;
}

// --- animals ---

void Building::addAnimal(LiveObject* animal) {
    if (!animal)
        return;
    {
        std::lock_guard<std::mutex> lock(animalsMutex);
        insertLiveObjectMember(animals, animal->getWeakPtr(), animal->getUID());
    }
    notifyListeners(ON_ANIMALS_CHANGE);
}

void Building::removeAnimal(LiveObject* animal) {
    if (!animal)
        return;
    {
        std::lock_guard<std::mutex> lock(animalsMutex);
        eraseLiveObjectMember(animals, animal->getWeakPtr());
    }
    notifyListeners(ON_ANIMALS_CHANGE);
}

std::shared_ptr<LiveObject> Building::getAnimal(size_t index) const {
    return occupantsAt(animalsMutex, animals, index);
}

uint32_t Building::getAnimalCount() const {
    return occupantsCount(animalsMutex, animals);
}

uint32_t Building::getLivingAnimalCount() const {
    std::lock_guard<std::mutex> lock(animalsMutex);
    uint32_t count = 0;
    for (const WeakLiveObject& entry : animals) {
        const std::shared_ptr<LiveObject> animal = entry.lock();
        if (animal && animal->getHealth() != 0 && !animal->isDieingTask())
            ++count;
    }
    return count;
}

uint32_t Building::getMaxAnimalCount() const {
    if (!config)
        return 0;
    if (getType() == Pasture) {
        // A pasture without its animal configuration keeps none.
        if (!animalCfg)
            return 0;
        // A mod's huge share per cell is held to the unsigned range.
        return truncateToUint32(static_cast<float>(std::max<uint32_t>(getCellCount(), 1u)) *
                                animalCfg->animalsPerCell);
    }
    return getState() == BUILDING_BUILT ? config->animalsMax : 0;
}

void Building::setAnimalCfg(const std::string& name) {
    if (!name.empty()) {
        const AnimalCfgs* kinds = GameConfig::getInstance()->animalCfgs;
        const auto it = kinds ? kinds->find(name) : AnimalCfgs::const_iterator();
        animalCfg = kinds && it != kinds->end() ? &it->second : nullptr;
    }
    // The name comes from a building's script, a mod's among them: a building left without
    // an animal configuration keeps no animals and the game goes on.
    if (!animalCfg) {
        QLOG(3) << "Error animal config in building: " << getName() << " [" << name << "]";
    }
}

void Building::createAnimal(const std::string& kindName, ObjectUID source) {
    const bool riding = getType() == Stable;
    const std::string kind = riding ? std::string("donkey") : animalCfg ? animalCfg->name : kindName;
    // A script's empty kind is its mistake: logged, and no animal.
    if (kind.empty()) {
        QLOG(3) << "ERROR! Building can't create animal, animal type is empty";
        return;
    }
    GameMap* map = GameMap::getInstance();
    const MapQuadTree* tree = map->getQuadTree();
    if (!tree)
        return;
    const float half =
        0.35f * static_cast<float>(std::min(static_cast<int32_t>(getWidthDefault()), static_cast<int32_t>(getLengthDefault())));
    const D3DXVECTOR2 at = getPos();
    const D3DXVECTOR2 low(at.x - half, at.y - half), high(at.x + half, at.y + half);
    D3DXVECTOR2 point;
    // Until the navigation takes in the building's floor its ground is open land: a building
    // finished at once keeps its animal there rather than losing it.
    if (!tree->findRandomPoint(point, low, high, PathfindingA::cellBuilding) &&
        !tree->findRandomPoint(point, low, high, QuadTree::anyCellType))
        return;
    map->createLiveObjectOnUpdate(1, kind, (randomNumber() & 1) != 0, 0, D3DXVECTOR3(point.x, 0.0f, point.y), getUID(),
                                  riding, source != 0 ? source : getUID());
}

// --- inside ---

bool Building::needEnter() const {
    if (!config || !config->haveDoor)
        return false;
    const unsigned int state = getState();
    return state == BUILDING_BUILT || (state == BUILDING_DEMOLITION && hasFlag(DEMOLISH_ORDERED));
}

bool Building::enter(LiveObject* object) {
    if (!object || !needEnter() || (getState() == BUILDING_BUILT && hasFlag(BURNING)))
        return false;
    if (object->isInside())
        object->exitBuilding();
    {
        std::lock_guard<std::mutex> lock(insideMutex);
        insideUIDs.insert(object->getUID());
    }
    // Outside insideMutex: leaving a previous building takes that building's exit.
    object->setInsideBuilding(this);
    onEnterHook(object);
    const Human* citizen = dynamic_cast<const Human*>(object);
    if (config->hideInside || (!object->isAnimal() && citizen && citizen->isChild()))
        object->setVisible(false);
    return true;
}

void Building::exit(LiveObject* object) {
    if (!object)
        return;
    {
        std::lock_guard<std::mutex> lock(insideMutex);
        insideUIDs.erase(object->getUID());
    }
    onExitHook(object);
}

uint32_t Building::getInsideCount() const {
    std::lock_guard<std::mutex> lock(insideMutex);
    return static_cast<uint32_t>(insideUIDs.size());
}

// --- work pivots ---

Pivot Building::getFreeWorkerPivot(const std::string& prefix, LiveObject* worker) {
    std::vector<Pivot> candidates;
    {
        std::lock_guard<std::mutex> lock(pivotsMutex);
        for (const std::shared_ptr<Pivot>& pivot : pivots)
            if (pivot->name.compare(0, prefix.size(), prefix) == 0)
                candidates.push_back(*pivot);
    }
    if (candidates.empty())
        return Pivot(false);
    return GameMap::getInstance()->getFreePivot(candidates, worker);
}

} // namespace QNL
