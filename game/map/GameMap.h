// The map and simulation singleton. (The least that the shell, the script host and the
// living objects need: the lightning, the building list, the icon objects to release and the
// map release; the citizen and animal lists with their creation, lookups and deaths, the loot
// descriptions, the agents in a radius, the ground height, the technology values and the
// object jobs of a simulation slice. The map itself comes with the map core.)
#pragma once

#include "game/script/GameLuaObject.h"
#include "game/world/Lightning.h"

#include <plat/d3dx.h>

#include <engine/core/TheSingleton.h>

#include <array>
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

class GameMap : public GameLuaObject, public TheSingleton<GameMap> {
public:
    GameMap();
    ~GameMap() override;
    using TheSingleton<GameMap>::getInstance;

    // The scripts count the settlement's stored resources again ("updateVillageResources").
    void updateVillageResurces();

    Lightning& getLightning() { return lightning_; }

    // The map's buildings in the order they were added (roads are not among them).
    const std::vector<std::shared_ptr<Building>>& getBuildings() const { return buildings_; }
    // Appends a building; null is ignored.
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
    // Files an animal into the domestic or the wild list by its kind, sorted by object id.
    void insertAnimal(const std::shared_ptr<Animal>& animal);
    // Files a citizen into the citizen list, sorted by object id.
    void insertHuman(const std::shared_ptr<Human>& human);
    const std::vector<std::shared_ptr<Animal>>& getDomesticAnimals() const { return domesticAnimals_; }
    const std::vector<std::shared_ptr<Animal>>& getWildAnimals() const { return wildAnimals_; }
    const std::vector<std::shared_ptr<Human>>& getHumans() const { return humans_; }
    // Searched in the domestic list first, then in the wild one.
    Animal* getAnimal(uint32_t id) const;
    Human* getWorker(uint32_t id) const;
    std::shared_ptr<Building> findBuilding(uint32_t id) const;
    Building* getBuilding(uint32_t id) const { return findBuilding(id).get(); }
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

    // --- loot ---
    // Recorded once per object under the loot mutex.
    void addLootDesc(uint32_t objectId, uint32_t collectorId, uint32_t value);
    bool takeLootDesc(uint32_t objectId, LootDesc& out, bool remove);
    void createLoot(const D3DXVECTOR2& position, const std::string& kindName, uint32_t collectorId, uint32_t value,
                    float factor);
    void createLootInBuilding(const std::string& kindName, uint32_t buildingId, float factor);
    const std::vector<LootRecord>& getLoots() const { return loots_; }

    // --- the object jobs of a simulation slice ---
    // Over every citizen and animal list: the update job, then the planning job, then the
    // execution job with the slice's milliseconds; then the deaths.
    void updateObjectsSlice(uint64_t sliceMs, uint64_t frameMs);
    // The deaths: a dead object that is not dying yet gets its dying task; one whose dying
    // task has run leaves its loot, drops its house and leaves its list.
    void removeLiveObjects();
    // The visual update: updateMesh and updateBrushes on every living object.
    void updateLiveObjectsMeshes();

private:
    Lightning lightning_;
    std::vector<std::shared_ptr<Animal>> domesticAnimals_;
    std::vector<std::shared_ptr<Animal>> wildAnimals_;
    std::vector<std::shared_ptr<Human>> humans_;
    std::mutex skeletonChangesMutex_;
    std::vector<std::pair<LiveObject*, std::string>> skeletonChanges_;
    std::array<float, 6> technologies_{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    mutable std::mutex lootMutex_;
    std::vector<LootDesc> lootDescs_;
    std::vector<LootRecord> loots_;
    std::vector<std::shared_ptr<Building>> buildings_;
    std::vector<std::unique_ptr<Ability>> abilities_;
    int releases_ = 0;
    uint16_t landSize_ = 0;
    std::vector<float> heights_;
};

} // namespace QNL
