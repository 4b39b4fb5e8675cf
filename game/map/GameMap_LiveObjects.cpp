// Living objects entering and leaving the map: the queued creations and births, their
// merge into the lists, and the death pass of the simulation step.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/ConfigDifficult.h"
#include "game/config/GameConfig.h"
#include "game/frame/EventSystem.h"
#include "game/script/GameLuaMachine.h"
#include "game/script/ShareToScripts.h"
#include "game/ui/WindowLogs.h"
#include "game/world/Animal.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/TakeWhole.h>
#include <engine/scene/SkeletalCharacter.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace QNL {

std::shared_ptr<Human> createHuman(const D3DXVECTOR3& position, bool male, uint32_t age,
                                   const std::string& extra, const std::string& name, const std::string& skeleton) {
    const HumanConfig& config = GameConfig::getInstance()->getHumanCfg(name);
    void* cell = Human::pool.allocate();
    if (!cell) {
        QLOG(3) << "Error! Can't create human";
        failCurrentStep(QNL_HERE, "createHuman");
    }
    std::shared_ptr<Human> human;
    try {
        human.reset(new (cell)
                        Human(male, static_cast<uint8_t>(std::min<uint32_t>(age, 255)), &config, extra));
    } catch (...) {
        Human::pool.release(cell);
        throw;
    }
    if (!skeleton.empty())
        human->initSkeleton(skeleton);
    if (!human->initFromConfig(position))
        return nullptr;
    return human;
}

std::shared_ptr<Animal> createAnimal(const D3DXVECTOR3& position, bool male, uint32_t age, const std::string& extra,
                                     const std::string& name) {
    return GameMap::getInstance()->createAnimal(name, male, static_cast<uint8_t>(std::min<uint32_t>(age, 255)),
                                                position, extra);
}

std::string GameMap::createLiveObjectOnUpdate(uint32_t kind, const std::string& name, bool male, uint32_t age,
                                              const D3DXVECTOR3& position, uint32_t homeUID, bool survival,
                                              uint32_t sourceUID) {
    // A kind the configuration lacks (a script's or a mod's name) would stop the game at the
    // merge: it is refused here.
    const GameConfig* config = GameConfig::getInstance();
    const bool known = kind == 1 ? config->animalCfgs && config->animalCfgs->count(name) != 0
                                 : config->humanCfgs && config->humanCfgs->count(name) != 0;
    if (!known) {
        QLOG(2) << "WARNING! " << (kind == 1 ? "animal" : "human") << " not found [" << name
                << "]: not created";
        return name;
    }
    std::lock_guard<std::mutex> lock(liveObjectNewMutex_);
    liveObjectNew_.push_back(LiveObjectCreateRequest{kind, male, age, name, position, homeUID, survival, sourceUID});
    return name;
}

void GameMap::queueNewHuman(const std::shared_ptr<Human>& human) {
    if (!human)
        return;
    std::lock_guard<std::mutex> lock(humansMutex_);
    newHumans_.push_back(human);
}

void GameMap::queueNewAnimal(const std::shared_ptr<Animal>& animal) {
    if (!animal)
        return;
    std::lock_guard<std::mutex> lock(animalsMutex_);
    newAnimals_.push_back(animal);
}

ObjectList<Human> GameMap::getQueuedHumans() const {
    std::lock_guard<std::mutex> lock(humansMutex_);
    return newHumans_;
}

ObjectList<Animal> GameMap::getQueuedAnimals() const {
    std::lock_guard<std::mutex> lock(animalsMutex_);
    return newAnimals_;
}

size_t GameMap::pendingLiveObjectCount() const {
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(liveObjectNewMutex_);
        count += liveObjectNew_.size();
    }
    {
        std::lock_guard<std::mutex> lock(humansMutex_);
        count += newHumans_.size();
    }
    std::lock_guard<std::mutex> lock(animalsMutex_);
    return count + newAnimals_.size();
}

namespace {

// The mesh and a first pose, then the list and the event of the new object.
template <class T> void showNewObject(T& object) {
    object.updateMesh();
    if (SkeletalCharacter* character = object.getSkeleton())
        character->update(1.0f);
}

void announceHuman(GameMap& map, const std::shared_ptr<Human>& human) {
    showNewObject(*human);
    map.insertHuman(human);
    const bool citizen = !human->getConfig() || human->getConfig()->isCitizen;
    addEventUID(citizen ? 31 : 41, human->getName(), human->getUID());
}

void announceAnimal(GameMap& map, const std::shared_ptr<Animal>& animal) {
    showNewObject(*animal);
    map.insertAnimal(animal);
    addEventUID(animal->getConfig()->isWild() ? 33 : 32, animal->getConfig()->name, animal->getUID());
}

} // namespace

namespace {

// The requests that name a source take the places they hold among the others in the order of
// their sources (ids), so that the new objects' ids and the full houses' choices do not depend
// on which of the step's workers asked first.
void inSourceOrder(std::vector<LiveObjectCreateRequest>& requests) {
    std::vector<size_t> places;
    std::vector<LiveObjectCreateRequest> sourced;
    for (size_t i = 0; i < requests.size(); ++i)
        if (requests[i].sourceUID != 0) {
            places.push_back(i);
            sourced.push_back(std::move(requests[i]));
        }
    std::stable_sort(sourced.begin(), sourced.end(),
                     [](const LiveObjectCreateRequest& a, const LiveObjectCreateRequest& b) {
                         return a.sourceUID < b.sourceUID;
                     });
    for (size_t k = 0; k < places.size(); ++k)
        requests[places[k]] = std::move(sourced[k]);
}

} // namespace

void GameMap::addNewLiveObjects() {
    guardedStep(QNL_HERE, "GameMap::addNewLiveObjects()", [&] {
        // Producers may run meanwhile: each queue is taken over under its own mutex and
        // the lists change under the list mutexes.
        std::vector<LiveObjectCreateRequest> requests = takeWhole(liveObjectNewMutex_, liveObjectNew_);
        inSourceOrder(requests);
        for (const LiveObjectCreateRequest& request : requests) {
            std::shared_ptr<Building> home;
            if (request.homeUID != 0) {
                home = findBuilding(request.homeUID);
                if (!home)
                    continue;
                if (request.kind == 1 ? home->getAnimalCount() >= home->getMaxAnimalCount()
                                      : home->getWorkerCount() >= home->getMaxWorkerCount())
                    continue;
            }
            if (request.kind == 1) {
                std::shared_ptr<Animal> animal =
                    QNL::createAnimal(request.position, request.male, request.age, std::string(), request.name);
                if (!animal)
                    continue;
                if (home)
                    animal->setHouse(home.get());
                if (request.survival)
                    animal->setSurvivalMode(true);
                std::lock_guard<std::mutex> lock(animalsMutex_);
                announceAnimal(*this, animal);
            } else {
                std::shared_ptr<Human> human =
                    QNL::createHuman(request.position, request.male, request.age, std::string(), request.name);
                if (!human)
                    continue;
                if (home) {
                    human->setHouse(home.get());
                    home->enter(human.get());
                    if (request.age == 0) {
                        home->addBuff("citizen_birth", 0);
                        human->logMessage("@log_born_baby@", LOG_COLOR_NORMAL);
                    }
                }
                if (request.survival)
                    human->setSurvivalMode(true);
                std::lock_guard<std::mutex> lock(humansMutex_);
                announceHuman(*this, human);
            }
        }
        {
            std::lock_guard<std::mutex> lock(humansMutex_);
            ObjectList<Human> humans;
            humans.swap(newHumans_);
            for (const std::shared_ptr<Human>& human : humans)
                announceHuman(*this, human);
        }
        std::lock_guard<std::mutex> lock(animalsMutex_);
        ObjectList<Animal> animals;
        animals.swap(newAnimals_);
        for (const std::shared_ptr<Animal>& animal : animals)
            announceAnimal(*this, animal);
    });
}

void GameMap::die(LiveObject* object) {
    guardedStep(QNL_HERE, "GameMap.die", [&] {
        // Scripts whose map class has no handler take no notice of deaths.
        if (hasLuaMethod("onLiveObjectDie"))
            luaCall("onLiveObjectDie", object);
    });
}

namespace {

// Starts dying or collects the dead; answers the collected objects.
template <class T>
std::vector<T*> scanForDeaths(const ObjectList<T>& list, bool homeless) {
    // The objects were last written on other workers: the ones a few places ahead are asked
    // for early, which changes nothing but the caches.
    constexpr size_t ahead = 8;
    std::vector<T*> dead;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + ahead < list.size())
            list[i + ahead]->prefetchDeathCheckLines();
        T& object = *list[i];
        if (object.getHealth() == 0) {
            // The dying task sets the status when it ends.
            if (object.isDieStatus())
                dead.push_back(&object);
            else
                object.die(object.getAnimationDie(), object.getDieLogKey());
        } else if (object.getSatiety() == 0 || object.getWaterSatiety() == 0 || object.getHeat() == 0) {
            object.die(object.getAnimationDie(), object.getDieLogKey());
        } else if (object.getAge() >= object.getDeadAge()) {
            object.die(object.getAnimationDie(), "@log_die_old@");
        } else if (homeless && !object.getHouse()) {
            object.die(object.getAnimationDie(), "@log_die_reloc@");
        }
    }
    return dead;
}

// The list mutexes are held for each erase only: the calls out before it (the map's script,
// the hand-overs) may spawn, pick or queue, which takes the same mutexes.
template <class T, class Leave>
void takeOut(GameMap& map, ObjectList<T>& list, const std::vector<T*>& dead, Leave&& leave, std::mutex& listMutex,
             std::mutex* innerMutex = nullptr) {
    for (T* object : dead) {
        const auto holds = [object](const std::shared_ptr<T>& o) { return o.get() == object; };
        if (std::find_if(list.begin(), list.end(), holds) == list.end())
            continue;
        map.die(object);
        leave(*object);
        object->dropHouse();
        map.releaseHolderTransportStorage(object);
        object->clearAllTasks();
        map.forgetQueuedVisuals(object);
        std::shared_ptr<T> removed;
        {
            std::lock_guard<std::mutex> lock(listMutex);
            std::unique_lock<std::mutex> inner;
            if (innerMutex)
                inner = std::unique_lock<std::mutex>(*innerMutex);
            // Looked up again: the calls out may have changed the list.
            const auto at = std::find_if(list.begin(), list.end(), holds);
            if (at == list.end())
                continue;
            removed = std::move(*at);
            list.erase(at);
        }
        // A last share ends the object outside the locks.
        removed.reset();
    }
}

} // namespace

void GameMap::removeLiveObjects() {
    guardedStep(QNL_HERE, "GameMap.removeLiveObjects", [&] {
        const std::vector<Animal*> deadAnimals = scanForDeaths(animals_, true);
        const std::vector<Animal*> deadWild = scanForDeaths(wildAnimals_, false);
        const std::vector<Human*> deadCitizens = scanForDeaths(citizens_, false);
        const std::vector<Human*> deadStrangers = scanForDeaths(strangers_, false);
        const auto leaveHuman = [](Human& human) {
            human.handOverWorkRole();
            human.setInsideBuilding(nullptr);
        };
        takeOut(*this, citizens_, deadCitizens, leaveHuman, humansMutex_);
        takeOut(*this, strangers_, deadStrangers, leaveHuman, humansMutex_, &strangersListMutex_);
        const auto leaveAnimal = [](Animal& animal) { animal.leaveLoot(); };
        takeOut(*this, animals_, deadAnimals, leaveAnimal, animalsMutex_);
        takeOut(*this, wildAnimals_, deadWild, leaveAnimal, animalsMutex_);
    });
}

} // namespace QNL
