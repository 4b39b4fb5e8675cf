// The map and simulation singleton: the UID-sorted lists of the world's objects, the queues
// through which scripts, jobs and the user interface hand changes to the simulation, and
// their locks; the simulation step (gameUpdate, update) with its job batches, and the intake
// and outflow of living objects. Lists without their subsystem yet (roads, resource piles,
// resources) and the steps of the missing subsystems (disasters, map tasks, building paths,
// expeditions) are not here yet.
#pragma once

#include "game/map/MyAllocators.h"
#include "game/render/PointLight.h"
#include "game/script/GameLuaObject.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/world/Lightning.h"

#include <plat/d3dx.h>

#include <engine/core/TheSingleton.h>
#include <engine/scene/BrushHandle.h>
#include <engine/scene/SceneBlocks.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace QNL {

class AbilityScript;
class Animal;
class Building;
class GameResourceSource;
class Human;
class IconsObject;
class LiveObject;
class AsyncJob;
class BuildingProfessionFilter;
class HeighTransform;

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

// A brush's world matrix: the yaw about the vertical axis, times a uniform scaling, times the
// translation (row vectors).
D3DXMATRIX makeBrushTransform(float yaw, float scale, const D3DXVECTOR3& position);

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

    // Hands the citizens' and buildings' icon objects over, then deletes them.
    void releaseObjectIcons();
    // The map deletes the icon objects handed to it together.
    void addIconsObject(IconsObject* icons);
    void deleteIconsObjects();

    // Places a prefab as a scene brush at (x, height, y): a random whole number of degrees
    // with randomTurn, else turn in radians; uniform scale. An empty name gives an invalid
    // handle. (Stand-in: one scene block; a model's size is 1 unless set in prefabModelSizes.)
    BrushHandle loadPrefab(const std::wstring& name, const D3DXVECTOR3& position, bool randomTurn, float turn,
                           float scale);
    void removeBrush(const BrushHandle& handle);
    // Takes a dying source's instance out of the scene with the yaw of its fall. (Stand-in:
    // removes its brush and records the source's id and yaw in removedResources.)
    void removeResourceInstance(GameResourceSource* source, bool flag1, bool flag2, float yaw);
    SceneBlocks& getResourceBlocks() { return resourceBlocks_; }
    std::map<std::wstring, float> prefabModelSizes;
    std::vector<std::pair<ObjectUID, float>> removedResources;

    // One ability per configured record, in the configuration's order.
    void createAbilities();
    // The ability in progress (not ready), or null.
    AbilityScript* getActiveAbility() const;
    // The ability at a position of the list; null past its end.
    AbilityScript* getAbility(unsigned index) const;
    // Appends an ability made elsewhere; null is ignored.
    void addAbility(std::unique_ptr<AbilityScript> ability);
    void clearAbilities();
    const std::vector<std::unique_ptr<AbilityScript>>& getAbilities() const { return abilities_; }
    AbilityScript* findAbility(const std::string& name) const;
    // The update slice's time step for every ability.
    void updateAbilities(uint32_t dt);
    // Calls the map script's method functionName with the worker (nil when none), the target,
    // the radius and the ability.
    void useAbility(const std::string& functionName, Human* worker, const D3DXVECTOR3& target, float radius,
                    AbilityScript* ability);
    // The node "abilities" with one "a" (n, t, s) per ability.
    void saveAbilities(pugi::xml_node& level) const;
    // Restores state and elapsed time of every saved ability found by name, without callbacks.
    void loadAbilities(const pugi::xml_node& level);

    // The level document's parts kept so far: "master_uid" on the level node and the
    // abilities. (Stand-in for the level writer.)
    void getLevelData(pugi::xml_node& level) const;
    // Reads them back in the load's order: registration on, the id counter from
    // "master_uid" (16,777,216 when missing), the abilities, then the resolution pass of
    // duplicate ids. (Stand-in for the level reader.)
    void loadLevel(const pugi::xml_node& level, int version = currentSaveVersion);
    // The save version this program writes; loads compare older ones with 8 and 10.
    static constexpr int currentSaveVersion = 10;
    // The level document's "workers" (one "w" per citizen, with its kind "cn") and "animals"
    // (one "a" per animal), each filled by the object's own save.
    void saveLiveObjects(pugi::xml_node& level) const;
    // Rebuilds the citizens and the animals from those nodes in document order: each made at
    // its saved position with its skeleton, loaded, placed, then filed into its list; wild
    // animals beyond (land_size^2 >> 9) are skipped. Guarded steps
    // "GameMap::loadLevel(workers)" and "GameMap::loadLevel(animals)".
    void loadLiveObjects(const pugi::xml_node& level, int version);
    // Empties the map and releases what it owns (the building list, the abilities, the icon
    // objects among it), starts the object ids again from 1 and deletes the game script
    // machine.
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

    // Stand-in for the resource piles on the ground: their positions.
    std::vector<D3DXVECTOR2> resourceOutPositions;
    // The piles within radius of (x, y), in list order.
    void collectResourceOutsInRadius(float x, float y, float radius, std::vector<D3DXVECTOR2>& result) const;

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

    // --- queries ---
    // Candidate lists of the building searches.
    using BuildingVector = ObjectList<Building>;
    // Appends, in list order, every building the filter passes.
    template <class Filter> void collectBuildingsByFilter(Filter filter, BuildingVector& out) const {
        for (const std::shared_ptr<Building>& building : buildings_)
            if (filter(*building))
                out.push_back(building);
    }
    // The buildings of a type (16 without configuration) with that pause flag and state.
    void collectBuildingsByType(int32_t type, bool paused, uint32_t state, BuildingVector& out) const;
    // The collectors below append in list order and take no lock; radii are squared, the
    // boundary counts as inside.
    void collectBuildingsByStorageClassInRadius(uint32_t storageClass, float x, float y, float squaredRadius,
                                                BuildingVector& out) const;
    void collectWorkingBuildings(bool needsFreePlace, BuildingVector& out) const;
    // Buildings with a configuration that may be damaged, in the state.
    void collectTargetBuildings(uint32_t state, BuildingVector& out) const;
    void collectBuildingsByWorkStatus(uint32_t mask, float x, float y, float squaredRadius,
                                      BuildingVector& out) const;
    void collectBuildingsByTypeInRadius(int32_t type, float x, float y, float squaredRadius,
                                        BuildingVector& out) const;
    void collectBuildingsByTypeFlags(uint32_t mask, float x, float y, float squaredRadius,
                                     BuildingVector& out) const;
    void findBuildingsByProfession(const BuildingProfessionFilter& filter, BuildingVector& out) const;
    // Sorts the candidates by distance to the point and takes the first that passes the
    // extra test (when given) and that the living object (when given) can reach.
    std::shared_ptr<Building> findNearestReachableBuilding(
        BuildingVector& candidates, const D3DXVECTOR2& point, const LiveObject* liveObject,
        const std::function<bool(const Building&)>& extraTest = std::function<bool(const Building&)>()) const;
    // The searches; the squared radius where they have one.
    std::shared_ptr<Building> findFoodStorage(const LiveObject* liveObject, float squaredRadius) const;
    std::shared_ptr<Building> findNearestBuilding(const D3DXVECTOR2& point, const LiveObject* liveObject) const;
    std::shared_ptr<Building> findNearestWorkingBuilding(const D3DXVECTOR2& point, const LiveObject* liveObject) const;
    std::shared_ptr<Building> findNearestTargetBuilding(const D3DXVECTOR2& point, const LiveObject* liveObject) const;
    std::shared_ptr<Building> findStorageToDeposit(const D3DXVECTOR2& point, const LiveObject* liveObject,
                                                   uint32_t storageClass,
                                                   const std::map<std::string, uint32_t>& resources,
                                                   const Building* excluded, bool needsFreePlace) const;
    std::shared_ptr<Building> findStorageWithResource(const D3DXVECTOR2& point, float squaredRadius,
                                                      const std::string& resource, const LiveObject* liveObject,
                                                      bool needsFreePlace) const;
    std::shared_ptr<Building> findRelaxationBuilding(const LiveObject* liveObject, const D3DXVECTOR2& point,
                                                     float squaredRadius) const;
    // For the relocation and the profession changes.
    BuildingVector getBuildingsByType(int32_t type, bool paused, uint32_t state) const;
    BuildingVector getProfessionWorkplaces(const std::string& profession, bool needsFreePlace) const;
    // The script operations: plain radii, squared here.
    Building* findFood(LiveObject* liveObject, float radius) const;
    Building* getNearestBuilding(LiveObject* liveObject, const D3DXVECTOR2& point) const;
    Building* getNearestWorkingBuilding(LiveObject* liveObject, const D3DXVECTOR2& point) const;
    Building* getNearestTargetBuilding(LiveObject* liveObject, const D3DXVECTOR2& point) const;
    // The storage class of the resource decides; nothing to deposit (amount 0) gives null.
    Building* getNearestBarnToDeposit(LiveObject* liveObject, const D3DXVECTOR2& point, const std::string& resource,
                                      uint32_t amount, Building* excluded, bool needsFreePlace) const;
    Building* getNearestBarnWithRes(LiveObject* liveObject, const D3DXVECTOR2& point, float radius,
                                    const std::string& resource, bool needsFreePlace) const;
    Building* getRelaxationBuilding(LiveObject* liveObject, const D3DXVECTOR2& point, float radius) const;
    // The list queries, nearest first.
    std::vector<Building*> findBuildingsWithWorkState(uint32_t mask, const D3DXVECTOR2& point, float radius) const;
    std::vector<Building*> findBuildingsWithType(int32_t type, const D3DXVECTOR2& point, float radius) const;
    std::vector<Building*> findWorkBuildings(const D3DXVECTOR2& point, float radius) const;
    std::vector<Building*> findBuildingsWithProfession(const std::string& profession, const D3DXVECTOR2& point,
                                                       float radius) const;
    // The same as script tables of buildings.
    int luaFindBuildingsWithWorkState(uint32_t mask, const D3DXVECTOR2& point, float radius, lua_State* L) const;
    int luaFindBuildingsWithType(int32_t type, const D3DXVECTOR2& point, float radius, lua_State* L) const;
    int luaFindWorkBuildings(const D3DXVECTOR2& point, float radius, lua_State* L) const;
    int luaFindBuildingsWithProfession(const std::string& profession, const D3DXVECTOR2& point, float radius,
                                       lua_State* L) const;
    // Appends the owners of the agents within radius of (position.x, position.z), leaving out
    // the excluded object; nothing without a path-agent manager.
    void findAgentsInRadius(const D3DXVECTOR3& position, float radius, std::vector<LiveObject*>& result,
                            const LiveObject* excluded) const;
    // The map's lights, sorted by id, under lightsMutex.
    ObjectList<PointLight> lights;
    mutable std::mutex lightsMutex;
    // Under lightsMutex: inserts by id, takes out by id, finds by id.
    void addLight(const std::shared_ptr<PointLight>& light);
    bool removeLight(uint32_t lightId);
    std::shared_ptr<PointLight> findLight(uint32_t lightId) const;

    // --- placement ---
    // 0 when every cell of the rectangle suits the rule; 2 without landscape; 3 off the
    // land's inner cells, refused by the rule or touching a neighbour diagonally on the
    // border; 4 too steep; other codes of the rule as they come.
    uint32_t scanBuildingPlace(const BuildPlaceChecker::CellRect& rect, const HeighTransform* transform,
                               const BuildPlaceChecker::BuildingPlace& rule) const;
    // The placement of a configured building centred on a cell, turned by quarter turns.
    uint32_t canBuild(const std::string& name, int32_t x, int32_t y, uint32_t rotation) const;

private:
    Lightning lightning_;
    // Before the object lists: it outlives the brushes of the objects they hold.
    SceneBlocks resourceBlocks_;
    std::vector<std::unique_ptr<AbilityScript>> abilities_;
    std::vector<IconsObject*> iconsObjects_;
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
    int releases_ = 0;
    uint16_t landSize_ = 0;
    std::vector<float> heights_;
};

// --- queries ---
// Nearest first by squared distance to the point (not stable).
void sortByDistance(const D3DXVECTOR2& point, GameMap::BuildingVector& candidates);
// The storage holds a food-valued resource that the player has not blocked and that is not
// wholly reserved for picking.
bool storageHasAvailableFood(const std::shared_ptr<Building>& storage);

// Lookups in a list of lights sorted by id (unsigned). removeLightById: false when every id
// is below lightId; true otherwise, erasing only an exact match.
template <class List> bool removeLightById(uint32_t lightId, List& lights) {
    auto it = std::lower_bound(lights.begin(), lights.end(), lightId,
                               [](const auto& light, uint32_t id) { return light->getId() < id; });
    if (it == lights.end())
        return false;
    if ((*it)->getId() == lightId)
        lights.erase(it);
    return true;
}
template <class List> auto findLightById(uint32_t lightId, const List& lights) -> typename List::value_type {
    auto it = std::lower_bound(lights.begin(), lights.end(), lightId,
                               [](const auto& light, uint32_t id) { return light->getId() < id; });
    if (it == lights.end() || (*it)->getId() != lightId)
        return typename List::value_type();
    return *it;
}

// --- placement ---
// Turns a row-by-row cell mask by a quarter turn `turns` times into target; width and height
// follow. One turn takes source (c, r) to target (r, width - 1 - c).
void rotateCellMask(const std::vector<int32_t>& source, std::vector<int32_t>& target, uint32_t& width,
                    uint32_t& height, uint32_t turns);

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
