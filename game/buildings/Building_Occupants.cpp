// The building's workers (a house's residents), visitors, animals and the objects inside.
// (Stand-in until the full rules.)
#include "game/buildings/Building.h"

#include "game/config/AnimalConfig.h"
#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"
#include "game/world/Animal.h"
#include "game/world/LiveObject.h"

#include <engine/core/Log.h>

#include <cstdlib>

namespace QNL {

void Building::addWorker(LiveObject* human) {
    if (!human)
        return;
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        workers.insert(human->getWeakPtr());
    }
    notifyListeners(ON_WORKERS_CHANGE);
}

void Building::removeWorker(LiveObject* human) {
    if (!human)
        return;
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        workers.erase(human->getWeakPtr());
    }
    notifyListeners(ON_WORKERS_CHANGE);
}

LiveObject* Building::getWorker(size_t index) const {
    std::lock_guard<std::mutex> lock(workersMutex);
    if (index >= workers.size())
        return nullptr;
    auto it = workers.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return it->lock().get();
}

uint32_t Building::getWorkerCount() const {
    std::lock_guard<std::mutex> lock(workersMutex);
    return static_cast<uint32_t>(workers.size());
}

uint32_t Building::getLivingCount() const {
    std::lock_guard<std::mutex> lock(workersMutex);
    uint32_t count = 0;
    for (const WeakLiveObject& entry : workers)
        if (const std::shared_ptr<LiveObject> object = entry.lock())
            count += object->isChildbearing() ? 2 : 1;
    return count;
}

bool Building::addVisitor(LiveObject* human) {
    if (!human)
        return false;
    {
        std::lock_guard<std::mutex> lock(visitorsMutex);
        if (!config || !isWorking() || visitors.size() >= config->visitorsMax)
            return false;
        visitors.insert(human->getWeakPtr());
    }
    notifyListeners(ON_VISITORS_CHANGE);
    return true;
}

void Building::removeVisitor(LiveObject* human) {
    if (!human)
        return;
    {
        std::lock_guard<std::mutex> lock(visitorsMutex);
        visitors.erase(human->getWeakPtr());
    }
    notifyListeners(ON_VISITORS_CHANGE);
}

uint32_t Building::getVisitorCount() const {
    std::lock_guard<std::mutex> lock(visitorsMutex);
    return static_cast<uint32_t>(visitors.size());
}

void Building::addAnimal(LiveObject* animal) {
    if (!animal)
        return;
    {
        std::lock_guard<std::mutex> lock(animalsMutex);
        animals.insert(animal->getWeakPtr());
    }
    notifyListeners(ON_ANIMALS_CHANGE);
}

void Building::removeAnimal(LiveObject* animal) {
    if (!animal)
        return;
    {
        std::lock_guard<std::mutex> lock(animalsMutex);
        animals.erase(animal->getWeakPtr());
    }
    notifyListeners(ON_ANIMALS_CHANGE);
}

uint32_t Building::getAnimalCount() const {
    std::lock_guard<std::mutex> lock(animalsMutex);
    return static_cast<uint32_t>(animals.size());
}

uint32_t Building::getMaxAnimalCount() const {
    return config ? config->animalsMax : 0;
}

void Building::enter(LiveObject* object) {
    if (!object)
        return;
    std::lock_guard<std::mutex> lock(insideMutex);
    insideUIDs.insert(object->getUID());
}

void Building::exit(LiveObject* object) {
    if (!object)
        return;
    std::lock_guard<std::mutex> lock(insideMutex);
    insideUIDs.erase(object->getUID());
}

uint32_t Building::getMaxVisitors() const {
    return config && isWorking() ? config->visitorsMax : 0;
}

void Building::createAnimal(const std::string& kindName) {
    const std::string kind = animalCfg ? animalCfg->name : kindName;
    if (kind.empty())
        QLOG_STOP << "ERROR! Building can't create animal, animal type is empty";
    const D3DXVECTOR2 at = getPos();
    std::shared_ptr<Animal> young =
        GameMap::getInstance()->createAnimal(kind, (std::rand() & 1) != 0, 0, D3DXVECTOR3(at.x, 0.0f, at.y), "");
    if (!young)
        return;
    young->updateMesh();
    young->setHouse(this);
    GameMap::getInstance()->insertAnimal(young);
}

} // namespace QNL
