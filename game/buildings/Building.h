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
// repair and heating fuel (build and repair call their scripts after releasing it, and so
// does the end of terramorphing); the only nesting is visitorsMutex inside workersMutex. The
// flag word changes only by atomic read-modify-write.
#pragma once

#include "game/actions/BuildingArea.h"
#include "game/buildings/BuildingBrush.h"
#include "game/buildings/BuildingLight.h"
#include "game/buildings/PlantCell.h"
#include "game/buildings/Pivot.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/buildings/TransportWay.h"
#include "game/terrain/InstancesGenerator.h"
#include "game/world/BaseObject.h"
#include "game/world/BuffList.h"
#include "game/world/GameObject.h"
#include "game/world/StatusIcons.h"

#include <Navigation/OBB.h>
#include <Navigation/PathfinderInfoBase.h>
#include <engine/scene/BrushHandle.h>

#include <plat/d3dx.h>

#include <glm/mat4x4.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace irrklang {
class ISound;
}

struct lua_State;

namespace QNL {

struct AnimalConfig;
struct BuildingConfig;
struct PlantConfig;
class BuildingGround;
class Camera;
class Emitter;
class IconsObject;
class QuadTreeOptimized;
class ISound;
class RenderDevice;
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

// A member of one of a building's lists, with the id it had when it joined.
struct LiveObjectMember : WeakLiveObject {
    LiveObjectMember(WeakLiveObject object, ObjectUID id) : WeakLiveObject(std::move(object)), uid(id) {}
    ObjectUID uid;
};

// By the members' ids, so that a list comes in the same order in every run whatever the
// members' addresses; the address only parts members without an id.
struct LiveObjectMemberOrder {
    bool operator()(const LiveObjectMember& a, const LiveObjectMember& b) const {
        if (a.uid != b.uid)
            return a.uid < b.uid;
        return a.owner_before(b);
    }
};

using WeakLiveObjectSet = std::set<LiveObjectMember, LiveObjectMemberOrder>;

// Adds the object under its id unless it is a member already (under whatever id it had).
void insertLiveObjectMember(WeakLiveObjectSet& set, const WeakLiveObject& object, ObjectUID uid);
// Erases the member that is the object; false when it is not one.
bool eraseLiveObjectMember(WeakLiveObjectSet& set, const WeakLiveObject& object);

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
    // The callback-name table as a script array (script getLuafuncNames).
    static int luaGetLuafuncNames(lua_State* L);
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
    virtual int32_t getType() const;
    std::string getName() const;
    virtual std::string getProfession() const;
    // Stores the state and tells the map the old and the new one.
    void setState(unsigned int newState);
    bool isBuildNow() const;
    // Built and not burning.
    virtual bool isWorking() const;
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
    // The model's centre: (center.x, the height of getPos3D, center.y).
    virtual D3DXVECTOR3 getBuildingCenter() const;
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
    // A place that is no number or lies beyond scriptCoordinateLimit of the origin (a script's
    // move) is refused with a log line: the building stays where it stands, so that a footprint
    // made from its place (an upgrade's successor) has integer cell bounds.
    using GameObject::setPos;
    void setPos(const D3DXVECTOR2& position) override;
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
    virtual void showWindow(bool changed);
    virtual bool isConsume(const std::string& name);
    // GameObject's per-slice update and the buffs' timer are both "update".
    using GameObject::update;
    using BuffList::update;

    // Lower is better: how well this house suits the citizen.
    float getRelocationCost(const Human* citizen, float weight) const;
    // The same with the house's living count given (a caller that counted it already).
    float getRelocationCost(const Human* citizen, float weight, uint32_t livingCount) const;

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
    // Once the living objects are loaded: each id inside that none of them has is dropped with
    // a line, since only a living object leaves.
    void dropMissingInsideUIDs();
    // An id inside that the load renumbered follows the living objects that had it and say
    // they are inside this building, or else the one living object that had it; with neither
    // it is dropped with a line.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    // The script's "onLoaded", once the whole map is loaded.
    void onLoaded();
    // --- end save and load ---

    // --- construction work and completion ---
    // Applies the summed work of a map update: positive work builds, zero or negative work
    // takes work away and removes the building at 0. True when this call finished or removed
    // the building, or when the building refuses work of that sign in its state.
    virtual bool build(int32_t work);
    // Hands the footprint's box to the path finder's next update; nothing for a road.
    void updateWorldGeometry();
    // Completes the building at once, without events or log lines; true.
    bool instantlyBuild();
    // The script's "build": hands the work to the map for its next update; true.
    bool addBuildWork(float work);
    // Once exactly the required resources are stored (and no reservation is open): sets
    // COMPLETE, empties the storage and starts the work, the terramorphing, the upgrade's
    // hand-over or the end of a cancelled upgrade.
    void checkBuildResources();
    // The completion's events, log line and the built state's values.
    void onBuildComplete();
    // Paints the configuration's built ground texture under the area (nothing without one).
    void paintBuiltGround();
    // Each empties one occupant set under its mutex (exit tasks for those inside, their
    // references to the building cleared), then tells the listeners.
    void removeAllWorkers();
    void removeAllVisitors();
    void removeAllAnimals();
    // --- end construction work and completion ---

    // --- upgrade, demolition, damage and repair ---
    virtual void StartUpgrade();
    // Starts a demolition, cancels an upgrade or removes an unbuilt site at once; true when a
    // demolition was started or the building was removed.
    bool startDestroy();
    // Damage is summed by the map and applied once per update.
    virtual void applyDamage(uint32_t amount);
    void damage(float amount, bool force);
    void repair(float amount);
    bool isDamaged() const;
    void setPause(bool on);
    // Deposits the resources carried over an upgrade (work mode "upgrade_inv") and clears it.
    void depositUpgradeInventory();
    // The carried-over inventory's text: comma-separated "name|count" items, each count an
    // unsigned number, read into amounts; false for text of another form.
    static bool readUpgradeInventory(const std::string& text, ResourceList& amounts);
    // --- end upgrade, demolition, damage and repair ---

    // --- terramorphing ---
    // Stores state 1 (the map is not told) and opens the worker places; with a list, takes it
    // over with its work shares and stores the volumes as "terr_u_th" and "terr_th". A null
    // list keeps the previous one.
    void setTerramorphing(const std::vector<TerramorphingCell>* cells);
    // The work share of every cell for the total work.
    void updateTerramorphingWeights(float totalWork);
    // Cells and no configuration: a pure terramorphing area.
    bool isTerramorphingOnly() const;
    // Cells and a configuration: a foundation to shape.
    bool needsTerramorphing() const;
    // The height steps of build in state 2, run under buildMutex: turn work into height steps;
    // true when the shape is reached and completeTerramorphing is due.
    bool shapeTerramorphing(int32_t work);
    // The end of a shaped foundation or area; it calls scripts, so build runs it after
    // releasing buildMutex.
    void completeTerramorphing();
    // --- end terramorphing ---

    // --- model, prefab and pivots ---
    virtual void updateModel();
    void refreshPrefab();
    virtual void updatePivots();
    virtual std::wstring getStatePrefabName() const;
    // Rotation about the vertical axis by angle, then the move to getBuildingCenter.
    D3DXMATRIX getWorldMatrix() const;
    // The same transform as a column-major matrix for the scripts.
    glm::mat4 getMatrix() const;
    BuildingArea getFoundationArea() const;
    // Takes the model's brush off the scene; nothing without one.
    void removeModelBrush();
    // Extra brushes of the script, placed by the next pre-render; the key identifies the brush.
    // A prefab that cannot be placed is logged and gives key 0 (no brush).
    uint32_t loadPrefab(const std::string& name);
    uint32_t addBrush(const std::string& name) { return loadPrefab(name); }
    // Unknown keys change nothing.
    void setBrushTransform(uint32_t key, const glm::mat4& local);
    void removeBrush(uint32_t key);
    void cleanupBrushes();
    // Appends the handles of the model's brush and of the extra brushes that are placed.
    virtual void getBrushes(std::vector<BrushHandle>& handles) const;
    // Lights of the map placed relative to the building; the id is the map's light id.
    // Unknown ids change nothing.
    uint32_t addLight(const D3DXVECTOR3& offset, int32_t kind, const D3DXVECTOR3& vector, int32_t value);
    void setLightTransform(uint32_t id, const glm::mat4& local);
    void removeLight(uint32_t id);
    void cleanupLights();
    // Queues the building for a model rebuild by the map's next update.
    void setModelDirty();
    // Seeds the building's random numbers from its lower-left cell.
    void randReset();
    // Uniform in [min, max], both included.
    int32_t rand(int32_t min, int32_t max);
    // The destructor's part: the extra brushes and the lights leave the map.
    void removeBrushesAndLights();
    // --- end model, prefab and pivots ---

    // --- drawing ---
    // Once per frame before drawing: the script's animation (with the time the per-tick
    // updates gathered), then the extra brushes follow the building when they or it moved.
    virtual void preRender();
    // Draws the instances of the building's generator whose pass matches the camera's mask.
    void renderInstanced(RenderDevice* device, const Camera* camera);
    OBB getOBB();
    // --- end drawing ---

    // --- ground ---
    // Render thread: the ground, first dropping a faded-out one and making the built ground
    // when the building is built and has none. The pointer stays valid while groundMutex is
    // held (a worker may delete the ground otherwise).
    virtual BuildingGround* getGround();
    // The landscape's grass height under the area becomes 0.
    void clearGrass();
    // Makes the construction ground (none without a buildMaskTexture).
    void createGround();
    void deleteGround();
    // Writes the ground-texture index into the landscape's layer under the area, but its
    // first row and column; -1 paints nothing.
    void paintGroundTexture(int32_t index);
    // The per-tick fade step of the ground.
    void updateGround(uint32_t ms);
    // The ground starts to fade out (construction finished, demolition started).
    void fadeOutGround();
    // The ground shows at once (a saved building read back).
    void showGroundAtOnce();
    // The terrain under the ground changed: its mesh is made again at the next draw.
    void resetGroundVertices();
    // Guards the lifetime of `ground` between the simulation step and the render thread.
    mutable std::mutex groundMutex;
    // --- end ground ---

    // --- worker limits, builder preparation and citizen callbacks ---
    // The most workers the building may have: builders in the construction states, workers
    // when built; for cell buildings and terraforming areas by their cells, at least 1.
    virtual uint32_t getGlobalMaxWorkerCount() const;
    // Opens count worker places; more than the maximum is ignored. Surplus workers are sent
    // away one by one, first in set order. Main thread (the building's window).
    void setMaxWorkerCount(uint32_t count);
    // The area cleared before construction: the footprint, for a pavement its bounding box
    // widened by 1 cell on every side.
    BuildingArea getCleaningArea() const;
    // Mineable sources on the cleaning area plus piles lying on the footprint.
    uint32_t getObstableCount() const;
    // Gives the citizen the next obstacle of the site to clear: 1 given, 0 what is left is
    // being cleared by others, -1 nothing found.
    int32_t planeBuilderPrepareBuild(Human* citizen);
    // The script's "updateBuild": its integer, 0 when it gave none.
    int32_t callUpdateBuild(Human* citizen, bool builder);
    // The script's "updatePlayer": its boolean, false when it gave none.
    bool callUpdatePlayer(Human* citizen, bool probe);
    // --- end worker limits ---

    // --- per-tick update ---
    // The map's "buildings" job, one worker per building at a time.
    void doGameUpdate(uint64_t gameMs) override;
    void doUpdate(uint64_t ms) override;
    // Citizens' threads, under buildMutex: true when the house is heated after the call; a
    // unit of "coal", else of "firewood", is burnt when the heating has run out.
    bool consumeHeatingFuel();
    // Heating time left (read under buildMutex).
    uint32_t getHeatingTimer();
    // Switches one script callback on or off by index (false above 21) or by name (false
    // for a name that is not a callback).
    bool setFunctionActive(uint32_t index, bool on);
    bool setFunctionActive(const std::string& name, bool on);
    // Buffs changed: the workers' speed and efficiency are recomputed at once.
    void onBuffsChanged() override;
    // A pile handed back for the workers to carry away; queued once.
    void addWaitingStorage(ObjectUID uid);
    std::vector<ObjectUID> getWaitingStorages() const;

private:
    void purgeExpiredOccupants();
    void updateBuiltState(uint64_t step);
    void dispatchWorkers(uint64_t step);
    // Takes a waiting pile for the worker and reserves it; 0 when none is walkable and accepted.
    ObjectUID takeWaitingStorage(Human& worker);
    void releaseBuilders();
    std::vector<std::shared_ptr<LiveObject>> liveWorkers() const;

public:
    // --- end per-tick update ---

    // --- fire, smoke and emitters ---
    // Sets a built, flammable building on fire; nothing otherwise.
    virtual void startFire();
    void enableSmoke(bool on);
    void enableFire(bool on);
    void extinguisFire() { ++extinguishWater; }
    void setExtinguishWater(uint32_t value) { extinguishWater = value; }
    uint32_t getExtinguishWater() const { return extinguishWater; }
    // The script's "updateEmitter", or smoke while heated and flames while burning.
    void updateEmitters();
    // Creates the emitter (and loads the shared gradients) the first time one is needed.
    void ensureEmiterLoaded();
    bool hasEmitter() const { return emitter != nullptr; }
    // The fire steps of the per-tick update. checkSpontaneousFire: the chance test every
    // fireCheckTime ms (with a config and disasters on). updateFire: spreading, then
    // going out or burning damage (built and burning only). updateFireSound: the looping
    // sound follows BURNING.
    void checkSpontaneousFire(uint64_t step);
    void updateFire(uint64_t step);
    void updateFireSound();
    void stopFireSound();
    void deleteEmitter();
    // --- end fire ---

    // --- occupants ---
    // Workers (a house's residents), visitors, animals: each set under its own mutex; the
    // notifications go out after the mutex is released. The last worker leaving empties the
    // visitors under workersMutex (visitorsMutex inside it, the only nesting).
    void addWorker(LiveObject* human);
    void removeWorker(LiveObject* human);
    // The index-th live member in set order; null past the end or when that member died.
    std::shared_ptr<LiveObject> getWorker(size_t index) const;
    virtual uint32_t getWorkerCount() const;
    // Live residents, an expected child counting as one more.
    uint32_t getLivingCount() const;
    // Only while built, not burning and below visitorsMax.
    bool addVisitor(LiveObject* human);
    void removeVisitor(LiveObject* human);
    std::shared_ptr<LiveObject> getVisitor(size_t index) const;
    virtual uint32_t getVisitorCount() const;
    // Every live visitor forgets its visited building; the set is emptied.
    void clearVisitors();
    virtual void addAnimal(LiveObject* animal);
    virtual void removeAnimal(LiveObject* animal);
    std::shared_ptr<LiveObject> getAnimal(size_t index) const;
    uint32_t getAnimalCount() const;
    // The animals that are alive and not dying: a dying one stays in the set until the death
    // pass takes it out.
    uint32_t getLivingAnimalCount() const;
    virtual uint32_t getMaxAnimalCount() const;
    // An unknown (or missing) animal configuration is logged and leaves the building without one.
    void setAnimalCfg(const std::string& name);
    // Asks the map for a young animal of the building's kind at a random passable point; the
    // request's source is the mother (`source`), or else the building.
    void createAnimal(const std::string& kindName = std::string(), ObjectUID source = 0);
    // The building may be entered: it has a door and is built, or is being demolished.
    bool needEnter() const;
    bool enter(LiveObject* object);
    void exit(LiveObject* object);
    uint32_t getInsideCount() const;
    // A free pivot whose name starts with prefix; an invalid pivot when there is none.
    Pivot getFreeWorkerPivot(const std::string& prefix, LiveObject* worker);
    // The configuration's visitorsMax while working; 0 otherwise.
    virtual uint32_t getMaxVisitors() const;
    bool hasFreeVisitorPlace() const { return getVisitorCount() < getMaxVisitors(); }

private:
    // Under visitorsMutex: every live visitor forgets its visited building; the set is emptied.
    void dropAllVisitors();

protected:
    // Hooks around an object entering and leaving, empty here.
    virtual void onExitHook(LiveObject*) {}
    virtual void onEnterHook(LiveObject*) {}

public:
    // --- end occupants ---

    // --- status icons ---
    // Made on first use (never for a road); a second thread waits for the first.
    const IconsConfig& getStatusIcons() const;
    IconsObject* getIcons();
    IconsObject* findIcons() const;
    void releaseIcons();
    bool showIcon(uint32_t index);
    void hideIcon(uint32_t index);
    bool isIconVisible(uint32_t index) const;
    // Off never makes the icons object.
    void setVisibleIcon(uint32_t index, bool on);
    void setIconTooltip(uint32_t index, const std::string& text);
    // Hides the labourers' delivery icons of a site (no ingredients, no barn for a surplus).
    void hideSiteIcons();
    // The built-in refresh of the icons, every 500 ms unless the class has "updateIcons".
    void updateBaseIcons();
    // The localized key in the game log (kind 32 is never shown).
    void logUI(const std::string& key, int kind, int colour);
    // The child "ico" with one "i" per shown icon; the load shows them again.
    void saveIcons(pugi::xml_node& node) const;
    void loadIcons(const pugi::xml_node& node);
    virtual float getIconHeight() const;
    // Guards the making and the release of `icons`.
    mutable std::mutex iconsMutex;
    // --- end status icons ---

    // --- stable transport ways ---
    // Appends the way unless the list is full (no log line) or holds the same order (logged);
    // uid 0 takes a fresh id. Runs on the caller's thread: scripts, the tool, the load.
    bool addTransportWay(ObjectUID from, ObjectUID to, const std::string& res, uint32_t type, ObjectUID uid,
                         bool paused = false);
    // Erases the first way with the uid; false when there is none.
    bool removeTransportWay(ObjectUID uid);
    uint32_t getTransportWayCount() const;
    // The way at index, or null past the end. Valid until the list changes.
    TransportWay* getTransportWay(uint32_t index);
    // The first way with the uid, or null.
    TransportWay* getTransportWayByUID(ObjectUID uid);
    // The same ways shared: a holder keeps its way alive, detached, after the list dropped it
    // (the scripts' getters).
    std::shared_ptr<TransportWay> shareTransportWay(uint32_t index);
    std::shared_ptr<TransportWay> shareTransportWayByUID(ObjectUID uid);
    // Drops every way whose end building is gone, one log line each (the map's update).
    void validateTransportWays();
    // Keeps the scripts' and the tool's changes apart from the map's check of the list.
    mutable std::mutex transportWaysMutex;
    // --- end stable transport ways ---

    // --- field growth and work cycle ---
    // Stores the plant type and applies it; returns the name.
    std::string setPlantType(const std::string& name);
    const std::string& getPlantType() const { return plantType; }
    const PlantConfig* getPlantCfg() const { return plantCfg; }
    // Takes the plant named by plantType once every cell is empty.
    void applyPlantType();
    // Rebuilds the cells to work in the current phase, moving the cycle on while a phase has none.
    void refreshWorkCells();
    // The built field's part of the tick: its plant type, its water and, every 10 s, growth.
    void updateField(uint64_t step);
    // The index of the cell under a ground point; -1 outside the cells.
    int32_t getCellByPos(const D3DXVECTOR2& point) const;
    // The field's growth from 0 to 1 over its growing, ripening and ripe cells.
    float getGrowShare() const;
    // Ripening plants, and growing ones that do not ripen, become ripe at once.
    void instantlyHarvest();
    uint32_t getWaterMax() const;
    float getHumidity() const;
    bool isNormalHumidity() const;
    // Too cold for plants: they are wiped or lose harvests and nobody works the field.
    bool isColdForPlants() const;
    int32_t getWater() const { return water; }
    // A negative value stores 0.
    void setWater(int32_t value) { water = value < 0 ? 0 : value; }
    int32_t getPlantWorkStatus() const { return plantWorkStatus; }
    uint32_t getHarvestCount() const { return harvestCount; }
    // The cells to work now, as published by the last refresh.
    uint32_t getActualCellCount() const;
    // -1 past the end.
    int32_t getActualCellIndex(uint32_t i) const;
    std::vector<int32_t> getActualCells() const;
    // Guards actualCells: the tick publishes it while scripts and tasks read it.
    mutable std::mutex actualCellsMutex;

private:
    bool collectPhaseCells(std::vector<int32_t>& work, uint32_t& emptyCells);
    void advanceFieldPhase();
    void publishActualCells(std::vector<int32_t>&& cells);
    void growPlants(bool cold);
    void freezeCell(PlantCell& cell);

public:
    // --- end field growth ---

    // --- resources, pivots and script queries ---
    // What is still to be delivered for the construction, the upgrade or the revert now under
    // way; the maps belong to the building or its configuration.
    virtual const std::map<std::string, uint32_t>& getResourcesToBuilding() const;
    // The same as a script table from resource name to amount (script getRequiredResources).
    int luaGetRequiredResources(lua_State* L) const;
    virtual const std::map<std::string, uint32_t>& getResourcesToUpgrade() const;
    // At least 3.0.
    virtual float getBuildingHeight() const;
    // Bound by the constructor to the first global exit and enter lists of the state machine;
    // a building does nothing there.
    virtual void onStateExit(StateNotification) {}
    void onStateEnter(StateNotification) override {}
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
    // The same pivots shared: a holder keeps its pivot alive, detached, after the list dropped
    // it (the scripts' "Building__getPivots").
    std::vector<std::shared_ptr<Pivot>> sharePivots(const std::string& prefix);
    void getPivotsInRadius(const std::string& prefix, float x, float y, float z, float radius,
                           std::vector<Pivot>& out) const;
    // The first pivot of that name; an invalid pivot when there is none.
    Pivot getPivot(const std::string& name) const;
    // A valid pivot; with correction its position first moves to the nearest navigation point
    // within 0.75 and, when there is none, it is returned without being added.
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
    // Where someone standing at from walks to reach the building: the door, the materials
    // point or a walkable point near the outline, by state. False, out untouched, when there
    // is none. No lock; must not run while the path finder rebuilds.
    virtual bool getDoorPosition(const D3DXVECTOR2& from, D3DXVECTOR3& out) const;
    // The object's path agent stands on the island of the building's walking target.
    virtual bool canReach(const LiveObject* object) const;
    // For this class's canReach of many walkers in a row: when the walking target is the door
    // for every walker, sets leaf to the door's navigation leaf (null without one) and answers
    // true; then canReach(object) is object->canWalkTo(leaf).
    bool doorLeafForAll(const QuadTreeOptimized*& leaf) const;

private:
    // Built (or being demolished with goods left to fetch) with a door: every walker walks to it.
    bool doorDecidesReach() const;

public:
    // The script's getDoorPosition: from the live object's position, or from the building's
    // own without one; the building's ground position when there is no target.
    D3DXVECTOR3 getDoorPositionFor(const LiveObject* liveObject = nullptr) const;
    // Recomputes doorPoint and materialsPoint and snaps them onto the navigation.
    virtual void updateDoorPoint();
    // The row-vector turn about the vertical axis: (x cos a + z sin a, z cos a - x sin a).
    static D3DXVECTOR2 turnAboutVertical(float x, float z, float angle);
    // --- end door ---

    // --- passability and collision geometry ---
    // The height of the walkable surface at the point, never below the terrain.
    float getCollisionHeight(float x, float z) const;
    // Appends the collision segments and walkable points of the building (the path finder's
    // update, through the navigation settings).
    void getCollisionGeometry(std::vector<CollisionSegment>& segments, std::vector<D3DXVECTOR2>& points) const;
    // Shows the no-passage icon when no citizen island touches the building's target points.
    // Must not run while the path finder rebuilds.
    virtual void checkPassability(const std::set<uint16_t>& islands);
    // Collision triangles in the building's own frame (y above the building's height).
    void addCollisionTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
    // Two upward-facing triangles over the quad, its corners given around it or row by row.
    void addCollisionQuad(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& d);
    void clearCollisions();
    void addGenerator(const std::string& name, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                      int count);
    InstancesGenerator* getInstancesGenerator() const { return instancesGenerator; }
    // Hands the waiting resource outputs back to the map's free queue.
    void releaseResourceOuts();
    // cells / perPerson, at least 1 (also for perPerson 0).
    static uint32_t countForCells(uint32_t cells, uint32_t perPerson);
    // --- end passability ---

    // --- field cells ---
    // One cell per field cell of a planting, with the build and upgrade resources by cells.
    void initPlantCells();
    // Null past the end.
    PlantCell* GetPlantCell(uint32_t i);
    uint32_t GetPlantCellCount() const { return static_cast<uint32_t>(plantCells.size()); }
    // What the cells would yield now, and at most.
    uint32_t getCurResourceCount() const;
    uint32_t getMaxResourceCount() const;
    // --- end field cells ---

    // --- resource piles ---
    // Takes the piles of both groups off the map and deletes the groups.
    void releaseResourceGroups();
    // Empties the construction materials' piles and deletes their group (at completion).
    void releaseMaterialsGroup();
    // Replace the stored goods' piles (createResourceArea) or the construction materials'
    // piles (createResourceBuildArea) by a new grid at the offset in the building's frame.
    void createResourceArea(const D3DXVECTOR3& offset, uint32_t columns, uint32_t rows, uint32_t modelsPerPack,
                            uint32_t capacityPerPack, bool onGround, float spacingX, float spacingZ);
    void createResourceBuildArea(const D3DXVECTOR3& offset, uint32_t columns, uint32_t rows,
                                 uint32_t modelsPerPack, uint32_t capacityPerPack, bool onGround,
                                 float spacingX, float spacingZ);
    ResourceGroup* getOutputGroup() const { return outputGroup; }
    ResourceGroup* getMaterialsGroup() const { return materialsGroup; }

private:
    // Deletes the group and makes a new grid of piles at the offset in the building's frame.
    void replacePileGroup(ResourceGroup*& group, const D3DXVECTOR3& offset, uint32_t columns, uint32_t rows,
                          uint32_t modelsPerPack, uint32_t capacityPerPack, bool onGround, float spacingX,
                          float spacingZ);

public:
    // --- end resource piles ---

    // ======================================================================================
    // The fields, in declaration order.
    InstancesGenerator* instancesGenerator = nullptr;
    std::mt19937 random{5489u};
    mutable std::mutex pivotsMutex;
    std::list<Pivot> sparePivots;
    std::vector<std::shared_ptr<Pivot>> pivots;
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
    irrklang::ISound* fireSound = nullptr;
    // Restarted by the neighbour whose fire spreads here, from its own worker.
    std::atomic<uint32_t> fireSpreadTimer{0};
    std::atomic<uint32_t> fireTime{0};
    uint32_t fireCheckTimer = 0;
    uint32_t buildWork = 0;
    uint32_t durability = 0;
    // Buckets thrown by citizens whose tasks run on several threads.
    std::atomic<uint32_t> extinguishWater{0};
    std::mutex buildMutex;
    // Under buildMutex: a call of build is finishing or removing the building, or ending its
    // terramorphing.
    bool workEnding = false;
    // Set by the citizens burning the fuel (under buildMutex) and read by the tick and the
    // citizens without it.
    std::atomic<uint32_t> heatTransfer{0};
    std::atomic<uint32_t> heatingTimer{0};
    int32_t animationTime = 0;
    uint16_t timeoutTimer = 0;
    uint16_t iconTimer = 0;
    uint16_t workTimer = 0;
    uint16_t updateTimer = 0;
    std::vector<BuildingBrush> brushes;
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
    std::vector<std::shared_ptr<TransportWay>> transportWays;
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
