// The map and simulation singleton: the UID-sorted lists of the world's objects, the queues
// through which scripts, jobs and the user interface hand changes to the simulation, and
// their locks; the simulation step (gameUpdate, update) with its job batches, and the intake
// and outflow of living objects. Lists without their subsystem yet (roads, resource piles,
// resources) and the steps of the missing subsystems (disasters, map tasks, building paths,
// expeditions) are not here yet.
#pragma once

#include "game/map/MyAllocators.h"
#include "game/script/GameLuaObject.h"
#include "game/world/Lightning.h"

#include <plat/d3dx.h>

#include <engine/core/TheSingleton.h>

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

class Ability;
class Animal;
class Building;
class Human;
class LiveObject;
class AsyncJob;

// A queued creation of a living object (a birth among them), carried out by the next merge.
struct LiveObjectCreateRequest {
    // 1: an animal; any other value: a human.
    uint32_t kind = 0;
    bool male = false;
    // Years; 0 marks a newborn.
    uint32_t age = 0;
    std::string name;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    uint32_t homeUID = 0;
    bool survival = false;
};

// Who killed an object and what its loot is worth; recorded once per object.
struct LootDesc {
    uint32_t objectId = 0;
    uint32_t collectorId = 0;
    uint32_t value = 0;
};

// A loot that the map made (stand-in for the loot objects of the world API).
struct LootRecord {
    std::string kindName;
    D3DXVECTOR2 position{0.0f, 0.0f};
    uint32_t buildingId = 0;
    uint32_t collectorId = 0;
    uint32_t value = 0;
    float factor = 1.0f;
};

// A list of the map's objects, kept sorted by UID.
template <class T> using ObjectList = std::vector<std::shared_ptr<T>, AlignedContainerAllocator<std::shared_ptr<T>>>;

class GameMap : public GameLuaObject, public TheSingleton<GameMap> {
public:
    GameMap();
    ~GameMap() override;
    using TheSingleton<GameMap>::getInstance;

    // The scripts count the settlement's stored resources again ("updateVillageResources").
    void updateVillageResurces();

    Lightning& getLightning() { return lightning_; }

    // The map's buildings sorted by UID (roads are not among them).
    const ObjectList<Building>& getBuildings() const { return buildings_; }
    // Inserts a building after those of an equal UID; null is ignored.
    void addBuilding(std::shared_ptr<Building> building);
    // Takes the building out of the list; the others keep their order.
    void removeBuilding(const Building* building);

    // The ability at a position of the list; null past its end.
    Ability* getAbility(unsigned index) const;
    // The first ability that is not ready again after its use; null when all are ready.
    Ability* getActiveAbility() const;
    // Appends an ability (stand-in for the level's ability creation); null is ignored.
    void addAbility(std::unique_ptr<Ability> ability);
    void clearAbilities();

    // Hands the citizens' and buildings' icon objects over, then deletes them.
    void releaseObjectIcons();
    void deleteIconsObjects();
    // Empties the map and releases what it owns (the building list among it); deletes the
    // game script machine.
    void releaseMap();
    int releaseCount() const { return releases_; }

    // Stand-in for the landscape: its size in cells per side and its height map of
    // (size + 1)^2 vertex heights, row by row; size 0 means no landscape.
    void setLandscape(uint16_t size, std::vector<float> heights);
    bool hasLandscape() const { return landSize_ != 0; }
    uint16_t getLandSize() const { return landSize_; }
    // Bilinear height at (x, z); -10 outside the map.
    float getTerrainHeight(float x, float z) const;

    // --- living objects ---
    // Makes an animal of a kind in a cell of the animal pool: loads its skeleton when one is
    // named and places it at the position; null (logged) when that fails. The animal is
    // not filed into a list.
    std::shared_ptr<Animal> createAnimal(const std::string& kindName, bool male, uint8_t age,
                                         const D3DXVECTOR3& position, const std::string& initData,
                                         const std::string& skeleton = std::string());
    // Files an animal into the domestic or the wild list by its kind, after the objects of
    // an equal UID. Only between batches (the merge, the loader).
    void insertAnimal(const std::shared_ptr<Animal>& animal);
    // Files a human into the citizens or the strangers by its kind, likewise.
    void insertHuman(const std::shared_ptr<Human>& human);
    const ObjectList<Animal>& getDomesticAnimals() const { return animals_; }
    const ObjectList<Animal>& getWildAnimals() const { return wildAnimals_; }
    const ObjectList<Human>& getHumans() const { return citizens_; }
    const ObjectList<Human>& getCitizens() const { return citizens_; }
    const ObjectList<Human>& getStrangers() const { return strangers_; }
    // Searched in the domestic list first, then in the wild one.
    Animal* getAnimal(uint32_t id) const;
    // The citizens first, then the strangers.
    Human* getHuman(uint32_t id) const;
    // The citizens only.
    Human* getWorker(uint32_t id) const;
    // A human, else an animal; null when neither has the UID.
    LiveObject* findLiveObject(uint32_t id) const;
    // The buildings first, then the roads.
    std::shared_ptr<Building> findBuilding(uint32_t id) const;
    Building* getBuilding(uint32_t id) const { return findBuilding(id).get(); }

    // Queues a creation for the next merge; answers the configuration name.
    std::string createLiveObjectOnUpdate(uint32_t kind, const std::string& name, bool male, uint32_t age,
                                         const D3DXVECTOR3& position, uint32_t homeUID, bool survival);
    // Objects made by the spawn functions, merged as they are.
    void queueNewHuman(const std::shared_ptr<Human>& human);
    void queueNewAnimal(const std::shared_ptr<Animal>& animal);
    // The merge of the three queues into the lists, with the events of the new objects.
    void addNewLiveObjects();
    size_t pendingLiveObjectCount() const;

    // The living objects whose agents lie within radius of (point.x, point.z).
    void findAgentsInRadius(float radius, const D3DXVECTOR3& point, std::vector<LiveObject*>& result,
                            const LiveObject* asker) const;
    // Ground height at a point for a path-finder cell type.
    float getPavementOrTerrainHeight(float x, float y, uint8_t cellType) const;
    // A point leading away from a danger point at a distance, as (x, 0, z).
    D3DXVECTOR3 findFarWayPoint(const D3DXVECTOR3& position, const D3DXVECTOR2& away, float distance) const;
    // Queued skeleton changes; the map applies them in its update (applySkeletonChanges).
    void queueSkeletonChange(LiveObject* object, const std::string& skeleton);
    void applySkeletonChanges();
    // Technology i (0 to 5); a larger index stops the program.
    float getTechnologyValue(uint32_t i) const;
    void setTechnologyValue(uint32_t i, float value);
    void releaseHolderTransportStorage(Human* citizen);
    // Calls the script function onLiveObjectDie with the object.
    void die(LiveObject* object);

    // --- loot ---
    // Recorded once per object under the loot mutex.
    void addLootDesc(uint32_t objectId, uint32_t collectorId, uint32_t value);
    bool takeLootDesc(uint32_t objectId, LootDesc& out, bool remove);
    void createLoot(const D3DXVECTOR2& position, const std::string& kindName, uint32_t collectorId, uint32_t value,
                    float factor);
    void createLootInBuilding(const std::string& kindName, uint32_t buildingId, float factor);
    const std::vector<LootRecord>& getLoots() const { return loots_; }

    // --- the simulation step ---
    using GameLuaObject::update;
    // One step of the map: sliceMs of game time (at most 500), frameMs of real time in the
    // first slice of a frame only; laterSlice is false in the first slice.
    void update(uint64_t sliceMs, uint64_t frameMs, bool laterSlice);
    // The object batches of a step over the buildings and the roads.
    void updateBuildingsBatch(uint64_t sliceMs, uint64_t frameMs);
    // The live-object batch of a step: per list (citizens, strangers, domestic animals)
    // update, then (slices longer than 0 ms) execution, then planning.
    void updateLiveObjectsBatch(uint64_t sliceMs, uint64_t frameMs);
    // The wild animals' update, execution and planning jobs.
    std::vector<std::shared_ptr<AsyncJob>> prepareWildAnimalJobs(uint64_t sliceMs, uint64_t frameMs);
    // The live-object batch, the wild animals and the deaths of one slice.
    void updateObjectsSlice(uint64_t sliceMs, uint64_t frameMs);
    // The deaths: a starved, thirsty, frozen, old or (domestic animals) homeless object
    // starts dying; a dead one whose dying is over leaves its list.
    void removeLiveObjects();
    // The visual update: updateMesh and updateBrushes on every living object.
    void updateLiveObjectsMeshes();
    // The four visual jobs of a frame.
    void citizensVisualUpdate(int);
    void strangersVisualUpdate(int);
    void wildAnimalsVisualUpdate(int);
    void animalsVisualUpdate(int);

private:
    Lightning lightning_;
    mutable std::mutex liveObjectNewMutex_;
    std::vector<LiveObjectCreateRequest> liveObjectNew_;
    // Pushes to newAnimals_, removals from animals_ and wildAnimals_.
    mutable std::mutex animalsMutex_;
    ObjectList<Animal> newAnimals_;
    ObjectList<Animal> animals_;
    ObjectList<Animal> wildAnimals_;
    // Pushes to newHumans_, removals from citizens_ and strangers_.
    mutable std::mutex humansMutex_;
    ObjectList<Human> newHumans_;
    ObjectList<Human> citizens_;
    ObjectList<Human> strangers_;
    std::mutex skeletonChangesMutex_;
    std::vector<std::pair<LiveObject*, std::string>> skeletonChanges_;
    std::array<float, 6> technologies_{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    mutable std::mutex lootMutex_;
    std::vector<LootDesc> lootDescs_;
    std::vector<LootRecord> loots_;
    ObjectList<Building> roads_;
    ObjectList<Building> buildings_;
    std::vector<std::unique_ptr<Ability>> abilities_;
    int releases_ = 0;
    uint16_t landSize_ = 0;
    std::vector<float> heights_;
};

// Takes out, for each UID in order, the first object of the list with it (the others keep
// their order; a UID without an object is skipped), then empties the UID list.
template <class UidList, class List> void removeObjectsByUID(UidList& uids, List& objects) {
    for (const uint32_t uid : uids) {
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            if ((*it)->getUID() == uid) {
                objects.erase(it);
                break;
            }
        }
    }
    uids.clear();
}

// Deletes every object of a list of owning pointers, then empties it.
template <class List> void deleteAllObjects(List& objects) {
    for (auto* object : objects)
        delete object;
    objects.clear();
}

// A citizen or stranger, or an animal, of a configuration at a position, not yet in a list;
// null when no path agent can stand there. An unknown name stops the program.
std::shared_ptr<Human> createHuman(const D3DXVECTOR3& position, bool male, uint32_t age, const std::string& extra,
                                   const std::string& name);
std::shared_ptr<Animal> createAnimal(const D3DXVECTOR3& position, bool male, uint32_t age, const std::string& extra,
                                     const std::string& name);

// The simulation of one frame: the scripts' update, the map update in slices of at most
// 500 ms, then the once-per-frame visual jobs.
void gameUpdate(uint64_t stepMs, uint64_t frameMs);

// Calls slice(sliceMs, frameMs, laterSlice) for every slice of a frame step: slices of at
// most 500 ms, the frame time in the first only; a frame with a step of 0 and a frame time
// gets one slice of 0 ms; none when both are 0.
void forEachSimulationSlice(uint64_t stepMs, uint64_t frameMs,
                            const std::function<void(uint64_t, uint64_t, bool)>& slice);

// Posts the jobs and waits for them, last first; whileWaiting (when set) runs between. While
// scripts are debugged, runs them one after another on this thread instead.
void runJobsAndWait(const std::vector<std::shared_ptr<AsyncJob>>& jobs,
                    const std::function<void()>& whileWaiting = std::function<void()>());

} // namespace QNL
