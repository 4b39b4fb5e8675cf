// Every structure the player places: houses, workshops, barns, fields, pastures, stables,
// harbours, roads, bridges, pavements and decorations. A building is a game object with a
// storage and timed buffs, driven by its state (placed, terramorphing, construction, built,
// demolition, ruin), its atomic flag word and the optional callbacks of its script class.
//
// Threads: created on the thread that places or loads it, under that thread's script lock.
// The map's "buildings" job runs doGameUpdate and doUpdate on a worker, one job per building
// at a time; citizens' tasks call the occupant, storage and heating operations from other
// workers; the frame draws it on the main thread. Locks: one mutex per shared container
// (workersMutex, visitorsMutex, animalsMutex, insideMutex, waitingMutex, pivotsMutex,
// lightsMutex, collisionsMutex, workModesMutex); buildMutex serialises construction work,
// repair and heating fuel and is taken before the script lock; the only nesting is
// visitorsMutex inside workersMutex. The flag word changes only by atomic read-modify-write.
#pragma once

#include "game/actions/BuildingArea.h"
#include "game/buildings/BuildingLight.h"
#include "game/buildings/PlantCell.h"
#include "game/buildings/Pivot.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/buildings/TransportWay.h"
#include "game/terrain/InstancesGenerator.h"
#include "game/world/BuffList.h"
#include "game/world/GameObject.h"
#include "game/world/StatusIcons.h"

#include <Navigation/PathfinderInfoBase.h>
#include <engine/scene/BrushHandle.h>

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace QNL {

struct AnimalConfig;
struct BuildingConfig;
struct PlantConfig;
class BuildingGround;
class Emitter;
class IconsObject;
class ISound;
class ResourceGroup;
struct ResourcesConfig;
class Texture;

// boost's string hash: from 0, for each character (a signed byte widened to 32 bits)
// seed ^= c + 0x9E3779B9 + (seed << 6) + (seed >> 2).
constexpr uint32_t hashStorageClassName(std::string_view name) {
    uint32_t seed = 0;
    for (char c : name)
        seed ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))) + 0x9E3779B9u +
                (seed << 6) + (seed >> 2);
    return seed;
}

// The storage classes that tools, windows, scripts and tasks compare against.
inline constexpr uint32_t storageClassWater = hashStorageClassName("WATER");
inline constexpr uint32_t storageClassDefault = hashStorageClassName("DEFAULT");
inline constexpr uint32_t storageClassMarket = hashStorageClassName("MARKET");
inline constexpr uint32_t storageClassResource = hashStorageClassName("RESOURCE");

// One key of a colour gradient: the colour at a position from 0 to 1.
struct EmitterParam {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    float pos = 0.0f;
};

// The bits of Building::flags.
enum BuildingFlag : uint32_t {
    BURNING = 0x1,
    REMOVED = 0x2,
    WORKED = 0x4,
    BURNT = 0x8,
    DEMOLISH_ORDERED = 0x10,
    UPGRADING = 0x20,
    RUINED = 0x40,
    COMPLETE = 0x80,
    REVERTING = 0x800,
    HARBOR = 0x1000,
    EXPEDITION = 0x2000,
    UPGRADE_PENDING = 0x4000,
};

// The optional script callbacks, by their index in the name table.
enum BuildingFunc : int32_t {
    BF_INIT = 0,
    BF_ON_LOADED = 1,
    BF_ON_STATE_CHANGE = 2,
    BF_ON_BUILD_PROGRESS = 3,
    BF_GENERATE_RESOURCE_BUILD_AREA = 4,
    BF_ON_EVENT = 5,
    BF_UPDATE = 6,
    BF_UPDATE_WORK = 7,
    BF_UPDATE_WORKER = 8,
    BF_UPDATE_PLAYER = 9,
    BF_ON_RESOURCE_CHANGE = 10,
    BF_UPDATE_BUILD = 11,
    BF_ON_PREFAB_CHANGE = 12,
    BF_ON_TIMEOUT = 13,
    BF_ON_ANIMATION = 14,
    BF_RESOURCES_CALCULATION = 15,
    BF_ON_PIVOTS_GENERATION = 16,
    BF_ON_HEIGHT_CALCULATION = 17,
    BF_UPDATE_EMITTER = 18,
    BF_GENERATE_RESOURCE_AREA = 19,
    BF_UPDATE_ICONS = 20,
    BF_ON_DESTROY = 21,
};

// What notifyListeners tells the script.
enum BuildingChangeID : int32_t {
    ON_INVENTORY_CHANGE = 0,
    ON_VISITORS_CHANGE = 1,
    ON_WORKERS_CHANGE = 2,
    ON_MAX_WORKERS_CHANGE = 3,
    ON_ANIMALS_CHANGE = 4,
    ON_DESTROY = 5,
};

// The state numbers.
enum BuildingState : unsigned int {
    BUILDING_PLACED = 1,
    BUILDING_TERRAMORPHING = 2,
    BUILDING_CONSTRUCTION = 3,
    BUILDING_BUILT = 4,
    BUILDING_DEMOLITION = 6,
    BUILDING_RUIN = 10,
};

// Extra collision lines taken from a prefab placed by a script.
struct AdditionCollision {
    int32_t brushKey = 0;
    std::wstring prefab;
};

// A collision triangle in the building's own frame.
struct CollisionTriangle {
    D3DXVECTOR3 a, b, c;
};

class Animal;
class Human;
class LiveObject;

using WeakLiveObject = std::weak_ptr<LiveObject>;
using WeakLiveObjectSet = std::set<WeakLiveObject, std::owner_less<WeakLiveObject>>;

class Building : public GameObject, public BuffList, public std::enable_shared_from_this<Building> {
public:
    // config may be null (a terraforming area); uid 0 takes a new one; width and length are the
    // placement's size in cells, angle in radians.
    explicit Building(const BuildingConfig* config = nullptr, const D3DXVECTOR2& position = D3DXVECTOR2(0.0f, 0.0f),
                      ObjectUID uid = 0, int32_t width = 1, int32_t length = 1, float angle = 0.0f);
    ~Building() override;
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

    // Living buildings, for the object counters.
    static std::atomic<uint64_t> buildingCounter;

    // The 22 callback names, checked on every call.
    static std::vector<std::string> getLuafuncNames();
    // The hash of a storage-class name ("" hashes to 0).
    static uint32_t storageClassHash(const std::string& name) { return hashStorageClassName(name); }
    // A float through a text stream in its default format.
    static std::string floatToString(float value);

    // Footprint, centre, resource maps of cell buildings; the first callbacks.
    virtual void initBuilding();

    // --- configuration, state and flags ---
    const BuildingConfig* getConfig() const { return config; }
    const BuildingConfig* getUpgradeConfig() const { return upgradeConfig; }
    const BuildingConfig* getDescription() const { return config; }
    const BuildingConfig* getUpgradeDescription() const { return upgradeConfig; }
    // The kind; 16 (Terra) without configuration.
    int32_t getType() const;
    std::string getName() const;
    std::string getProfession() const;
    // Stores the state and tells the map the old and the new one.
    void setState(unsigned int newState);
    bool isBuildNow() const;
    // Built and not burning.
    bool isWorking() const;
    bool isBuilt() const { return isWorking(); }
    bool isPaused() const { return paused; }
    // Ors the mask in when the word shares no bit with it; the word as read before.
    uint32_t setFlag(uint32_t mask);
    // Flips the mask's bits when the word shares a bit with it (clears a set single bit).
    void resetFlag(uint32_t mask);
    bool hasFlag(uint32_t mask) const { return (flags.load() & mask) != 0; }
    uint32_t getFlags() const { return flags.load(); }
    // The scripts' names for the three.
    uint32_t setWorkStatus(uint32_t mask) { return setFlag(mask); }
    void resetWorkStatus(uint32_t mask) { resetFlag(mask); }
    bool getWorkStatus(uint32_t mask) const { return hasFlag(mask); }

    // --- values of the configuration ---
    uint32_t getStorageClass() const;
    bool isTargetForEnemies() const;
    bool isFlammable() const;
    int32_t getConceivingBabyChance() const;
    uint32_t getCapacityDefault() const;
    float getWorkTimeScale() const;
    float getActionRadius() const;
    bool haveDoor() const;
    bool useRealTimeAnimation() const;
    bool isSizable() const;
    int32_t getHappiness() const;
    float getAngle() const { return angle; }

    // --- maxima ---
    virtual uint32_t getWidthDefault() const { return static_cast<uint32_t>(widthCells); }
    virtual uint32_t getLengthDefault() const { return static_cast<uint32_t>(lengthCells); }
    virtual uint32_t getUpgradeTimeMax() const;
    virtual uint32_t getBuildTimeMax() const;
    virtual uint32_t getDurabilityMax() const;
    virtual D3DXVECTOR2 getBuildingCenter() const { return center; }
    uint32_t getUpgradeLevelCount() const;
    uint32_t getUpgradeLevelTime() const;
    uint32_t getDurability() const { return durability; }
    uint32_t getBuildTime() const { return buildWork; }
    void setBuildTime(uint32_t value);
    float getIntegrity() const;
    uint32_t getBuildPercent() const;

    // --- cells of apiaries, pastures and plantings ---
    float getCellSize() const;
    uint32_t getCellsPerBuilder() const;
    uint32_t getCellsPerWorker() const;
    uint32_t getCellCount() const;
    uint32_t getWidthCells() const;
    uint32_t getLengthCells() const;
    bool horizontalBeds() const;
    virtual int hasTurnedBeds() const;

    // --- work modes, limits, notifications ---
    void setWorkMode(const std::string& name, const std::string& value);
    std::string getWorkMode(const std::string& name) const;
    uint32_t getResourceLimit(const std::string& name) const;
    void setResourceLimit(const std::string& name, uint32_t value);
    void clearResourcesLimits();
    void setEventNotifications(bool on) { eventNotifications = on; }
    // Calls the script method "notifyListeners" with the change's name while notifications are on.
    void notifyListeners(int32_t change);
    void setUpdateEmitterFlag(bool on = false) { updateEmitterFlag = on; }
    void addCraftRecipes(const std::string& name) { craftRecipes.push_back(name); }
    const std::vector<std::string>& getCraftRecipes() const { return craftRecipes; }
    // The building's own random numbers.
    void randReset(uint32_t seed) { random.seed(seed); }
    uint32_t rand() { return static_cast<uint32_t>(random()); }

    // --- callbacks the program calls by name ---
    void generateResourceBuildArea();
    void doEvent(const std::string& name, int32_t p1, int32_t p2);
    void callOnTimeout(uint32_t ms);
    void callAnimationFunc();
    // In state 3 what is still needed; in state 4 the script's calculation.
    std::map<std::string, uint32_t> needResources();
    void playSelectSound();
    // getMaxWorkerCount = getGlobalMaxWorkerCount, then the listeners.
    void resetMaxWorkerCount();
    uint32_t getMaxWorkerCount() const { return maxWorkerCount; }

    // --- position ---
    // The world position; its height comes from "onHeightCalculation".
    D3DXVECTOR3 getPos3D();
    void onTransform() override;
    // The terrain height a vertex will have once the foundation is done.
    float getTerrainHeight0(int32_t x, int32_t y) const;
    // The height change still needed under water and above water.
    void getTerrainDelta(float& underWater, float& aboveWater) const;
    bool haveTerramorhingWork() const { return !terramorphingCells.empty(); }
    bool isTerramorhingBuilding() const { return haveTerramorhingWork() && config != nullptr; }
    bool isTerramorhingZone() const { return haveTerramorhingWork() && config == nullptr; }

    // --- storage: the base's operations, then the statistics and the listeners ---
    void setResourceCount(const std::string& name, unsigned count) override;
    bool deposit(const ResourceList& list) override;
    bool depositReserved(const ResourceList& list) override;
    bool retrieve(const ResourceList& list) override;
    void clearStorage() override;

    // (x - px)^2 + (y - py)^2 over the ground position.
    float squaredDistanceTo(float px, float py) const {
        const D3DXVECTOR2 p = getPos();
        return (p.x - px) * (p.x - px) + (p.y - py) * (p.y - py);
    }
    // The script methods "showWindow" (the player selected the building) and "isConsume"
    // (the building uses the resource up); nothing, and false, for a class without them.
    void showWindow(bool changed);
    bool isConsume(const std::string& name);
    // GameObject's per-slice update and the buffs' timer are both "update".
    using GameObject::update;
    using BuffList::update;

    // Lower is better: how well this house suits the citizen.
    float getRelocationCost(const Human* citizen, float weight) const;

    // The happiness of the house from the map's house job.
    int32_t mapHappiness = 0;

    // ======================================================================================
    // Each area below is declared by the file that implements it.

    // --- save and load ---
    void save(pugi::xml_node& node) const override;
    // Reads the element written by save; version selects the older layouts. Called by the
    // map's building creation after initBuilding. A damaged value is logged and takes its
    // default.
    virtual void load(const pugi::xml_node& node, uint32_t version);
    // The bases' readers (position and id, the buffs) stay reachable beside it.
    using GameObject::load;
    using BuffList::load;
    // The objects inside ("Ins"); the map calls it once every object of the level exists.
    void loadInsideUIDs(const pugi::xml_node& node);
    // The script's "onLoaded", once the whole map is loaded.
    void onLoaded();
    // --- end save and load ---

    // --- construction work and completion ---
    virtual int32_t build(int32_t work);
    void updateWorldGeometry();
    bool instantlyBuild();
    // The script's "build": hands the work to the map for its next update; true.
    bool addBuildWork(float work);
    // --- end construction work and completion ---

    // --- upgrade, demolition, damage and repair ---
    virtual void StartUpgrade();
    bool startDestroy();
    void applyDamage(uint32_t amount);
    void damage(float amount, bool fire);
    void repair(float amount);
    bool isDamaged() const;
    void setPause(bool on);
    // --- end upgrade, demolition, damage and repair ---

    // --- terramorphing ---
    void setTerramorphing(const std::vector<TerramorphingCell>& cells);
    void updateTerramorphingWeights();
    // --- end terramorphing ---

    // --- model, prefab and pivots ---
    virtual void updateModel();
    void refreshPrefab();
    void updatePivots();
    virtual std::wstring getStatePrefabName() const;
    D3DXMATRIX getWorldMatrix() const;
    void removeBrushesAndLights();
    // --- end model, prefab and pivots ---

    // --- drawing ---
    virtual void preRender(uint64_t gameMs, uint64_t realMs);
    // --- end drawing ---

    // --- ground ---
    virtual BuildingGround* getGround();
    void clearGrass();
    void createGround();
    // --- end ground ---

    // --- worker limits, builder preparation and citizen callbacks ---
    virtual uint32_t getGlobalMaxWorkerCount() const;
    BuildingArea getCleaningArea() const;
    int32_t callUpdateBuild(Human* citizen, bool builder);
    // --- end worker limits ---

    // --- per-tick update ---
    void doGameUpdate(uint64_t gameMs) override;
    void doUpdate(uint64_t ms) override;
    void consumeHeatingFuel();
    void addWaitingStorage(ObjectUID uid);
    std::vector<ObjectUID> getWaitingStorages() const;
    // --- end per-tick update ---

    // --- fire, smoke and emitters ---
    virtual void startFire();
    void updateEmitters();
    void stopFireSound();
    void deleteEmitter();
    // Loads the shared smoke and fire gradients the first time a building needs them.
    void ensureEmiterLoaded();
    bool hasEmitter() const { return emitterLoaded; }
    bool emitterLoaded = false;
    // --- end fire ---

    // --- occupants ---
    void addWorker(LiveObject* human);
    void removeWorker(LiveObject* human);
    LiveObject* getWorker(size_t index) const;
    uint32_t getWorkerCount() const;
    uint32_t getLivingCount() const;
    bool addVisitor(LiveObject* human);
    void removeVisitor(LiveObject* human);
    uint32_t getVisitorCount() const;
    virtual void addAnimal(LiveObject* animal);
    virtual void removeAnimal(LiveObject* animal);
    uint32_t getAnimalCount() const;
    virtual uint32_t getMaxAnimalCount() const;
    void enter(LiveObject* object);
    void exit(LiveObject* object);
    // The configuration's visitorsMax while working; 0 otherwise.
    uint32_t getMaxVisitors() const;
    bool hasFreeVisitorPlace() const { return getVisitorCount() < getMaxVisitors(); }
    // Asks the map for a young animal of the kind (the building's own kind when set) and
    // binds it here.
    void createAnimal(const std::string& kindName);
    // --- end occupants ---

    // --- status icons ---
    const IconsConfig& getStatusIcons() const;
    IconsObject* getIcons();
    IconsObject* findIcons() const { return icons; }
    void releaseIcons();
    void showIcon(uint32_t index);
    void hideIcon(uint32_t index);
    bool isIconVisible(uint32_t index);
    void setIconTooltip(uint32_t index, const std::string& text);
    virtual float getIconHeight() const;
    // --- end status icons ---

    // --- stable transport ways ---
    uint32_t getTransportWayCount() const { return static_cast<uint32_t>(transportWays.size()); }
    void validateTransportWays();
    // --- end stable transport ways ---

    // --- field growth and work cycle ---
    // --- end field growth ---

    // --- resources, pivots and script queries ---
    // What is still to be delivered for the construction, the upgrade or the revert now under
    // way; the maps belong to the building or its configuration.
    virtual const std::map<std::string, uint32_t>& getResourcesToBuilding() const;
    virtual const std::map<std::string, uint32_t>& getResourcesToUpgrade() const;
    // At least 3.0.
    virtual float getBuildingHeight() const;
    // The count in the production statistics of this period; only a built building that is
    // not a road, never "water".
    void refreshResStatistic(const std::string& name, uint32_t count);
    void refreshAllResStatistic();
    // The stored count plus the pick reservation (zero or negative), not below 0; 0 when
    // nothing is stored.
    uint32_t getAvailableCount(const std::string& name) const;
    // Every ingredient of the recipe is available; false without a recipe.
    bool enoughResourcesToCraft(const ResourcesConfig* recipe) const;
    // The ingredients short of the recipe's amounts (times the workers when the amounts count
    // per worker), counting what is reserved to arrive.
    std::map<std::string, uint32_t> missingResourcesToCraft(const ResourcesConfig* recipe,
                                                            bool perWorker = false) const;
    // Stored resources that are neither the recipe's product nor an ingredient.
    std::map<std::string, uint32_t> unwantedResourcesToCraft(const ResourcesConfig* recipe) const;
    // Sets the construction progress (share capped at 1): complete makes the building built,
    // anything less puts it back into construction with its storage emptied.
    void setIntegrity(float share);
    void setBuildPercent(int32_t percent);
    // Copies of the pivots whose names begin with prefix ("" takes all), in list order.
    void collectPivots(const std::string& prefix, std::vector<Pivot>& out) const;
    // The same pivots as references into the list (the scripts' "Building__getPivots").
    std::vector<Pivot*> getPivotReferences(const std::string& prefix);
    void getPivotsInRadius(const std::string& prefix, float x, float y, float z, float radius,
                           std::vector<Pivot>& out) const;
    // The first pivot of that name; an invalid pivot when there is none.
    Pivot getPivot(const std::string& name) const;
    Pivot addPivot(const std::string& name, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                   bool correction);
    // Removes the first pivot of that name within 0.1 (summed axes) of position.
    bool removePivot(const std::string& name, const D3DXVECTOR3& position);
    // Extra collision shapes by a key of the caller; each change rebuilds the world geometry
    // at the next prefab refresh.
    void addAdditionCollision(int32_t key, const std::string& name);
    void removeAdditionCollision(int32_t key);
    // The season key and year of the end of the running expedition, then " @year@".
    std::string getExpeditionEndText() const;
    // --- end resources, pivots and script queries ---

    // --- door position and reachability ---
    virtual D3DXVECTOR3 getDoorPosition(const D3DXVECTOR2& from) const;
    bool canReach(const LiveObject* object) const;
    void updateDoorPoint();
    // --- end door ---

    // --- passability and collision geometry ---
    float getCollisionHeight(float x, float z) const;
    void getCollisionGeometry(std::vector<CollisionSegment>& segments, std::vector<D3DXVECTOR2>& points) const;
    void checkPassability(const std::set<uint16_t>& islands);
    void addGenerator(const std::string& name, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                      int count);
    InstancesGenerator* getInstancesGenerator() const { return instancesGenerator; }
    // --- end passability ---

    // --- field cells ---
    // One cell per field cell of a planting, with the build and upgrade resources by cells.
    void initPlantCells();
    // --- end field cells ---

    // --- resource piles ---
    // Takes the piles of both groups off the map and deletes the groups.
    void releaseResourceGroups();
    // --- end resource piles ---

    // ======================================================================================
    // The fields, in declaration order.
    InstancesGenerator* instancesGenerator = nullptr;
    std::mt19937 random{5489u};
    mutable std::mutex pivotsMutex;
    std::list<Pivot> sparePivots;
    std::vector<Pivot> pivots;
    BuildingArea area;
    int32_t widthCells = 1;
    int32_t lengthCells = 1;
    std::map<std::string, uint32_t> resourceLimits;
    bool geometryDirty = false;
    std::wstring modelName;
    std::wstring prefabName;
    bool heightDirty = true;
    D3DXVECTOR3 pos3D{0.0f, 0.0f, 0.0f};
    bool matrixDirty = true;
    bool eventNotifications = false;
    bool paused = false;
    float angle = 0.0f;
    BrushHandle sceneHandle;
    uint32_t maxWorkerCount = 0;
    const BuildingConfig* config = nullptr;
    const BuildingConfig* upgradeConfig = nullptr;
    D3DXVECTOR3 doorPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 materialsPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR2 center{0.0f, 0.0f};
    int32_t emitterMode = 0;
    Emitter* emitter = nullptr;
    std::shared_ptr<Texture> smokeTextures[2];
    std::vector<std::string> craftRecipes;
    mutable std::mutex workersMutex;
    WeakLiveObjectSet workers;
    mutable std::mutex visitorsMutex;
    WeakLiveObjectSet visitors;
    mutable std::mutex animalsMutex;
    WeakLiveObjectSet animals;
    mutable std::mutex insideMutex;
    std::set<ObjectUID> insideUIDs;
    mutable std::mutex waitingMutex;
    std::deque<ObjectUID> waitingUIDs;
    BuildingGround* ground = nullptr;
    ISound* fireSound = nullptr;
    uint32_t fireSpreadTimer = 0;
    uint32_t fireTime = 0;
    uint32_t fireCheckTimer = 0;
    uint32_t buildWork = 0;
    uint32_t durability = 0;
    uint32_t extinguishWater = 0;
    std::mutex buildMutex;
    uint32_t heatTransfer = 0;
    uint32_t heatingTimer = 0;
    int32_t animationTime = 0;
    uint16_t timeoutTimer = 0;
    uint16_t iconTimer = 0;
    uint16_t workTimer = 0;
    uint16_t updateTimer = 0;
    std::vector<BrushHandle> brushes;
    mutable std::mutex lightsMutex;
    std::vector<BuildingLight> lights;
    std::vector<AdditionCollision> additionCollisions;
    IconsObject* icons = nullptr;
    mutable std::mutex workModesMutex;
    std::map<std::string, std::string> workModes;
    std::atomic<uint32_t> flags{0};
    ResourceGroup* materialsGroup = nullptr;
    ResourceGroup* outputGroup = nullptr;
    std::vector<TerramorphingCell> terramorphingCells;
    mutable std::mutex collisionsMutex;
    std::vector<CollisionTriangle> collisions;
    bool updateEmitterFlag = true;
    uint16_t noWorkTimer = 0;
    std::vector<TransportWay> transportWays;
    std::map<std::string, uint32_t> cellBuildResources;
    std::map<std::string, uint32_t> cellUpgradeResources;
    const AnimalConfig* animalCfg = nullptr;
    const PlantConfig* plantCfg = nullptr;
    std::string plantType;
    int32_t water = 0;
    uint16_t humidityTimeout = 0;
    std::vector<PlantCell> plantCells;
    uint16_t growTimer = 0;
    int32_t plantWorkStatus = 1;
    std::vector<int32_t> actualCells;
    uint32_t harvestCount = 0;
    uint32_t funcMask = 0;

    // The storage-change handler subscribed by initBuilding (its piles follow the storage).
    void onStorageChanged(ResourceList& resources);

private:
    void setStateDirect(unsigned int state) { setCurrentState(state); }
};

// The gradients of the buildings' smoke and fire, empty until the first emitter.
extern std::vector<EmitterParam> smokeEmitterParams;
extern std::vector<EmitterParam> fireEmitterParams;
// Fills the shared status-icon descriptions once.
void initBuildingStatusIcons();

// The prefab path of a resource's configuration.
std::wstring getResourcePrefabW(const std::string& name);

} // namespace QNL
