// A building of the map. Stand-in: its configuration, position, icon height, storage class,
// status icons and the shared smoke and fire colour gradients of its emitter; for the living
// objects its id, rotation, happiness, a plain storage with pick reservations, its animals
// and workers, its work modes and its default size; for the map's step its state, summed
// build work and damage, flag word, upgrade start, model rebuilds and pre-render calls; for
// the resource piles the queue of those it holds.
#pragma once

#include "game/actions/BuildingArea.h"
#include "game/terrain/InstancesGenerator.h"
#include "game/world/BuffList.h"
#include "game/world/StatusIcons.h"

#include <Navigation/PathfinderInfoBase.h>

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace QNL {

struct BuildingConfig;
class IconsObject;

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

class Animal;
class Human;
class LiveObject;

class Building : public std::enable_shared_from_this<Building> {
public:
    explicit Building(const BuildingConfig* config = nullptr);
    virtual ~Building();
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

    // The hash of a storage-class name ("" hashes to 0).
    static uint32_t storageClassHash(const std::string& name) { return hashStorageClassName(name); }

    // The kind's configuration; null for a terraforming area.
    const BuildingConfig* getConfig() const { return config_; }

    // The world position (x, height, z) with the terrain height under the building.
    D3DXVECTOR3 getPos3D() const { return D3DXVECTOR3(x_, terrainHeight_, z_); }
    void setPos3D(float x, float terrainHeight, float z);

    // How far above its position the building's type icon stands.
    virtual float getIconHeight() const { return iconHeight_; }
    void setIconHeight(float height) { iconHeight_ = height; }

    // The configuration's storage class, "DEFAULT" without one.
    uint32_t getStorageClass() const;

    // The building callback names, filled on first use.
    static std::vector<std::string> getLuafuncNames();

    // Loads the smoke and the fire gradients the first time a building needs them.
    void ensureEmiterLoaded();

    // The shared status-icon set; stops the program when it was not filled yet.
    const IconsConfig& getStatusIcons() const;
    // The building's status icons, made on first use.
    IconsObject* getIcons();
    // Null until the icons were first needed.
    IconsObject* findIcons() const { return icons_; }
    // Hands the icons to the map, which deletes them together.
    void releaseIcons();
    // The scripts' view of the status icons.
    void showIcon(uint32_t index);
    void hideIcon(uint32_t index);
    bool isIconVisible(uint32_t index);
    void setIconTooltip(uint32_t index, const std::string& text);
    // The building's id (the owner of its icons), from the world objects' counter.
    uint32_t getUID() const { return uid_; }
    void setUID(uint32_t uid) { uid_ = uid; }

    bool hasEmitter() const { return emitterLoaded_; }

    // The position on the ground plane (x, z).
    D3DXVECTOR2 getPos() const { return D3DXVECTOR2(x_, z_); }
    // The rotation about the vertical axis, in radians.
    float angle = 0.0f;
    // The configuration's happiness, the buffs' and the extra value.
    int32_t getHappiness() const;
    int32_t extraHappiness = 0;

    // The storage: counts and pick reservations (negative) by resource name.
    uint32_t getResourceCount(const std::string& name) const;
    // The count plus the pick reservation, not below 0.
    uint32_t getAvailableCount(const std::string& name) const;
    // All or nothing.
    bool retrieveResource(const std::string& name, uint32_t count);
    bool deposit(const std::map<std::string, int32_t>& resources);
    void setPickReservation(const std::string& name, int32_t amount);
    std::map<std::string, uint32_t> getResources() const;

    virtual void addAnimal(Animal* animal);
    virtual void removeAnimal(Animal* animal);
    size_t getAnimalCount() const;
    virtual uint32_t getMaxAnimalCount() const { return maxAnimals; }
    uint32_t maxAnimals = 0;
    // The building's own animal kind; empty when the mother's kind is kept.
    std::string animalKind;
    // Asks the map for a young of a kind near the building and binds it here.
    void createAnimal(const std::string& kindName);
    size_t workerCount = 0;
    // Stand-in for the building's places: its people (workers, or a house's inhabitants)
    // stop at this count.
    virtual size_t getMaxWorkerCount() const { return maxWorkers; }
    size_t maxWorkers = 0;
    // Stand-in for the building's step in the map's "buildings" batch: game and real
    // milliseconds of a slice.
    virtual void update(uint64_t /*simulationMs*/, uint64_t /*frameMs*/) {}
    // Stand-in for the building's buffs.
    BuffList buffs;
    virtual int getWidthDefault() const { return widthDefault; }
    virtual int getLengthDefault() const { return lengthDefault; }
    int widthDefault = 10;
    int lengthDefault = 10;
    std::string getWorkMode(const std::string& key) const;
    void setWorkMode(const std::string& key, const std::string& value);
    // Takes a living object out of the building.
    virtual void exit(LiveObject* object);
    // The door a walker coming from a point walks to (stand-in: the building's position).
    virtual D3DXVECTOR3 getDoorPosition(const D3DXVECTOR2& from) const;
    // 4 built; 1, 2, 3 and 6 construction states.
    uint32_t state = 4;
    // Flag bit 4: a building in state 6 may be entered.
    bool enterableWhileUpgrading = false;


    // --- inhabitants, workers, reach and passability (stand-ins for the buildings' own) ---
    // The configuration's type, 16 without one; its name and profession, empty without one.
    int32_t getType() const;
    std::string getName() const;
    // The people living here (a house) and working here.
    void addInhabitant(const std::weak_ptr<Human>& human);
    void removeInhabitant(const Human* human);
    void addWorker(const std::weak_ptr<Human>& human);
    void removeWorker(const Human* human);
    // Workers that still exist.
    size_t getWorkersNumber() const;
    // Inhabitants that still exist, a pregnant one counting twice.
    uint32_t getLivingCount() const;
    // The inhabitant (a house) or the worker at an index; null past the end or when gone.
    Human* getWorker(size_t index) const;
    // The length of the list getWorker reads.
    size_t getWorkerSlots() const;
    // Lower is better: occupancy after the move against the level, the road to the
    // citizen's work building and the way to the nearest barn from this house's ways record.
    float getRelocationCost(const Human* citizen, float level) const;
    std::vector<uint16_t> accessIslands;
    // Shows the no-passage mark when no access island is among the citizens' islands; an
    // empty set hides it. (Stand-in for the no-passage icon.)
    void checkPassability(const std::set<uint16_t>& islands);
    bool noPassage = false;
    // The footprint's cell rectangle (inclusive); the cell under the position unless set.
    struct CellArea {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    CellArea getCellArea() const;
    void setCellArea(int x0, int y0, int x1, int y1) { area_ = CellArea{x0, y0, x1, y1}; }
    bool containCell(int x, int y) const;
    // The food and warmth of the stored resources (count plus pick reservation).
    void getFoodAndWarm(uint32_t& food, uint32_t& warm) const;
    // Stand-ins for the door point's and the pivots' rebuild after a navigation change.
    void updateDoorPoint() { ++doorPointUpdates; }
    void updatePivots() { ++pivotUpdates; }
    uint32_t doorPointUpdates = 0;
    uint32_t pivotUpdates = 0;

    // Existing buildings.
    static std::atomic<uint64_t> liveCount;

    // --- the map's deferred services: construction work, damage, upgrades, visuals ---
    // (Stand-ins until the buildings subsystem: work is summed into buildProgress and
    // damage into damageTaken; the model rebuild and the pre-render only count.)
    // States 1, 2, 3 and 6: under construction, upgrade, demolition or terramorphing.
    bool isBuildNow() const { return state == 1 || state == 2 || state == 3 || state == 6; }
    // The step's summed construction work, under the build mutex (negative work removes).
    virtual void build(int32_t work);
    // The step's summed damage; ignored without configuration, unless built, or for 0.
    virtual void applyDamage(uint32_t damage);
    // Script "damage": hands the damage to the map for the next step.
    void damage(uint32_t amount);
    // Script "build": hands the work to the map for the next step; true.
    bool addWork(float work);
    int64_t buildProgress = 0;
    uint32_t buildCalls = 0;
    uint64_t damageTaken = 0;
    // Bits set and read by many threads.
    std::atomic<uint32_t> flags{0};
    // An upgrade has started: the removal puts its replacement in the building's place.
    static constexpr uint32_t flagUpgrading = 0x20;
    // The replacement of an upgrade is completed at once instead of being built.
    static constexpr uint32_t flagInstantBuild = 0x2000;
    // Starts the upgrade to the building named by the work mode "upgrade_name".
    void StartUpgrade();
    bool upgradeStarted() const { return (flags.load() & flagUpgrading) != 0; }
    // Rebuilds the building's model.
    virtual void updateModel() { ++modelUpdates; }
    std::atomic<uint32_t> modelUpdates{0};
    // The building's per-frame update before drawing.
    virtual void preRender(uint64_t /*first*/, uint64_t /*second*/) { preRenders.fetch_add(1); }
    std::atomic<uint32_t> preRenders{0};

    // --- wear (stand-in for the buildings' durability) ---
    float getDurability() const { return durability; }
    float getDurabilityMax() const { return durabilityMax; }
    float durability = 100.0f;
    float durabilityMax = 100.0f;
    // --- facts the map's queries and placement read (stand-in) ---
    // Work-status bit 0: the building burns.
    static constexpr uint32_t workStatusBurning = 1;
    // True when any bit of the mask is set in the work-status flags.
    bool getWorkStatus(uint32_t mask) const { return (workStatus.load() & mask) != 0; }
    void setWorkStatus(uint32_t mask, bool on);
    std::atomic<uint32_t> workStatus{0};
    // Sets the building on fire. (Stand-in: marks it burning and counts; the fire comes with
    // the buildings.)
    virtual void startFire() {
        setWorkStatus(workStatusBurning, true);
        fireStarts.fetch_add(1);
    }
    std::atomic<uint32_t> fireStarts{0};
    uint32_t getState() const { return state; }
    // --- selection (stand-in: the building's script window comes with the buildings) ---
    // The script method "showWindow": counted, with the last changed flag.
    void showWindow(bool changed);
    // Plays the configured "sound" of a built building (state 4).
    void playSelectSound();
    int showWindowCalls = 0;
    bool lastShowWindowChanged = false;
    // (x - px)^2 + (y - py)^2 over the ground position.
    float squaredDistanceTo(float px, float py) const {
        const float dx = x_ - px, dy = z_ - py;
        return dx * dx + dy * dy;
    }
    // Built (state 4) and not burning.
    virtual bool isWorking() const;
    virtual uint32_t getVisitorCount() const { return visitorCount.load(); }
    std::atomic<uint32_t> visitorCount{0};
    // The configuration's visitorsMax while working; 0 otherwise or without configuration.
    virtual uint32_t getMaxVisitors() const;
    bool hasFreeVisitorPlace() const { return getVisitorCount() < getMaxVisitors(); }
    // The configuration's type; 16 without configuration.
    virtual int32_t getBuildingType() const;
    // The configuration's type flags; none without configuration.
    uint32_t getTypeFlags() const;
    bool isDamageIgnore() const;
    // The configuration's profession; empty without configuration.
    virtual std::string getProfession() const;
    bool isPaused() const { return paused; }
    // Saved as "pause".
    bool paused = false;
    // Whether the living object can walk to the building. Stand-in: never while reachable is
    // false; with access islands set, when the object's agent stands on one of them; else
    // when its path agent can reach the building's position (an object without an agent can).
    virtual bool canReach(const LiveObject* object) const;
    bool reachable = true;
    // The amount reserved for taking out (zero or negative).
    int32_t getPickReservation(const std::string& name) const;
    // Every listed amount is accepted and the total fits the free capacity.
    bool canDeposit(const std::map<std::string, uint32_t>& resources) const;
    uint32_t storageCapacity = 2147483647u;
    // The footprint and the terrain areas the building reshapes (empty for most buildings).
    BuildingArea area;
    std::vector<BuildingArea> terramorphing;

    // --- resource piles ---
    // The UIDs of the resource piles the building holds, oldest first; a UID is kept once.
    // (Stand-in: the queue only; serving it comes with the buildings' outputs.)
    void addWaitingStorage(uint32_t uid);
    std::vector<uint32_t> getWaitingStorages() const;

    // Script "isConsume": whether the building consumes the resource (the heat map counts its
    // removals). (Stand-in: the names in consumedResources; the building's script part answers
    // it once buildings have one.)
    virtual bool isConsume(const std::string& name) const { return consumedResources.count(name) != 0; }
    std::set<std::string> consumedResources;

    // --- collision and decoration (stand-ins for the buildings' own) ---
    // The walkable surface at a point, at least the terrain height. (Stand-in: the terrain.)
    float getCollisionHeight(float x, float z) const;
    // Appends two triangles per footprint cell (area), at the collision height of the cell's
    // corners; nothing without configuration, in state 2 or for a pavement.
    void getCollisionGeometry(std::vector<CollisionSegment>& segments, std::vector<D3DXVECTOR2>& points) const;
    // The turn by angle about the vertical axis, then the move to getPos3D().
    D3DXMATRIX getWorldMatrix() const;
    // Script "addGenerator": decoration instances of the prefab scattered over the triangle
    // (a, b, c) of the building's own space; every call refills the instance list of all its
    // triangles, the last prefab name serving all of them.
    void addGenerator(const std::string& name, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                      int count);
    // Null until the first addGenerator.
    InstancesGenerator* getInstancesGenerator() const { return instancesGenerator_.get(); }
    // The transform callback: a moved building hands its world matrix to its decoration.
    void onTransform();

private:
    // Under mutex_: the production statistics of a built building follow its stored amounts.
    void recordStoredAmount(const std::string& name, uint32_t amount) const;
    mutable std::mutex mutex_;
    std::map<std::string, uint32_t> stored_;
    std::map<std::string, int32_t> pickReservations_;
    std::set<Animal*> animals_;
    std::map<std::string, std::string> workModes_;
    const BuildingConfig* config_;
    float x_ = 0.0f;
    float terrainHeight_ = 0.0f;
    float z_ = 0.0f;
    float iconHeight_ = 0.0f;
    bool emitterLoaded_ = false;
    IconsObject* icons_ = nullptr;
    uint32_t uid_ = 0;
    std::mutex buildMutex_;
    mutable std::mutex peopleMutex_;
    std::vector<std::weak_ptr<Human>> inhabitants_;
    std::vector<std::weak_ptr<Human>> workers_;
    CellArea area_;
    mutable std::mutex waitingMutex_;
    std::vector<uint32_t> waitingUIDs_;
    std::unique_ptr<InstancesGenerator> instancesGenerator_;
};

// The gradients of the buildings' smoke and fire, empty until the first emitter.
extern std::vector<EmitterParam> smokeEmitterParams;
extern std::vector<EmitterParam> fireEmitterParams;

} // namespace QNL
