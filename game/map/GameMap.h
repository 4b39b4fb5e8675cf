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
#include <engine/scene/BrushHandle.h>
#include <engine/scene/SceneBlocks.h>

#include <array>
#include <bitset>
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

class AbilityScript;
class Animal;
class Building;
class GameResourceSource;
class Human;
class IconsObject;
class LiveObject;
class AsyncJob;
class WindowGame;
struct GameEvent;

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

    // The living objects whose agents lie within radius of (point.x, point.z).
    void findAgentsInRadius(float radius, const D3DXVECTOR3& point, std::vector<LiveObject*>& result,
                            const LiveObject* asker) const;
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

    // --- climate, grass, fish, level info and the map's script calls ---
    // The map script's "calculateTemperature" / "calculateRainFall" for a game time in
    // seconds; 0 when the script leaves no number. Any thread (takes the script lock).
    float calculateTemperature(float seconds);
    float calculateRainFall(float seconds);
    // The ground under a point by its path-grid cell type: 64 asks the script for the
    // pavement height (plus 0.05); 16 would ask the building standing there (it comes with
    // the building place grid) and falls through; any other type: the terrain.
    float getPavementOrTerrainHeight(uint8_t cellType, float x, float y);
    // The stored height of a cell (no interpolation); -10 outside the height map.
    float getCellHeight(int x, int y) const;
    // Stand-in for the landscape's ground layers: a layer index per cell (row by row, land
    // size squared; missing cells are layer 0) and, per layer, whether grass grows on it.
    void setGroundLayers(std::vector<uint8_t> cellLayers, std::vector<bool> grassLayers);
    bool groundLetsGrassGrow(uint32_t x, uint32_t y) const;
    // The path-grid cell type of a cell; 1 where there is no path grid. (Stand-in: the
    // path-agent manager's cell-type test at the cell's centre.)
    int pathCellType(uint32_t x, uint32_t y) const;

    // The user maps: named byte grids of land size squared, zero-filled when made, dropped by
    // the release. Stand-in for the map world API (saving and loading them comes with it).
    // getUserMap answers null for a name without a grid; createUserMap stops the program
    // beyond 10 grids. Both under the user-map lock.
    std::vector<uint8_t>* getUserMap(const std::string& name);
    std::vector<uint8_t>* createUserMap(const std::string& name);

    // The grass-height grid "grassHeight" (0 no grass, 255 full), made on first use. No lock:
    // the frame's grass job, building placement and the level creation take turns.
    std::vector<uint8_t>& getGrassHeightMap();
    // Fills the whole grid for a new level: 255 on grassy ground outside paths, else 0.
    void initGrassHeight();
    // One regrowth pass of (N^2 >> 16) * steps cells from the cursor: +5 up to 250.
    void growGrass(uint32_t steps);
    // Clears a cell rectangle (corners included), clamped to the land.
    void clearGrassHeight(int x0, int y0, int x1, int y1);
    uint32_t getGrassUpdateCursor() const { return grassUpdateCursor_; }

    // Takes the fish of the cell at (x, y) in cells: true once, until a restock sets it again.
    bool fishing(const D3DXVECTOR2& position);
    // The first fish of a new map: a fish on every cell at or below the water level.
    void calcFishBits();
    // The body of the frame job "jobFishes": the sea fish's animation, then the restocking.
    void jobFishes(uint32_t spawnMilliseconds, uint32_t animationMilliseconds);
    bool hasFish(uint32_t x, uint32_t y) const;
    // The restock budget, process-wide and never reset.
    static uint32_t getFishRestockBudget();
    // Stand-in for the sea-fish instances: the milliseconds they were advanced.
    uint64_t seaFishAnimationMs = 0;

    // The level summary (lines 107 to 115 of "GameMap"), written only at log threshold 0.
    void printLevelInfo() const;

    // The event kinds forwarded to the script function "onEvent".
    static constexpr size_t luaEventListenerCount = 64;
    // Sets or clears a kind's bit; kinds outside the set are ignored.
    void setLuaListeners(int kind, bool on);
    bool isLuaListener(int kind) const;
    // The event queue's listener: "onEvent" for listened kinds, then the store statistics.
    void forwardEventToLua(const GameEvent& event);

    // The map script's "initFirstPersonWindow" (guarded "GameMap.initFirstPersonWindow").
    void initFirstPersonWindow(LiveObject* liveObject, WindowGame* window);
    // The map script's "cameraAnimationTransform" (guarded "GameMap.cameraAnimationTransform").
    void cameraAnimationTransform(const D3DXVECTOR3& position, uint32_t count);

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

    // --- climate, grass and fish ---
    std::vector<uint8_t> groundLayers_;
    std::vector<bool> grassLayers_;
    std::mutex uint8MapsMutex_;
    std::map<std::string, std::vector<uint8_t>> uint8Maps_;
    uint32_t grassUpdateCursor_ = 0;
    // One bit per land cell, row by row, in 64-bit words.
    mutable std::mutex fishMutex_;
    std::vector<uint64_t> fishGrid_;
    std::bitset<luaEventListenerCount> luaEventListeners_;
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
