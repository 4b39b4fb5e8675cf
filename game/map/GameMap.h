// The map and simulation singleton: the UID-sorted lists of the world's objects, the queues
// through which scripts, jobs and the user interface hand changes to the simulation, and
// their locks; the simulation step (gameUpdate, update) with its job batches; the intake and
// outflow of living objects and resources; and the map's own routines and queries
// (expeditions, construction, visual queues, house caches, professions and relocation,
// notices, hazard map, building paths, climate, grass, fish, building searches, placement).
#pragma once

#include "game/buildings/Pivot.h"
#include "game/map/BarnsList.h"
#include "game/map/BarnsNavigation.h"
#include "game/map/BuildingsWaysTask.h"
#include "game/map/Expedition.h"
#include "game/map/FallingObject.h"
#include "game/map/ExtinguishingTask.h"
#include "game/map/FindBuilderTask.h"
#include "game/map/FindProfessionBldTask.h"
#include "game/map/LaborerBuildTask.h"
#include "game/map/MineResourceTask.h"
#include "game/map/RepairTask.h"
#include "game/map/TransportResourceTask.h"
#include "game/map/Hit.h"
#include "game/map/HouseDataCache.h"
#include "game/map/LightObject.h"
#include "game/map/MyAllocators.h"
#include "game/script/GameLuaObject.h"
#include "game/script/MapQueries.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/BuildingPlaceGrid.h"
#include "game/terrain/BuildingWaysGrid.h"
#include "game/world/Earthquake.h"
#include "game/world/Ecosystem.h"
#include "game/world/Lightning.h"
#include "game/world/LiveObject.h"
#include "game/world/OneTimeNotifier.h"
#include "game/world/ResourceSourceList.h"
#include "game/world/Tornado.h"
#include "game/world/VikingRaid.h"

#include <engine/core/Array2D.h>
#include <engine/core/RandomStream.h>
#include <engine/jobs/SpreadSharedMutex.h>

#include <Navigation/PathfindingA.h>

#include <plat/d3dx.h>

#include <engine/core/TheSingleton.h>
#include <engine/scene/BrushHandle.h>
#include <engine/scene/Scene.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <random>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace QNL {

class AbilityScript;
class Camera;
class EmitVolumeAngleCube;
class Emitter;
class RenderDevice;
class PathAgentManager;
class Animal;
class Building;
class GameResourceSource;
class Human;
class IconsObject;
class LiveObject;
class AsyncJob;
struct LiveListJobs;
class BuildingArea;
class Camera;
class RenderDevice;
class RenderQueue;
class SeaFishRender;
class HeightMap;
class Landscape;
struct TerramorphingCell;
class PathfinderInfo;
class GameGrowingResource;
class ResourceGridBase;
class ResourceGridInstanced;
class ResourceOut;
class ResourceStorage;
struct ResourceSourceConfig;
class WindowGame;
struct GameEvent;
class BuildingProfessionFilter;
class HeighTransform;
class LandscapeBlockSource;
class LevelLoadProgress;
struct MapInfo;
struct ResourceSourceGenerationConfig;
class UserMap;
class WindowLoading;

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
    // The object whose step asked (a mother, a building just finished), 0 for the others: the
    // step's jobs ask in any order, the merge takes their requests in this one's order.
    uint32_t sourceUID = 0;
};

// Who killed an object (the attacker) and for which building (the attacker's); recorded once
// per object.
struct LootDesc {
    uint32_t objectId = 0;
    uint32_t collectorId = 0;
    // The attacker's building UID (0 for none).
    uint32_t value = 0;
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
    // visit(const Building&) for each building, under the list lock that the step takes around
    // its insertions and erases: for a walk beside the step. visit calls out to nothing and
    // takes no other lock of the map.
    template <class Visit> void forEachBuildingLocked(Visit&& visit) const {
        std::lock_guard<std::mutex> lock(buildingsListMutex_);
        for (const std::shared_ptr<Building>& building : buildings_)
            visit(*building);
    }
    // The buildings, in list order, whose work status shares a bit with the mask.
    ObjectList<Building> getBuildingsWithStatus(uint32_t mask) const;
    // The roads sorted by UID.
    const ObjectList<Building>& getRoads() const { return roads_; }
    // Inserts a building after those of an equal UID; null is ignored. While placements are
    // held it waits with the held placements instead.
    void addBuilding(std::shared_ptr<Building> building);
    // While a hold lasts (the step's batches or the world-update graph's jobs walk the
    // building and road lists on the workers), a building or road placed on any thread (a
    // script's, in a batch) waits beside the lists, found by its UID, and joins its list when
    // the last hold ends. The step's thread takes and ends its holds; the frame's thread takes
    // the graph's and its barrier ends it.
    void holdPlacements();
    void releasePlacements();
    // The buildings and roads waiting for the end of the holds.
    size_t heldPlacementCount() const;
    // Makes a building of the named kind ("" or "Terramorphing": a terramorphing area), files
    // it in the building or road list and the cell grids, loads it from a save node when one
    // is given and announces it (event 9). Null, with a log line, for an unknown name.
    std::shared_ptr<Building> createBuilding(const std::string& name, const D3DXVECTOR2& position, float angle,
                                             int32_t width, int32_t length, uint32_t uid = 0,
                                             const std::vector<TerramorphingCell>* terramorphing = nullptr,
                                             const pugi::xml_node* node = nullptr, uint32_t version = 0);
    // Puts an upgrade's successor in the place of the building taken off the map.
    void createUpgradeSuccessor(Building& old, const std::string& name);
    // Takes the building out of the list; the others keep their order.
    void removeBuilding(const Building* building);

    // Hands the icon objects of the citizens, strangers and buildings over, then deletes them;
    // their owners make new ones when they next show an icon. Main thread.
    void releaseObjectIcons();
    // The map deletes the icon objects handed to it together.
    void addIconsObject(IconsObject* icons);
    // An owner's release of its icons: handed to the map's list, or deleted at once when there
    // is no map. Null is ignored.
    static void releaseIconsObject(IconsObject* icons);
    void deleteIconsObjects();
    // A share of a building the frame holds beside the step, kept until releaseKeptBuildings
    // after the step: a building the step removes meanwhile never dies on the frame's thread
    // beside it. Null is ignored.
    void keepUntilAfterStep(std::shared_ptr<Building> building);
    // Drops the kept shares; a building whose last share goes dies here.
    void releaseKeptBuildings();

    // ---- prefab brushes (GameMap_Brushes.cpp) ----
    // A placed decoration: map x, height and map y (water decorations: world x, height and
    // z), its turn in radians and its brush.
    struct StaticObject {
        float x = 0.0f;
        float height = 0.0f;
        float y = 0.0f;
        float angle = 0.0f;
        BrushHandle brush;
    };
    using StaticObjectTable = std::map<std::string, std::vector<StaticObject>>;
    // Held to create, remove or change a brush of the map's scene: a removal moves the block's
    // last brush into the freed slot.
    std::mutex& getSceneMutex() { return sceneMutex_; }
    // A brush of the prefab in the map's scene, placed by initPrefab. An empty name gives the
    // empty handle; a prefab that cannot be loaded stops the program.
    BrushHandle loadPrefab(const std::wstring& name, const D3DXVECTOR3& position, bool randomRotation = false,
                           float angle = 0.0f, float scale = 1.0f);
    BrushHandle loadPrefab(const std::string& name, const D3DXVECTOR3& position, bool randomRotation = false,
                           float angle = 0.0f, float scale = 1.0f);
    // Gives a valid handle's brush the world matrix RotationY(angle) x Scaling(scale) x
    // Translation(position); with randomRotation a random whole number of degrees replaces
    // the angle. Returns the handle.
    BrushHandle initPrefab(const BrushHandle& handle, const D3DXVECTOR3& position, bool randomRotation, float angle,
                           float scale);
    // Removes a valid handle's brush from the scene and empties the handle in every case.
    void removeBrush(BrushHandle& handle);
    void removeBrush(const BrushHandle& handle);
    // Removes the static and water decorations standing inside the area.
    void removeStaticsInArea(const BuildingArea& area);
    Scene& getScene() { return scene_; }
    StaticObjectTable staticObjects;
    StaticObjectTable waterDecorations;

    // ---- ground patches and culling jobs (GameMap_GroundPatches.cpp) ----
    // Render thread: the ground patches of the buildings whose bounds the camera's frustum
    // meets, draped over the terrain by the height texture; construction grounds (kinds 1 and
    // 2) first, each group by main texture. Textures load on first use; a patch whose main
    // texture does not load is not drawn. Walks the building list without a lock.
    void renderBuildingGroundPatches(RenderDevice* device, const Camera* camera);
    // One "CullMT" job per task-manager worker over the map's scene for the camera into the
    // queue, all sharing one new block counter at 0; made, not posted. The camera and the
    // queue must outlive the jobs, and no brush may be added or removed while they run.
    std::vector<std::shared_ptr<AsyncJob>> createCullJobs(const Camera* camera, RenderQueue* queue);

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
    // Restores the ready flag ("s", false when absent) and elapsed time of every saved ability
    // found by name, without callbacks; an unknown name is logged and passed over. The load
    // calls createAbilities first.
    void loadAbilities(const pugi::xml_node& level);

    // The two documents of a save, each appended to when given: the level document's
    // top-level sections in their fixed order, each step guarded, and the information
    // document's one element "info". Main thread, while no simulation job runs.
    void getLevelData(pugi::xml_document* level, pugi::xml_document* info) const;
    // In the game state: logs "START LEVEL SAVE ...", stores the save name and the autosave
    // flag in the game information, marks the save as requested and shows the saving window.
    // While a save runs or waits, logs the warning and drops the request; in other states
    // drops it silently.
    void saveLevel(const std::string& name, bool autosave);
    int saveRequestCount() const { return saveRequests_; }
    // In a game frame: a waiting save request fills the preview picture, clears the request
    // and moves the game flow to "save requested"; nothing otherwise.
    void takePreview();
    // The save file of a name: "save//" + name + ".lvl" (a listed save whose extension differs
    // in case keeps its own); the empty text for the empty name. Needs no map.
    static std::wstring levelPath(const std::string& name);
    // Removes the save file of a name: false for the empty name, when no file is there or when
    // the removal fails ("delete level error: ..." logged). Needs no map.
    static bool deleteLevel(const std::string& name);
    // Result codes of a level load (0: loaded).
    enum LoadResult : int {
        loadNoInfo = 1, loadNoMain = 2, loadNoLandSize = 3, loadBuildingsFailed = 4, loadNoUserMaps = 5,
        loadNoStatistics = 21, loadBadLandSize = 22, loadUnknownConfiguration = 23, loadBadValue = 24
    };
    // The level load of the level-load thread: the map emptied, the header values, the game
    // information and the id counter read, a fresh script session with the scripts' saved
    // state, then the land from the blocks, the statistics, the disasters, the buildings,
    // the piles, the living objects and the paths, in guarded steps
    // "GameMap::loadLevel(<step>)". 0, or the code of the first fault found (the land's
    // codes 6 to 20 passed on); the map is then as far as it got and the duplicate-id
    // collection is off. The bar reaches its total on success.
    int loadLevel(const pugi::xml_document& level, const pugi::xml_document& info, LandscapeBlockSource* blocks,
                  LevelLoadProgress& progress);
    // The bar's total for a level document: 650 (700 from version 10), one unit per grid
    // entry, pile, static point, citizen and animal, five per building, twenty per user map.
    static uint32_t loadProgressTotal(const pugi::xml_node& level, uint32_t version);
    // The save version this program writes; loads compare older ones with 8 and 10.
    static constexpr int currentSaveVersion = 10;
    // The level document's "workers" (one "w" per citizen, with its kind "cn") and "animals"
    // (one "a" per animal), each filled by the object's own save.
    void saveLiveObjects(pugi::xml_node& level) const;
    // ---- the second half of the level load (GameMap_LoadLiving.cpp); level thread ----
    // "workers": per "w" a citizen of its kind "cn" ("Peasant" when missing) made at its
    // saved "l_o" place with its skeleton, loaded, posed, then filed by id. One progress unit
    // per "w", added to the progress as each is read and returned; a citizen that cannot
    // stand there is dropped.
    uint32_t loadWorkers(const pugi::xml_node& level, int version, LevelLoadProgress* progress = nullptr);
    // "animals": the same per "a" of kind "n"; wild animals beyond (landSize^2 >> 9) are
    // skipped and count no unit.
    uint32_t loadAnimals(const pugi::xml_node& level, int version, uint32_t landSize,
                         LevelLoadProgress* progress = nullptr);
    // Once every living object exists: the targets their loaded tasks name are resolved, and
    // the ids inside the buildings that no living object has are dropped.
    void finishLoadedLiveObjects();
    // "saddle_animals": per "w" the citizen "uid" rides the animal "a_uid" when neither is
    // bound yet; a second bond clears the citizen's tasks instead. Both are posed again.
    void loadSaddleAnimals(const pugi::xml_node& level);
    // "loots": per "l" the loot of a restored animal "o" (first one wins).
    void loadLoots(const pugi::xml_node& level);
    // The current camera's view from "main".
    void loadCamera(const pugi::xml_node& main);
    // Per saved building that exists: its door point, pivots, objects inside, emitters,
    // resources its storage class may not hold moved to the nearest barn that takes them
    // (kept where none does, and on a building going up or coming down, whose storage holds
    // its building materials), and the script's "onLoaded". One unit per "b", returned.
    uint32_t settleLoadedBuildings(const pugi::xml_node& level);
    void moveOutForeignResources(Building& building);
    // The older expedition form on the saved buildings ("et", "r_flg", the work mode
    // "expedition_type"); then, after the duplicate ids are settled, the node "exped".
    void loadBuildingExpeditions(const pugi::xml_node& level);
    void loadSavedExpeditions(const pugi::xml_node& level);
    // The end of the duplicate-id collection: duplicates get fresh ids, the queued source
    // removals follow them, piles and queued constructions that took one are removed, and the
    // id-sorted lists are sorted again when any id was duplicated.
    void endLoadedUidDuplicates();
    // The level document's "buildings": one "b" per building, then one per road, each filled
    // by the building's own save.
    void saveBuildings(pugi::xml_node& level) const;
    // ---- the level load's section loaders (GameMap_LoadGrids.cpp, GameMap_LoadStatics.cpp,
    // GameMap_BuildingSection.cpp); level thread, on a released map initialised for the land ----
    // Load error codes of damaged sections, beside the load's own: a configuration name that
    // no longer exists, a value that cannot be (an id beyond 32 bits, a position off the land
    // or not a number, a store-statistic index beyond the table).
    static constexpr int loadCodeUnknownConfig = loadUnknownConfiguration;
    static constexpr int loadCodeBadValue = loadBadValue;
    // "small_res_grid", "res_grid" and "small_grow_res_grid" into the small grid, the big grid
    // and the growing list (version 8 on: "res" groups, older: bare "r"); one progress unit per
    // group (per entry before 8). The big grid's brushes and the growing brushes are refreshed
    // whole afterwards. 0, or a code above with the section left unread.
    int loadSmallGrid(const pugi::xml_node& level, LevelLoadProgress* loading, uint32_t version);
    int loadBigGrid(const pugi::xml_node& level, LevelLoadProgress* loading, uint32_t version);
    int loadGrowGrid(const pugi::xml_node& level, LevelLoadProgress* loading, uint32_t version);
    // The tornado, the viking raid, the earthquake and the lightning from "main", in this order.
    // 0, or loadCodeBadValue (none loaded) for a tornado id beyond 32 bits or a tornado or
    // earthquake place that is no number.
    int loadDisasters(const pugi::xml_node& main);
    // Rebuilds "buildings" in three passes over its "b": buildings, terramorphing areas, roads
    // (a road only on a free path cell; "Stone_road" also on a plain road's). One progress unit
    // per "b" and pass, none for an entry whose place is refused. An unknown kind is skipped.
    // False, at once, for a building or area of width or length 0 or an unreadable id.
    bool loadBuildings(const pugi::xml_node& level, LevelLoadProgress* loading, uint32_t version);
    // Per saved building that exists: its animation callback, its time-out callback with 0 and
    // its prefab refresh ("GameMap::loadLevel(bld upd)"; one progress unit per "b").
    void refreshLoadedBuildings(const pugi::xml_node& level, LevelLoadProgress* loading);
    // The path finder's pending zone rebuilt once the buildings stand ("GameMap::loadLevel(
    // pathfindingA update)", 300 progress units); nothing without a path finder.
    void updatePathfinderOnLoad(LevelLoadProgress* loading);
    // "statics" (under the replaced configuration name, at the terrain height) and
    // "staticsWater" (the named prefab at its saved height); one progress unit per "p".
    // 0, or a code above with the section left unread.
    int loadStaticObjects(const pugi::xml_node& level, LevelLoadProgress* loading);
    // Step "available": the kinds the three availability elements name.
    void loadAvailable(const pugi::xml_node& level);
    // ---- the load's queue and settings steps (GameMap_LoadQueues.cpp, GameMap_LoadLimits.cpp);
    // level thread, no simulation running. Numbered lists (u0, f0, ...) end at the first
    // missing index; an id beyond 32 bits is logged and its entry skipped ----
    // Step "maps": the user maps named by "maps" (u0, u1, ... n), their cells back to back
    // in the block of key 9, 20 progress units each. The block is asked for only when "maps"
    // lists a map (the writer serves none otherwise). A short block fills what it holds and
    // logs a warning; the rest stays 0. 0, or loadNoUserMaps when the block is not served.
    int loadUserMaps(const pugi::xml_node& level, LandscapeBlockSource& blocks, LevelLoadProgress* progress);
    // Step "transport storages": each "b" reserves pile "s" for holder "o" (a later one of the
    // same holder wins), then f0, f1, ... ("s") go to the back of the free queue.
    void loadTransportStorages(const pugi::xml_node& level);
    // Step "remove resources": u0, u1, ... ("v") to the back of the removal queue, each id
    // not queued or worked before the step.
    void loadResourceRemovals(const pugi::xml_node& level);
    // The grid sources that hold each queued removal's id, in queue order; taken before the
    // load's end renumbers duplicate ids, and valid until a grid changes.
    using QueuedRemovalSources = std::vector<std::vector<const GameResourceSource*>>;
    QueuedRemovalSources queuedRemovalSources();
    // After the renumbering: a queued removal whose one source got a new id follows it; one
    // whose id two or more renumbered sources held is dropped, logged.
    void followRenumberedRemovals(const QueuedRemovalSources& sources);
    // Step "limits": each "limit" sets category "n" to "v"; others keep their defaults.
    void loadLimits(const pugi::xml_node& level);
    // Step "tech": the non-empty names of "t" are learned, then the bonuses recomputed once.
    void loadTechnologies(const pugi::xml_node& level);
    // Step "res blocked": each "res" blocks resource "n".
    void loadBlockedResources(const pugi::xml_node& level);
    // Step "steamStats": entry "i" of the table takes "v"; 0, or loadCodeBadValue (nothing
    // stored) for an index beyond the table.
    int loadSteamStats(const pugi::xml_node& level);
    // The store statistics this map has reached, one per name of getStatisticNames.
    static constexpr size_t steamStatCount = 18;
    std::vector<int32_t> steamStats = std::vector<int32_t>(steamStatCount, 0);
    // Empties the map and releases everything it owns, in a fixed order of guarded steps
    // between the lines "releaseMap" and "releaseMap done": the next object gets id 1, every
    // technology bonus is 1.0, the land, navigation, objects, queues, map tasks, scene, lights,
    // statistics and the game script machine are gone. A second call finds nothing to free.
    // Nothing else may use the map meanwhile (see waitForWorkInFlight).
    void releaseMap();
    // Waits for the save being written and the frame's jobs still running; the main thread
    // calls it before a level thread or the shutdown releases the map.
    static void waitForWorkInFlight();
    int releaseCount() const { return releases_; }

    // The level's landscape: the land size W is the height map's samples per side (W x W
    // heights, (W - 1) x (W - 1) cells).
    // Makes the landscape and its height map (land size, map code, mountains type) and the
    // grids that follow the land size.
    void createLandscape(uint32_t size, uint32_t generationCode, int32_t mountainsType);
    // Drops the landscape and its path finder; the map has no land until the next
    // createLandscape.
    void releaseLandscape();
    // Null before createLandscape.
    Landscape* getLandscape() const { return landscape_.get(); }
    bool hasLandscape() const { return landSize_ != 0; }
    uint16_t getLandSize() const { return landSize_; }
    // The height map's bilinear height at (x, z); -10 outside it or without a landscape.
    float getTerrainHeight(float x, float z) const;
    // The height map; the map must have a landscape.
    HeightMap& getHeightMap() const;
    // Main thread, every frame: runs the height generation the level thread waits for; false
    // when none waits.
    bool finishHeightMapGeneration();
    // The cell where the settlement starts (0, 0 before a level was created).
    struct StartPoint {
        int32_t x = 0;
        int32_t y = 0;
    };
    StartPoint getStartPoint() const { return startPoint_; }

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
    // Fewer citizens than the settlement grain: the map jobs and map tasks of a slice, and the
    // frame's world update with few wild animals, are too little work for a hand-over.
    bool isSmallSettlement() const;
    // Too few wild animals for a hand-over of their batch.
    bool wildAnimalsRunOnPoster() const;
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
    // As findBuilding, without taking a share of the building.
    Building* getBuilding(uint32_t id) const;
    // As findBuilding, each list searched under its list mutex: for the frame, which looks
    // the selection up while the step files buildings and roads in and takes them out.
    std::shared_ptr<Building> findBuildingLocked(uint32_t id) const;

    // Queues a creation for the next merge; answers the configuration name. A name the
    // configuration lacks is logged and not queued. A request of the step's jobs names its
    // source (LiveObjectCreateRequest::sourceUID).
    std::string createLiveObjectOnUpdate(uint32_t kind, const std::string& name, bool male, uint32_t age,
                                         const D3DXVECTOR3& position, uint32_t homeUID, bool survival,
                                         uint32_t sourceUID = 0);
    // Objects made by the spawn functions, merged as they are.
    void queueNewHuman(const std::shared_ptr<Human>& human);
    void queueNewAnimal(const std::shared_ptr<Animal>& animal);
    // The merge of the three queues into the lists, with the events of the new objects.
    void addNewLiveObjects();
    size_t pendingLiveObjectCount() const;
    // The objects of the spawn functions still waiting for the merge, in queue order.
    ObjectList<Human> getQueuedHumans() const;
    ObjectList<Animal> getQueuedAnimals() const;
    // The creation requests still waiting for the merge, in queue order.
    std::vector<LiveObjectCreateRequest> getQueuedLiveObjectRequests() const;

    // A point leading away from a danger point at a distance, as (x, 0, z).
    D3DXVECTOR3 findFarWayPoint(const D3DXVECTOR3& position, const D3DXVECTOR2& away, float distance) const;
    // Technology i (0 to 5); a larger index stops the program.
    float getTechnologyValue(uint32_t i) const;
    void setTechnologyValue(uint32_t i, float value);
    void releaseHolderTransportStorage(LiveObject* object);
    // Calls the map's script method onLiveObjectDie with the object, when the class has it.
    void die(LiveObject* object);

    // The positions of the piles within radius of (x, y), in list order.
    void collectResourceOutsInRadius(float x, float y, float radius, std::vector<D3DXVECTOR2>& result) const;

    // --- loot ---
    // Recorded once per object under the loot mutex; the first kill stays.
    void addLootDesc(uint32_t objectId, uint32_t collectorId, uint32_t value);
    bool takeLootDesc(uint32_t objectId, LootDesc& out, bool remove);
    // The records in the order they were made; read without the loot mutex (the save).
    const std::vector<LootDesc>& getLootDescs() const { return lootDescs_; }
    // One pile per loot entry of the animal kind (trunc(amount x factor), at least 1), each
    // belonging to the home building and queued for the map; the first goes to the hunter
    // when it is among the citizens. A hunter at work in a built building has the amounts
    // recorded in its building's statistics. An unknown kind does nothing (a level-2 line).
    void createLoot(const D3DXVECTOR2& position, const std::string& kindName, uint32_t hunterId,
                    uint32_t homeBuildingId, float factor);
    // The kind's loot (trunc(amount x factor), at least 1) deposited into the building's
    // storage; nothing when the building is gone or the kind unknown (a level-2 line).
    void createLootInBuilding(const std::string& kindName, uint32_t buildingId, float factor);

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

    // --- simulation step ---
    // Called with each step's name as the step runs on the tick's thread (a trace for
    // debugging the step order); empty by default.
    std::function<void(const char*)> stepObserver;
    void traceStep(const char* name) const {
        if (stepObserver)
            stepObserver(name);
    }
    // The map tasks of the step.
    MineResourceTask mineResourceTask;
    TransportResourceTask transportResourceTask;
    LaborerBuildTask laborerBuildTask;
    ExtinguishingTask extinguishingTask;
    FindProfessionBldTask findProfessionBldTask;
    FindBuilderTask findBuilderTask;
    RepairTask repairTask;
    Tornado tornado;
    VikingRaid vikingRaid;
    Earthquake earthquake;
    Ecosystem ecosystem;
    // The same record on every call; the frame reads it for the camera's shake.
    Earthquake& getEarthquake() { return earthquake; }

    // --- game object: terrain edits, underwater damage, removals, the path grid's cell types
    // and passability ---
    // The landscape's extrudeRect: heights of the corners x0..x1 by y0..y1 inside the land become
    // clamp(height + delta, min, max), with slopes, quad bits and layers of the area refreshed.
    void changeLandscapeHeight(int x0, int y0, int x1, int y1, float delta, float min, float max);
    // The path finder's cell type of (x, y); 1 outside its grid or without a path finder.
    uint8_t getCellType(int x, int y) const;
    // Whether the land lets one pass a cell: its four corners above the water level.
    bool checkLandscapePassability(int x, int y) const;
    // The path finder's passability of the cell (written through; read back from its grid,
    // false outside it or without a path finder).
    void setCellPassability(int x, int y, bool passable);
    bool isCellPassable(int x, int y) const;
    // For a cell of the path grid: passable for cell type 64, never for 128, else as the land
    // says; written into the path finder. Nothing for other cells.
    void refreshCellPassability(int x, int y);
    // The passable flag of a path-grid cell as last written; false off the grid.
    bool getCellPassability(int x, int y) const;
    // Every object re-reads its height (resource sources first, small grid then big grid;
    // those below 0 are queued for removal); buildings sunk below -10 are queued for removal.
    void onTerrainChanged();
    // Damages every built building below height -0.3 by amount (nothing for 0).
    void damageUnderwaterBuildings(uint32_t amount);
    // Buildings queued for removal.
    size_t getBuildingsRemovingCount() const;
    int terrainChanges = 0;

    // --- expeditions ---
    // Draws the outcome (expeditionSuccessChance) and appends a record; t is the time
    // already run.
    void addExpedition(Building* building, uint32_t t, int32_t type);
    // Counts the slice down; every 1000 ms one pass over the expeditions.
    void updateExpeditions(uint32_t elapsed);
    // The time run of the first expedition of the building; 0 when none.
    uint32_t getExpeditionTime(uint32_t uid) const;
    std::vector<Expedition> getExpeditions() const;
    uint32_t getExpeditionTimer() const { return expeditionTimer_; }
    // The node "exped" (only when there are expeditions), one "e" per record whose building
    // still exists.
    void saveExpeditions(pugi::xml_node& level) const;
    // Among the stables (buildings of the profession "stable" with room for an animal), the
    // one with the fewest animals, the first on a tie; null when none.
    Building* findFreeStable() const;

    // --- construction queue, build work and damage ---
    // Moves the building to the front (prioritised) or the back of the queue.
    void queueConstruction(uint32_t uid, bool prioritised);
    void removeFromConstructionQueue(uint32_t uid);
    // Keeps only the buildings that exist and are under construction, in order.
    void pruneConstructionQueue();
    std::deque<uint32_t> getConstructionQueue() const;
    // Refills occupiedPoints: every citizen, then every stranger, its position and the
    // targets of its queued walks. Once per frame, before the simulation.
    void findtOccupiedPoints();
    // A random pivot of the list at least 0.5 from every occupied point of another object
    // that the object can walk to; an invalid pivot when none is left.
    Pivot getFreePivot(const std::vector<Pivot>& pivots, LiveObject* liveObject) const;
    // The draw of getFreePivot among its free pivots (in pivot order, reordered in place): a
    // random one the object can walk to, drawn again without it until none is left; null then.
    static const Pivot* chooseWalkablePivot(const Pivot** free, size_t count, LiveObject* liveObject);
    // Who stands within 0.5 of a pivot among occupiedPoints: no object, one (uid) or more.
    struct PivotOccupants {
        uint32_t count = 0; // 0, 1 or 2 for more than one
        ObjectUID uid = 0;
        // Whether getFreePivot holds the pivot taken for the object self.
        bool takenFor(ObjectUID self) const { return count > 1 || (count == 1 && uid != self); }
    };
    PivotOccupants findPivotOccupants(const Pivot& pivot) const;
    // Read by the simulation without a lock: only the frame writes it.
    std::vector<OccupiedPoint> occupiedPoints;
    // Summed per building until the step hands them over in one call.
    void addBuildWork(uint32_t uid, int32_t work);
    void applyBuildWork();
    void addBuildingDamage(uint32_t uid, uint32_t damage);
    void applyBuildingDamage();
    // Posts event 43 when the states differ; a decoration entering or leaving state 4 asks
    // for the decorations' refresh.
    void onBuildingStateChanged(Building* building, unsigned int oldState, unsigned int newState);
    // Set when a decoration was built or taken down; the owner of the decorations clears it.
    std::atomic<bool> housesHappinessFlag{false};
    // The node "construct_builder" with u0, u1, ... (v: the UID), front first; the load
    // queues them at the back in that order (a repeated id at its last place) up to the first
    // missing index, and leaves the pruning to the map's update. An id beyond 32 bits is
    // logged and skipped.
    void saveConstructionQueue(pugi::xml_node& level) const;
    void loadConstructionQueue(const pugi::xml_node& level);

    // --- skeletons, dresses and visual buildings ---
    // Queued changes, applied by the step in arrival order; null objects are ignored, and so
    // is a skeleton whose description does not load (logged).
    void queueSkeletonChange(LiveObject* object, const std::string& skeleton);
    void realChangeSkeletons();
    void updateDress(Human* human);
    void realUpdateDresses();
    // Drops the queued skeleton changes and dress refreshes of an object leaving the map.
    void forgetQueuedVisuals(const LiveObject* object);
    // Each UID at most once until the step rebuilds the models.
    void addVisualUpdateBuilding(uint32_t uid);
    void updateVisualBuildings();

    // --- wild-animal and pre-render job batches ---
    // Empties jobs and fills it with the wild animals' chain: update, "wild animals: wait1",
    // then (first not 0) execution, "wild animals: wait2", planning. Returns jobs.
    std::vector<std::shared_ptr<AsyncJob>>& prepareWildAnimalJobs(std::vector<std::shared_ptr<AsyncJob>>& jobs,
                                                                   uint64_t first, uint64_t second);
    // Appends one "bld_prerender" job per worker over the buildings (none when empty).
    void prepareBuildingPreRenderJobs(std::vector<std::shared_ptr<AsyncJob>>& jobs, uint64_t first,
                                      uint64_t second);

    // --- world operations of the step ---
    // Recounts the grown citizens per work role (entries stay, reset to 0) and those without.
    void refreshProfessionalCounts();
    // Counts transportWaysTimer down by the frame time; every 2000 ms refreshes the ways.
    void updateTransportWays(uint64_t frameMs);
    // The job "jobHousesHappiness" while housesHappinessFlag is set: every house gets the sum
    // of the happiness of the decorations whose reach touches its footprint's edge lines.
    void updateHousesHappiness(uint64_t stepMs);
    // Carries out the queued child relocations (guarded "GameMap.realRelocateChild"): each
    // child moves to the least crowded built house with room, a door and no pause, other than
    // the house to avoid; a child no house takes dies ("@log_die_reloc@").
    void realRelocateChild();
    // Removal at the step's removal point; an upgraded building is replaced by the building
    // named by its work mode "upgrade_name" (completed at once with flagInstantBuild).
    void queueBuildingRemoval(const std::shared_ptr<Building>& building);
    // The same with a shared reference that the building gives of itself.
    void removeBuildingOnUpdate(Building& building);
    void realRemoveBuildings();
    // The ids of the queued buildings and roads that the next removal step takes out of the
    // lists for good: every road, and a building that no upgrade successor replaces.
    std::vector<ObjectUID> getBuildingsLeavingAtRemoval();
    // The cells (x + y * land size) and road kinds that the next removal step leaves for the
    // roads it takes out: the built kind of a finished road, 0 for any other.
    std::vector<std::pair<uint32_t, uint8_t>> getRoadCellsAtRemoval();
    void updateAllRoadsTexture();
    uint32_t getTransportWaysTimer() const { return transportWaysTimer_; }

    // --- resources, piles and falling objects ---
    // The resource grids: "Trees" (every class but the small ones) and "SmallRes" (classes 8
    // and 32); null until a landscape is set.
    std::unique_ptr<ResourceGridBase> bigResourceGrid;
    std::unique_ptr<ResourceGridBase> smallResourceGrid;
    // The small growing resources in list order (the save).
    const std::vector<std::unique_ptr<GameGrowingResource>>& getGrowingResources() const {
        return resourcesGrowingSmall_;
    }
    // New grids of the land size N (the landscape's when there is one): the big grid with
    // N / 16 splits, the small one with N / 8 (the landscape calls it).
    void createResourceGrids(uint16_t landSize);
    // Queues a small growing resource (life time 0, classes 8 and 32) or a resource source;
    // also the script method "addNewResource". An unknown name stops the program.
    void addNewResource(const D3DXVECTOR2& position, const std::string& name, uint32_t lifeTime, float angle);
    // The frame's growth of the small growing resources: a grown one becomes a resource
    // source when warm enough and not crowded, and vanishes in every case.
    void updateGrowingResources(uint32_t step);
    // Removes the small growing resources inside the area, with their brushes.
    void deleteGrowingResources(const BuildingArea& area);
    // The step "resourcesGrowingSmallNew": the queued growing resources get their brushes
    // and join the growing ones.
    void addNewGrowingResources();
    // The grid jobs: the new resource sources of the small classes (small) or of the others
    // join their grid (a big one with its brush); the frame's barrier then empties the list.
    void addNewResourceSourcesToGrid(bool small);
    void clearNewResourceSources();
    size_t getNewResourceSourceCount() const;
    // The new sources not yet handed to a grid, of the small classes (small) or of the others.
    std::vector<const GameResourceSource*> getWaitingResourceSources(bool small) const;
    size_t getGrowingResourceCount() const;
    size_t getNewGrowingResourceCount() const;
    // The queued growing resources that have not joined the growing ones yet.
    std::vector<const GameGrowingResource*> getWaitingGrowingResources() const;
    // The minimum distances to the neighbouring sources (queued ones too) are kept.
    bool checkResourceSpacing(const D3DXVECTOR2& position, const ResourceSourceConfig& config);
    // Queue a source's UID for removal from its grid; false when it is queued already.
    bool queueBigGridRemoval(ObjectUID uid);
    bool queueSmallGridRemoval(ObjectUID uid);
    // Hand the queue to its grid (nothing when there is no grid) and empty it.
    void applyBigGridRemovals();
    void applySmallGridRemovals();
    std::vector<ObjectUID> getQueuedGridRemovals(bool small) const;
    // A source leaves the map: its UID is queued for its grid and, unless queueOnly, its model
    // falls toward fallDirection (a small source gets a new brush of its first stage). A
    // source already queued is left alone.
    void removeResourceInstance(GameResourceSource* resource, bool queueOnly, bool playSound, float fallDirection);
    // Queue every small (classes 8, 32) or big (1, 2, 4, 64) source inside the area; the
    // small ones take the growing resources there with them. Also script methods.
    void deleteSmallResources(const BuildingArea& area);
    void deleteBigResources(const BuildingArea& area);
    // Starts a fall (animation 1: tips over then sinks; 2: sinks) or removes the brush at once;
    // an invalid brush is ignored.
    void addFallingObject(const BrushHandle& brush, const D3DXVECTOR3& position, float yaw, float fallDirection,
                          int destroyAnimation, float scale);
    // Advances every fall by elapsed game milliseconds (5,000 ms to the end).
    void updateFallingObjects(uint64_t elapsedMs);
    // Writes the world matrix of every falling brush (the frame job "FallingTransforms").
    void updateFallingObjectTransforms();
    std::vector<FallingObject> getFallingObjects(int destroyAnimation) const;
    // The ways grid, then the place grid, refresh the rectangle (the load and the creation
    // pass the whole land).
    void invalidateBuildingGrids(const D3DXVECTOR2& min, const D3DXVECTOR2& max);
    // The piles on the ground, UID-sorted.
    const ObjectList<ResourceOut>& getResourceOuts() const { return resourceOuts_; }
    // Inserts a pile after those of an equal UID and posts event 8 "new_map_object".
    void insertResourceOut(const std::shared_ptr<ResourceOut>& pile);
    // Queue a new pile (with its holder's UID, 0 for none) or a pile's removal.
    void queueResourceOut(const std::shared_ptr<ResourceOut>& pile, ObjectUID holderUID);
    void queueResourceOutRemoval(ObjectUID uid);
    // The steps "resourcesOutRemove" and "resourcesOutNew".
    void removeQueuedResourceOuts();
    void addQueuedResourceOuts();
    // The transport storages: the reservation of a pile by its holder (one per holder), and
    // the free piles' queue, both under holdersMutex (the buildings' workers reserve piles
    // from their jobs; the map tasks' look-ups of reservations share it, each reader counted
    // on its own cache line, since the start jobs look up every citizen at once).
    void reserveHolderTransportStorage(ObjectUID storageUid, ObjectUID holderUid);
    // The pile the holder reserved; null when none (an entry whose pile is gone is dropped).
    std::shared_ptr<ResourceOut> getHolderTransportStorage(ObjectUID holderUid);
    // Whether getHolderTransportStorage finds a pile, with the same dropping, without taking a
    // reference to the pile.
    bool hasHolderTransportStorage(ObjectUID holderUid);
    void unreserveHolderTransportStorage(ObjectUID holderUid);
    // Forgets the holder's reservation and hands the pile back (to its building or the free queue).
    void releaseHolderTransportStorage(ObjectUID holderUid, const std::shared_ptr<ResourceOut>& pile);
    // Back to its building's waiting queue when the building exists (false), else to the back
    // of the free queue (the push's answer).
    bool addResourceOutToFreeQueue(const std::shared_ptr<ResourceOut>& pile);
    // Takes the pile off the free queue; false when it was not queued.
    // True when the caller may take the pile: it was queued (the entry goes) or nobody has
    // reserved it.
    bool takeFreeResourceOut(ObjectUID uid);
    // Queues the pile once, at the front when urgent; false (and no move) when queued already.
    bool pushFreeResourceOut(ObjectUID uid, bool urgent);
    // Takes entries off the front of the free queue up to and including the first pile that
    // exists and holds something; null when the queue runs out.
    std::shared_ptr<ResourceOut> popFreeResourceOut();
    std::vector<std::pair<ObjectUID, ObjectUID>> holderReservations;
    std::vector<ObjectUID> freeResourceOuts;
    mutable SpreadSharedMutex holdersMutex;
    // The sources marked for removal (the mining task takes them from the front).
    // Queues the source once, at the front when urgent; false (refused) when it is queued or
    // worked already.
    bool addResourceToRemove(const GameResourceSource* source, bool urgent);
    bool addResourceToRemove(ObjectUID uid, bool urgent);
    // Takes entries off the front of the queue up to and including the first source that is
    // still in the big grid or, failing that, the small one; null when the queue runs out.
    // The pointer is the grid's copy: valid until that grid changes next.
    GameResourceSource* popResourceToRemove();
    // Takes it off the queue; false only while a task removes it (the caller leaves it alone).
    bool cancelResourceRemove(const GameResourceSource* source);
    std::deque<ObjectUID> resourcesToRemove;
    mutable std::mutex resourcesToRemoveMutex;
    // The sources a task is mining or picking, under resourcesToRemoveMutex. Begin: false when
    // the id is listed already (it is not added twice).
    bool beginResourceRemove(ObjectUID uid);
    // Takes the id off the list; unless finished, a source of the classes 1, 2, 4 or 64 that
    // still stands goes back to the end of the removal queue.
    void endResourceRemove(ObjectUID uid, bool finished);
    bool isResourceRemoving(ObjectUID uid) const;
    // The big grid's sources of exactly that class within the radius (included) that are
    // neither queued for removal nor mined now, nearest first. The pointers are the grid's
    // copies: valid until that grid changes next.
    std::vector<GameResourceSource*> findFreeResourceSources(uint16_t resourceClass, const D3DXVECTOR2& point,
                                                             float radius) const;
    // The queued sources of the big grid within the radius (included) that no one mines yet.
    uint32_t countResourcesToRemove(const D3DXVECTOR2& point, float radius) const;
    std::vector<ObjectUID> workedResources;
    // --- resource piles ---
    // The pile of the list with that UID; empty when there is none. No lock: the list changes
    // only in the step.
    std::shared_ptr<ResourceOut> findResourceOut(ObjectUID uid) const;
    // The same pile in place, or null: no reference is taken.
    const std::shared_ptr<ResourceOut>* findResourceOutInPlace(ObjectUID uid) const;
    // The level node's "resourcesOut" with one "r" per pile, in list order.
    void saveResourceOuts(pugi::xml_node& level) const;
    // Rebuilds the piles of "resourcesOut" in document order: each made from its position,
    // id and amounts (a repeated name keeps its last amount), loaded, updated by 0 ms and
    // inserted with its event; one progress unit per "r". A pile node without "gO" or with a
    // bad id is logged and skipped; resources that the configuration does not know are logged
    // and left out.
    void loadResourceOuts(const pugi::xml_node& level, LevelLoadProgress* progress = nullptr);
    // Up to nine citizens per call, round robin: a citizen that cannot reach its house
    // leaves it (a child is queued for a move), one that cannot reach its built, undamaged
    // work building leaves its work (builders aside).
    void checkHumansReachability();
    // Queues a child (below its teen age) once for a move away from the house (may be null);
    // false for anyone else or a child queued already. Any thread.
    bool relocateChild(Human* child, Building* house);
    std::vector<std::pair<ObjectUID, uint32_t>> childRelocations;
    // --- world-update graph ---
    // The sources created since the last frame, which the world update's grid jobs hand to
    // their grids and its barrier empties (both under resourceSourcesNewMutex). Without the
    // lock: read it only while no frame's world update and no other creator runs.
    ResourceSourceList& getResourceSourcesNew() { return resourceSourcesNew_; }
    // The bonus of index 0 to 5 over the learned technologies (1.0 when none is learned);
    // index 2 is the forestry bonus. A larger index stops the program.
    float getTechnologiesBonus(uint32_t index) const { return getTechnologyValue(index); }
    // The small grid, which the map makes instanced; null until a landscape is set.
    ResourceGridInstanced* getSmallResourceGridInstanced() const;

    // --- house caches, professions and relocation ---
    // The house's cache, made on first use from the cache pool (under houseCachesMutex); null
    // (remembered until the next refresh) when the pool gives no cell.
    HouseDataCache* getHouseDataCache(Building* house);
    // First step of every update: the caches of existing houses are to be recomputed, those
    // of houses that are gone are destroyed and their cells given back.
    void refreshHouseDataCaches();
    size_t getHouseDataCacheCount() const;
    // Sets the number of citizens with the work role to wanted; a building passed is served
    // first when raising and loses its workers first when lowering. Always true.
    bool changeProfession(const std::string& profession, int wanted, Building* building);
    // The job "jobRelocation": pair swaps, the cursor pass and improving swaps of homes.
    void relocateHumans();

    // --- notices, hazard map, passability and islands ---
    // Once a second of simulation: the four shortage notices.
    void updateNotifier(uint32_t ms);
    // Rebuilds the hazard map when its update flag is set.
    void updateHazardMap();
    // One in-place pass, row by row: a cell becomes at least its largest neighbour less 1.
    void spreadHazardMap();
    // The hazard value of a cell of 4 x 4 land cells; 0 outside the grid.
    uint8_t getHazardValue(int cellX, int cellY) const;
    uint16_t getHazardMapSize() const { return hazardMapSize_; }
    std::vector<uint8_t>& getHazardMap() { return hazardMap_; }
    void setHazardMapUpdateFlag() { hazardMapUpdateFlag_ = true; }
    bool getHazardMapUpdateFlag() const { return hazardMapUpdateFlag_; }
    // The navigation islands on which citizens and strangers stand.
    void cacheHumansIslands();
    const std::set<uint16_t>& getHumansIslands() const { return humansIslands_; }
    // Three buildings per call from the passability cursor.
    void updateBuildingPassability();
    // What depends on the navigation, after it rebuilt the rectangle.
    void onNavigationRectChanged(const D3DXVECTOR2& min, const D3DXVECTOR2& max);
    OneTimeNotifier<bool>& getNotifierFood() { return notifierFood_; }
    OneTimeNotifier<bool>& getNotifierHeat() { return notifierHeat_; }
    OneTimeNotifier<bool>& getNotifierTool() { return notifierTool_; }
    OneTimeNotifier<bool>& getNotifierBarn() { return notifierBarn_; }
    // The notice states "notifier_food", "notifier_heat", "notifier_tool", "notifier_barn"
    // on the map node; loading them calls no notice function.
    void saveNotifiers(pugi::xml_node& level) const;
    void loadNotifiers(const pugi::xml_node& level);

    // --- building paths ---
    // At load and creation: every queued cell of the ways grid at once, one temporary task
    // per cell run on all workers, then houseWays and the barns lists rebuilt.
    void findBuildingPaths();
    // Drops the searches of the map's task, which is then finished.
    void resetBuildingPathsTask();
    // The slice jobs "buildingsWaysStart" and "buildingsWaysUpdate", and what the step does
    // after both: the finished task's lengths written into its cell, then houseWays and the
    // barns lists rebuilt once no cell is queued.
    void jobBuildingsWaysStartTask(bool& started);
    void jobBuildingsWaysUpdateTask(bool& updated, bool started);
    // Whether "buildingsWaysUpdate" has a search to run: one started this slice or one going.
    bool buildingsWaysUpdateHasWork(bool started) const;
    void storeBuildingsWaysResult(bool updated);
    // Queues the zone (x - 1, y - 1, x + 1, y + 1) for the next road-texture rebuild.
    void addUpdatingZone(int32_t x, int32_t y);
    struct UpdatingZone {
        int32_t left, top, right, bottom;
    };
    std::vector<UpdatingZone> takeUpdatingZones();
    // The house's ways record, or null.
    const HouseWaysInfo* getHouseWays(uint32_t houseUid) const;
    size_t getHouseWaysCount() const;
    BarnsNavigation& getBarnsNavigation() { return barnsNavigation_; }
    // The house's barns, nearest first by way length; null when the house has no list. Valid
    // until the barns navigation is filled or cleared again, or its check drops the house.
    BarnsList* getBarnsList(uint32_t houseUid);
    BuildingsWaysTask& getBuildingsWaysTask() { return buildingsWaysTask_; }
    BuildingWaysGrid* getBuildingWaysGrid() const { return buildingWaysGrid_.get(); }
    BuildingPlaceGrid* getBuildingPlaceGrid() const { return buildingPlaceGrid_.get(); }
    // The hazard map of a land size (map initialisation).
    void initUpkeepGrids(uint16_t landSize);

    // --- climate, grass, fish, level info and the map's script calls ---
    // The map script's "calculateTemperature" / "calculateRainFall" for a game time in
    // seconds; 0 when the script leaves no number. Any thread (takes the script lock).
    float calculateTemperature(float seconds);
    float calculateRainFall(float seconds);
    // The ground under a point by its path-grid cell type: 64 asks the script for the
    // pavement height (plus 0.05); 16 the collision height of the building standing there
    // (the terrain when none); any other type: the terrain.
    float getPavementOrTerrainHeight(uint8_t cellType, float x, float y);
    // The stored height of a cell (no interpolation); -10 outside the height map.
    float getCellHeight(int x, int y) const;
    // Whether grass grows on the cell's ground layer (the landscape's layer table).
    bool groundLetsGrassGrow(uint32_t x, uint32_t y) const;
    // The landscape's layer of the cells x0..x1, y0..y1 (inclusive, clipped to the land)
    // becomes index; nothing without a landscape.
    void setGroundLayer(int x0, int y0, int x1, int y1, uint8_t index);
    // 0 outside the land or where no layer was set.
    uint8_t getGroundLayer(int x, int y) const;
    // The path-grid cell type of a cell; 1 where there is no path grid.
    int pathCellType(uint32_t x, uint32_t y) const;

    // The user maps: named byte grids of land size squared, zero-filled when made, dropped by
    // the release. getUserMap answers null for a name without a grid; createUserMap answers
    // null without a landscape, and for a new name once 10 grids exist (one level-2 line: a
    // script's mistake must not stop the game). Both under the user-map lock.
    std::vector<uint8_t>* getUserMap(const std::string& name);
    std::vector<uint8_t>* createUserMap(const std::string& name);
    // The same grid seen as the scripts' byte grid; null without one.
    Array2D<uint8_t>* getUserMapGrid(const std::string& name);
    // The user maps' names in ascending byte order (the order a save sends them in).
    std::vector<std::string> getUserMapNames() const;

    // The grass-height grid "grassHeight" (0 no grass, 255 full), made on first use. The
    // frame's grass job, building placement and the level creation take turns; placements on
    // the workers clear it under lockPlacementGround.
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
    // The fish bits, cell x + y * N at bit (cell % 64) of word cell / 64; a copy under the lock.
    std::vector<uint64_t> getFishBits() const {
        std::lock_guard<std::mutex> lock(fishMutex_);
        return fishGrid_;
    }
    // The restock budget, process-wide and never reset.
    static uint32_t getFishRestockBudget();
    // The sea fish drawn around the camera, made with the map (their first legs are drawn
    // then).
    SeaFishRender& getSeaFish() { return *seaFish_; }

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

    // --- ecosystem ---
    // The ecosystem's timers drawn anew (guarded "GameMap.reinitStuff"): map construction,
    // level load and level creation.
    void reinitStuff();
    // One attempt to bring in a wild animal on a random dry cell of open, navigable ground
    // with at least ecosystemAnimalK trees strictly within ecosystemAnimalRadius and no one
    // within ecosystemAnimalDisplacementRadius (path agents with checkAgents, else the
    // citizens' and animals' lists); the animal is made at once with createNow, else queued
    // for the next merge. True when one was made or queued. Guarded "GameMap.generateAnimal".
    bool generateAnimal(bool checkAgents, bool createNow);
    // The 3 x 3 path-grid cells around the position are open ground (cells off the grid
    // aside).
    bool isResourceCellFree(const D3DXVECTOR2& position) const;
    // A height-map vertex at or below the water level, or off the map, strictly within the
    // radius of the position.
    bool isNearWater(float radius, const D3DXVECTOR2& position) const;
    // A resource-source kind of the masked classes for the position, drawn from the
    // generation table by weight, when the place suits it (open ground, above water, away from
    // water for vegetation, warm enough, within the entry's heights, spaced); else empty.
    std::string chooseResourceToCreate(const D3DXVECTOR2& position, uint32_t classMask);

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
    // The nearest working storage of the first resource's storage class that can take all the
    // amounts (and that the live object, when given, can reach); null for no amounts.
    Building* findBarnToDeposit(LiveObject* liveObject, const D3DXVECTOR2& point,
                                const std::map<std::string, uint32_t>& resources, Building* excluded,
                                bool needsFreePlace) const;
    // The storage class of the resource decides; nothing to deposit (amount 0) gives null.
    Building* getNearestBarnToDeposit(LiveObject* liveObject, const D3DXVECTOR2& point, const std::string& resource,
                                      uint32_t amount, Building* excluded, bool needsFreePlace) const;
    Building* getNearestBarnWithRes(LiveObject* liveObject, const D3DXVECTOR2& point, float radius,
                                    const std::string& resource, bool needsFreePlace) const;
    Building* getRelaxationBuilding(LiveObject* liveObject, const D3DXVECTOR2& point, float radius) const;
    // A random passable point of the navigation tree in the square of half-size radius around
    // the centre, as (x, 0, y); the centre itself when none is found or the map has no tree.
    D3DXVECTOR3 findNavmeshRandomPoint(const D3DXVECTOR2& centre, float radius, uint32_t island) const;
    // The nearest enemy stranger within the radius that is alive, not reserved and on the
    // citizen's island; on equal distance the later one in the list. Null when none.
    Human* findEnemyStranger(LiveObject* citizen, const D3DXVECTOR2& point, float radius) const;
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
    // findFreeResourceSources as a script table of sources.
    int luaFindFreeResourceSources(uint32_t resourceClass, const D3DXVECTOR2& point, float radius,
                                   lua_State* L) const;
    // Appends the owners of the agents within radius of (position.x, position.z), leaving out
    // the excluded object; nothing without a path-agent manager.
    void findAgentsInRadius(const D3DXVECTOR3& position, float radius, std::vector<LiveObject*>& result,
                            const LiveObject* excluded) const;
    // --- hit tests and cursor picks (GameMap_Picks.cpp) ---
    // The live objects of the lists selected by the HIT_LIST_* bits, in the order domestic
    // animals, wild animals, strangers, citizens (each by UID), against the segment; the first
    // one hit ends the search (not the nearest). Hidden animals and the citizen in first-person
    // mode are passed over. Takes the animal-list mutex (twice) and the citizen-list mutex.
    bool hitTestLiveObjects(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, Hit& out, int32_t lists) const;
    // One live object against the segment, by its character's bounding sphere and bone spheres.
    bool rayHitsLiveObject(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, const LiveObject& object,
                           float maxDistanceSquared, Hit& out) const;
    // The first built building that enemies may target whose box the segment crosses; the
    // point reported is the segment's end.
    bool hitTestBuildings(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, Hit& out) const;
    // The scripts' hit test: wild animals and strangers, buildings, terrain, then water.
    Hit hitTest(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, bool liveObjects = true,
                bool buildings = true) const;
    // The nearest visible citizen under the mouse cursor; distance (when given) gets the
    // distance from the eye, or the largest float without one. Main thread.
    LiveObject* getLiveObjectUnderCursor(float* distance = nullptr) const;
    // The nearest building under the cursor by its meshes or its footprint; a building whose
    // shown icon holds the cursor is returned at once, distance untouched. Main thread.
    Building* getBuildingUnderCursor(float* distance = nullptr) const;
    // The building whose mesh the segment hits first (point gets the world hit point), or the
    // first building whose shown icon holds the cursor (point untouched); null for none.
    Building* pickBuildingOnSegment(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, D3DXVECTOR3& point) const;

    // --- bird flocks (GameMap_Birds.cpp) ---
    // Drops the crow and gull flocks and makes new ones of (land size)^2 / 4096 birds each.
    void initBirds();

    // --- light list (GameMap_Lights.cpp) ---
    // The map's lights in ascending UID order. Every reader and writer holds lightsMutex: the
    // renderer's light culling walks the list (and moves attached lights) on a worker while
    // scripts and buildings change it.
    ObjectList<LightObject> lights;
    mutable std::mutex lightsMutex;
    // A new light (no attachment, time 0) with the next object UID; its UID.
    ObjectUID addLight(const D3DXVECTOR3& position, float radius, const D3DXVECTOR3& colour, int32_t parameter);
    // Inserts a made light after every light of a lower or equal UID (level loading).
    void addLight(const std::shared_ptr<LightObject>& light);
    // True when a light of that UID was taken out.
    bool removeLight(ObjectUID uid);
    // The light while it is in the list, or null.
    LightObject* getLight(ObjectUID uid) const;
    std::shared_ptr<LightObject> findLight(ObjectUID uid) const;
    // Attaches the light to the brush at the offset (model space of the brush), replacing any
    // earlier attachment; false without such a light.
    bool attachLight(ObjectUID uid, const BrushHandle& brush, const D3DXVECTOR3& offset);
    // Moves the light to a new world position; false without such a light.
    bool setLightPosition(ObjectUID uid, const D3DXVECTOR3& position);
    // Every attached light follows its brush (the renderer's first pass over the list).
    void updateAttachedLights();
    // Calls visit for every light in list order under lightsMutex.
    template <class Visit> void visitLights(Visit&& visit) const {
        std::lock_guard<std::mutex> lock(lightsMutex);
        for (const std::shared_ptr<LightObject>& light : lights)
            visit(*light);
    }

    // --- placement ---
    // 0 when every cell of the rectangle suits the checker; 2 without landscape; 3 off the
    // path grid's cells, refused by the checker or touching a neighbour diagonally on the
    // border; 4 too steep. The corner heights come from the landscape's height map, through
    // the transform when one is given.
    uint32_t scanBuildingPlace(const BuildPlaceChecker::CellRect& rect, HeighTransform* transform,
                               const BuildPlaceChecker::BuildingPlace& rule) const;
    // One cell's verdict for scanPlace: 0 usable, 3 forbidden, 4 too steep.
    using PlaceEvaluator = std::function<uint32_t(const BuildPlaceChecker::CellRect&, int32_t, int32_t,
                                                  const D3DXVECTOR3&, const D3DXVECTOR3&, bool)>;
    // scanBuildingPlace with any cell verdict; with a footprint only the cells it contains
    // are tested.
    uint32_t scanPlace(const BuildPlaceChecker::CellRect& rect, HeighTransform* transform,
                       const PlaceEvaluator& evaluate, const BuildingArea* footprint = nullptr) const;
    // The placement of a configured building centred on a cell, turned by quarter turns.
    uint32_t canBuild(const std::string& name, int32_t x, int32_t y, uint32_t rotation) const;

    // --- tornado and earthquake: dust, random points, buildings in a radius ---
    // The buildings (roads aside) within the radius, in list order; the radius is squared,
    // the boundary counts as inside.
    ObjectList<Building> getBuildingsInRadius(const D3DXVECTOR2& point, float squaredRadius) const;
    // The same, keeping the buildings of one type (16 without configuration) in one state.
    ObjectList<Building> getBuildingsOfKindInRadius(int32_t kind, unsigned state, float x, float y,
                                                    float squaredRadius) const;
    // Hands every resource pile, in list order, to the collector's visit.
    template <class Collector> void collectObjectsInRect(Collector& collector) const {
        QNL::collectObjectsInRect(resourceOuts_, collector);
    }
    // A random point with whole offsets strictly within radius (at least 0.5) of the centre;
    // the centre itself when the point lies off the land (or no point can be drawn).
    D3DXVECTOR2 getRandomPosInRadius(const D3DXVECTOR2& centre, float radius) const;

    // --- debug step, accessors, sun, level start and statistics ---
    // The path agents of the level, made with the path finder; null while there is none.
    PathAgentManager* getPathAgentManager() const { return agentManager_.get(); }
    // The release's dump at level 0: the live-object counters, sizes, navigation and game
    // state ("OBJECTS COUNTERS:" ...), the path-task records, the script memory line and
    // "APP mem: ".
    void printDebugInfo();
    // The sun direction the scripts set (not normalised); the clock's sun colour reads its height.
    D3DXVECTOR3 getSunDir() const;
    void setSunDir(const D3DXVECTOR3& direction);
    // --- map creation (GameMap_Initialisation.cpp, GameMap_LevelStart.cpp) ---
    // Makes a new level from the new game's settings on the level-creation thread, in the
    // logged order "START LEVEL CREATE (mem: N)" ... "END CREATE LEVEL (mem: N)": release,
    // a fresh script session, the land (initMap), the script level director, the resources,
    // the buildings, the navigation, the wild animals, the camera at the start point, no
    // resources under buildings and roads, the water decorations, abilities and bird flocks.
    // The loading window's progress reaches its total. False (logged, the reason kept for
    // getCreateLevelError) when the prepared map's height file cannot be used; the map is
    // then left as it was.
    bool createLevel();
    const std::string& getCreateLevelError() const { return createLevelError_; }
    // The per-map objects of the land size in the game information: the bit sets, the
    // landscape, the resource grids, the path finder with its agents and the building grids.
    // Guarded "GameMap.startMapInitialization".
    void startMapInitialization();
    // Once the terrain is final: a zeroed hazard map, every cell's passability, the path
    // finder's build ("start pathfinding build" ... "end pathfinding build"). Guarded
    // "GameMap.finishMapInitialization".
    void finishMapInitialization();
    // A generated land: heights made by the frame, the start point from the landing (searched
    // when either coordinate is NaN), the landing levelled, the fish bits. Always 0.
    int initMap(bool hasInitialBuildings, float landingX, float landingY);
    // A prepared map's height file: 0, or 1 (logged, kept for getCreateLevelError) when the
    // file cannot be used; nothing of the map is changed then.
    int initMap(MapInfo info, std::string path);
    // A saved level's land of the given size: 0, 6 when the fish block is missing or longer
    // than the land's bits, else the landscape's load code.
    int initMap(LandscapeBlockSource& data, uint32_t landSize);
    // Scatters reeds on shallow and lilies on deeper sheltered water ("GameMap.createWaterDecorations").
    void createWaterDecorations();
    // A citizen or an animal of a configuration, queued for the next births step; null when
    // it cannot be made.
    std::shared_ptr<Human> spawnHuman(const std::string& name, const D3DXVECTOR3& position, bool male, uint32_t age);
    std::shared_ptr<Animal> spawnAnimal(const std::string& name, const D3DXVECTOR3& position, uint32_t age);
    // The heat map of where the resource was produced (up) or consumed (down) in the last
    // days, one byte a cell ((v + 1) * 127.5), handed to the landscape's heat-map texture.
    void refreshStatisticHeatMap(int32_t days, const std::string& name);

    // --- map world API: house comfort, supply notices, counts, user maps, technologies,
    // loot and piles, bridges, queries and shared pivots ---
    // Grown citizens (age at least the kind's adult age) per work role; 0 for a role never
    // counted (the lookup adds no entry). Recounted by refreshProfessionalCounts.
    int32_t getProfessionalCount(const std::string& profession) const;
    int32_t getUnemployedCount() const { return unemployedCount_; }
    // The map script's "hasActiveQuests": true only for a returned boolean true.
    bool hasActiveQuests();
    // The statistic heat map is drawn while registrations outnumber unregistrations.
    void regConsumptionHeatMap(bool on) { consumptionHeatMap_ += on ? 1 : -1; }
    bool isConsumptionHeatMapEnabled() const { return consumptionHeatMap_ > 0; }
    // Learned technologies and the six bonuses: each the product of the multipliers of the
    // learned, configured technologies (1.0 when none). No lock: scripts and the loader change
    // them, jobs read one bonus at a time.
    bool isTechnologyLearned(const std::string& name) const { return learnedTechnologies_.count(name) != 0; }
    void setTechnologyLearned(const std::string& name);
    void updateTechnologiesBonuses();
    void resetTechnologiesBonuses();
    const std::set<std::string>& getLearnedTechnologies() const { return learnedTechnologies_; }
    // A pile of count of one resource at the position, queued with its holder; nothing for
    // a count of 0, an empty name or an unknown one (a level-2 line).
    void createResourceOut(const D3DXVECTOR2& position, const std::string& name, uint32_t count, ObjectUID holder);
    // A building's hand-back: with interrupt the holder's task aimed at the pile stops; the
    // holder's reservation goes, and a given pile goes back to its building or the free queue.
    void releaseTransportStorage(LiveObject* holder, ResourceOut* pile, bool interrupt);
    // A building with the UID, else a pile with it; null when neither.
    ResourceStorage* getStorageByUID(ObjectUID uid) const;
    // The scripts' forms of the pile lookups and hand-back.
    ResourceOut* luaGetHolderTransportStorage(ObjectUID holder) { return getHolderTransportStorage(holder).get(); }
    bool luaAddResourceOutToFreeQueue(ResourceOut* pile);
    // The children asked to move (child UID, UID of the house to avoid or 0), carried out by
    // realRelocateChild at the step's relocation point.
    size_t getChildRelocationCount() const;
    // Shared pivots: free-standing pivots of the scripts, kept in insertion order under a
    // recursive mutex that scripts may hold (lockPivotsMutex) across several calls.
    Pivot addSharedPivot(const std::string& name, const D3DXVECTOR3& position, const D3DXVECTOR3& direction);
    // The first pivot of the name within 0.1 (sum of the axes' differences); false when none.
    bool removeSharedPivot(const std::string& name, const D3DXVECTOR3& position);
    // The pivots of buildings within radius + 20 and the shared ones whose name starts with
    // the prefix, within the radius of the point (3-D, inclusive).
    std::vector<Pivot> getPivotsInRadius(const D3DXVECTOR3& point, float radius, const std::string& prefix);
    // The scripts' own generator (randReset, randSeed, rand), seeded 5489 when made.
    std::mt19937& getScriptRandom() { return scriptRandom_; }
    // The simulation's random stream: the frame's world update and the map's step draw from
    // it and seed their jobs' streams from it, so that a step draws the same numbers on any
    // number of workers. Seeded from the C library's generator on first use.
    RandomStream& simulationRandom() {
        if (!simulationRandomSeeded_) {
            simulationRandom_ = RandomStream::fromShared();
            simulationRandomSeeded_ = true;
        }
        return simulationRandom_;
    }
    void lockPivotsMutex() { sharedPivotsMutex_.lock(); }
    bool tryLockPivotsMutex() { return sharedPivotsMutex_.try_lock(); }
    void unlockPivotsMutex() { sharedPivotsMutex_.unlock(); }
    // The living objects of the agents grid within the radius of (x, z): the nearest one
    // that is dangerous (a wild animal, an enemy citizen), or the most dangerous one (its
    // kind's score plus the hazard of its block) that is free and on the citizen's island.
    LiveObject* findNearestDangerEnemy(const D3DXVECTOR3& position, float radius) const;
    LiveObject* findMostDangerEnemy(LiveObject* citizen, const D3DXVECTOR3& position, float radius) const;
    // Resource sources of exactly the class within the radius that no one is removing now
    // and that the citizen can walk to: all of them, in the grid's order; or the nearest one
    // (the ripest one with ripestFirst) around the citizen's work building, else the citizen.
    std::vector<GameResourceSource*> findResourceSources(const D3DXVECTOR2& position, LiveObject* citizen,
                                                         uint32_t resourceClass, float radius) const;
    GameResourceSource* findNearestResource(Human* citizen, uint32_t resourceClass, float radius,
                                            bool ripestFirst) const;
    // The citizens (kind 0) or the animals (kind 1) of the agents grid within the radius.
    std::vector<LiveObject*> findWorkers(const D3DXVECTOR3& position, float radius, LiveObject* excluded) const;
    std::vector<LiveObject*> findAnimals(const D3DXVECTOR3& position, float radius, LiveObject* excluded) const;
    // The same and the whole lists as script tables.
    int luaFindWorkers(const D3DXVECTOR3& position, float radius, LiveObject* excluded, lua_State* L) const;
    int luaFindAnimals(const D3DXVECTOR3& position, float radius, LiveObject* excluded, lua_State* L) const;
    int luaFindBuildings(const D3DXVECTOR2& position, float radius, lua_State* L) const;
    int luaFindResourceSources(const D3DXVECTOR2& position, LiveObject* citizen, uint32_t resourceClass, float radius,
                               lua_State* L) const;
    int luaGetPivotsInRadius(const D3DXVECTOR3& point, float radius, const std::string& prefix, lua_State* L);
    int luaGetAnimals(lua_State* L) const;
    int luaGetBuildings(lua_State* L) const;
    int luaGetWorkers(lua_State* L) const;
    // Script bridges (each a guarded step "GameMap." + its name calling the map script's
    // method of the name; a missing method stops the program): the action applied, the
    // interface's frame ("updateGUI" with the seconds of the frame), a level ready to play.
    void onActionProcess(uint32_t actionType);
    void updateGUI(uint64_t frameMs);
    void onCreateLevel(bool created);

private:
    std::map<std::string, int32_t> professionCounts_;
    int32_t unemployedCount_ = 0;
    int32_t consumptionHeatMap_ = 0;
    std::set<std::string> learnedTechnologies_;
    mutable std::mutex childRelocationsMutex_;
    std::recursive_mutex sharedPivotsMutex_;
    std::mt19937 scriptRandom_{5489u};
    RandomStream simulationRandom_;
    bool simulationRandomSeeded_ = false;
    std::vector<Pivot> sharedPivots_;
    // Handed out as the grass grid while there is none; stays empty.
    std::vector<uint8_t> noUserMap_;

public:

private:
    mutable std::mutex sunDirMutex_;
    D3DXVECTOR3 sunDir_{0.0f, 0.0f, 0.0f};

    // --- particles: the dust emitter and the buildings' emitters (GameMap_Emitters.cpp) ---
    // Lock order: emitterMutex_, then dustEmitterMutex_ (inside initBuildEmitter), then an
    // emitter's own lock.
    // The particle pass takes buildingsListMutex_ inside emitterMutex_ for its walk, and an
    // emitter's own lock inside both.
public:
    // Makes the dust emitter and its volume on first use ("cfg/grad/tornado.xml" for its
    // motion, "cfg/grad/ground.xml" for its colour, "textures/Dust-diffa.dds").
    void initBuildEmitter();
    // A burst of 2 x width x length particles (rounded up) over the turned box at the
    // terrain under (x, z); an empty box emits nothing. Main thread (the build tools).
    void emitBuildDust(float width, float length, float angle, float x, float z);
    // A burst of 2 x w x l x intensity particles over the inclusive cell rectangle at its
    // centre's terrain height. The disasters' steps of the map update.
    void emitAreaDust(int x0, int y0, int x1, int y1, float intensity);
    // The dust emitter's motion, by the update step "emitterBuildSmoke".
    void updateBuildSmokeEmitter(float seconds);
    // Every building's emitter advanced by the frame's time (milliseconds).
    void updateEmitter(uint64_t frameMs);
    // The particle shaders: the one that reads the scene's depth ("texDepth") or the other.
    // Made on first use. Render thread.
    void bindParticleShaders(RenderDevice& device, bool depth);
    // Makes the particle shaders unless they exist: the level thread makes them before its
    // hand-back, while no frame draws this map.
    void makeParticleShaders();
    // The dust emitter, then the buildings' emitters the camera sees, farthest first.
    void renderEmitters(RenderDevice& device, const Camera& camera);
    // Null until the first burst.
    Emitter* getDustEmitter() const { return dustEmitter_.get(); }
    // Held by the particle pass while it draws the buildings' emitters: a building's emitter
    // is published and deleted under it. Never taken under buildingsListMutex_.
    std::mutex& getEmitterMutex() const { return emitterMutex_; }
    // The last rectangle burst and the bursts' totals.
    struct DustEmission {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        uint32_t particles = 0;
    };
    DustEmission getLastDustEmission() const;
    uint64_t getDustParticleCount() const;
    uint64_t getDustEmissionCount() const;

private:
    struct ParticleShaders;
    // Emits while the count so far is below n; returns how many.
    uint32_t emitDustBurst(float n);
    std::shared_ptr<Emitter> dustEmitter_;
    std::shared_ptr<EmitVolumeAngleCube> dustVolume_;
    std::mutex dustEmitterMutex_;
    mutable std::mutex emitterMutex_;
    std::shared_ptr<ParticleShaders> particleShaders_;
    DustEmission lastDust_;
    uint64_t dustParticles_ = 0;
    uint64_t dustEmissions_ = 0;
    // --- end of particles ---


    Lightning lightning_;
    // Before the object lists: it outlives the brushes of the objects they hold.
    Scene scene_;
    // Serialises the creation and removal of brushes.
    std::mutex sceneMutex_;
    std::vector<std::unique_ptr<AbilityScript>> abilities_;
    // The step's deaths hand icons over beside the frame: held around each push and the
    // taking of the list only (a leaf lock).
    std::mutex iconsObjectsMutex_;
    std::vector<IconsObject*> iconsObjects_;
    // Held around the pushes and the taking of the list only (a leaf lock).
    std::mutex keptBuildingsMutex_;
    std::vector<std::shared_ptr<Building>> keptBuildings_;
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
    // Insertions into and removals from strangers_ alone, held for no call out: the main
    // thread's hit test walks the list while the step runs, and a script's hit test inside
    // the step never waits for it.
    mutable std::mutex strangersListMutex_;
    ObjectList<Human> strangers_;
    std::array<float, 6> technologies_{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    mutable std::mutex lootMutex_;
    std::vector<LootDesc> lootDescs_;
    // Insertions into and removals from roads_ alone, held for no call out: the frame's
    // selection lookup searches the list while the step runs.
    mutable std::mutex roadsListMutex_;
    ObjectList<Building> roads_;
    // Insertions into and removals from buildings_ alone, held for no call out: the main
    // thread's hit test walks the list while the step runs.
    mutable std::mutex buildingsListMutex_;
    ObjectList<Building> buildings_;
    // Placements made while held (holdPlacements), in the order made, each marked true for
    // the road list. The mutex is taken before a list mutex, never inside one.
    std::atomic<uint32_t> placementHolds_{0};
    std::atomic<size_t> heldPlacementsSize_{0};
    mutable std::mutex heldPlacementsMutex_;
    std::vector<std::pair<std::shared_ptr<Building>, bool>> heldPlacements_;
    // Keeps the placement for the end of the holds; false when none lasts.
    bool holdPlacement(std::shared_ptr<Building>& placement, bool road);
    std::shared_ptr<Building> findHeldPlacement(uint32_t uid) const;
    void insertBuilding(std::shared_ptr<Building> building);
    void insertRoad(std::shared_ptr<Building> road);
    int releases_ = 0;
    int saveRequests_ = 0;
    // A save asked for and not yet handed to the frame; under the save mutex.
    std::mutex saveMutex_;
    bool saveRequested_ = false;

    uint16_t landSize_ = 0;
    // The land size's grids: resource, upkeep and fish grids (none for 0).
    void followLandSize(uint16_t size);
    // Taken where landscape_ is replaced and by the frame's finishHeightMapGeneration.
    std::mutex landscapeMutex_;
    StartPoint startPoint_;
    std::string createLevelError_;
    int initMap(UserMap& userMap, bool hasInitialBuildings);
    int loadLevelSteps(const pugi::xml_document& level, const pugi::xml_document& info, LandscapeBlockSource* blocks,
                       LevelLoadProgress& progress);
    // The steps after the heights: with guardEachStep (the generated map) the landscape's
    // finish and the fish bits are guarded steps of their own.
    void initMapFromHeights(bool guardEachStep);
    void generateResourceObjects(std::vector<ResourceSourceGenerationConfig>& list, int32_t total,
                                 int32_t& tests, WindowLoading* loading);
    void generateAnimals(uint32_t wanted, WindowLoading* loading);
    void removeResourcesUnderBuildings(WindowLoading* loading);
    std::unique_ptr<Landscape> landscape_;

    // --- expeditions ---
    mutable std::mutex expeditionsMutex_;
    uint32_t expeditionTimer_ = 0;
    std::vector<Expedition> expeditions_;

    // --- construction queue, build work and damage ---
    mutable std::mutex constructionMutex_;
    std::deque<uint32_t> constructionQueue_;
    std::mutex buildWorkMutex_;
    std::map<uint32_t, int32_t> buildWork_;
    std::mutex damageMutex_;
    std::map<uint32_t, uint32_t> buildingDamage_;

    // --- skeletons, dresses and visual buildings ---
    // Lock order: skeletonsMutex_ before dressMutex_.
    std::mutex skeletonsMutex_;
    std::vector<std::pair<LiveObject*, std::string>> skeletonChanges_;
    std::mutex dressMutex_;
    std::vector<Human*> dressChanges_;
    std::mutex visualBuildingsMutex_;
    std::deque<uint32_t> visualBuildings_;

    // --- world operations of the step ---
    uint32_t transportWaysTimer_ = 0;
    std::mutex buildingRemoveMutex_;
    ObjectList<Building> buildingRemove_;
    // --- resources, piles and falling objects ---
    mutable std::mutex growingSmallMutex_;
    std::vector<std::unique_ptr<GameGrowingResource>> resourcesGrowingSmall_;
    mutable std::mutex growingSmallNewMutex_;
    std::vector<std::unique_ptr<GameGrowingResource>> resourcesGrowingSmallNew_;
    mutable std::mutex resourceSourcesNewMutex_;
    ResourceSourceList resourceSourcesNew_;
    mutable std::mutex bigGridUpdatesMutex_;
    std::vector<ObjectUID> bigGridUpdates_;
    mutable std::mutex smallGridUpdatesMutex_;
    std::vector<ObjectUID> smallGridUpdates_;
    mutable std::mutex fallingMutex_;
    std::vector<FallingObject> fallingObjects_;
    std::vector<FallingObject> fallingObjects2_;
    ObjectList<ResourceOut> resourceOuts_;
    std::mutex resourceOutNewMutex_;
    std::vector<std::pair<std::shared_ptr<ResourceOut>, ObjectUID>> resourceOutNew_;
    std::mutex resourceOutRemoveMutex_;
    std::vector<ObjectUID> resourceOutRemove_;
    // --- house caches, professions and relocation ---
    // Shared by the lookups of the caches made already: the citizens' planning jobs ask at once.
    mutable std::shared_mutex houseCachesMutex_;
    std::map<ObjectUID, HouseDataCache*> houseDataCaches_;
    void clearHouseDataCaches();
    std::mutex professionMutex_;

    // --- notices, hazard map, passability and islands ---
    // The supply notices: on true, the key's text in the game log and event 20 with the word.
    static void notifyLowFood(bool arisen);
    static void notifyLowHeat(bool arisen);
    static void notifyLowTool(bool arisen);
    static void notifyNoBarn(bool arisen);
    static OneTimeNotifier<bool> makeNotice(void (*callback)(bool));
    OneTimeNotifier<bool> notifierFood_ = makeNotice(&GameMap::notifyLowFood);
    OneTimeNotifier<bool> notifierHeat_ = makeNotice(&GameMap::notifyLowHeat);
    OneTimeNotifier<bool> notifierTool_ = makeNotice(&GameMap::notifyLowTool);
    OneTimeNotifier<bool> notifierBarn_ = makeNotice(&GameMap::notifyNoBarn);
    std::vector<uint8_t> hazardMap_;
    uint16_t hazardMapSize_ = 0;
    std::atomic<bool> hazardMapUpdateFlag_{false};
    std::set<uint16_t> humansIslands_;

    // --- building paths ---
    std::unique_ptr<BuildingWaysGrid> buildingWaysGrid_;
    std::unique_ptr<BuildingPlaceGrid> buildingPlaceGrid_;
    BuildingsWaysTask buildingsWaysTask_;
    mutable std::mutex houseWaysMutex_;
    std::map<uint32_t, const HouseWaysInfo*> houseWays_;
    BarnsNavigation barnsNavigation_;
    std::mutex updatingZonesMutex_;
    std::vector<UpdatingZone> updatingZones_;

    // --- climate, grass and fish ---
    mutable std::mutex uint8MapsMutex_;
    std::map<std::string, Array2D<uint8_t>> uint8Maps_;
    uint32_t grassUpdateCursor_ = 0;
    // One bit per land cell, row by row, in 64-bit words.
    mutable std::mutex fishMutex_;
    std::vector<uint64_t> fishGrid_;
    std::unique_ptr<SeaFishRender> seaFish_;
    std::bitset<luaEventListenerCount> luaEventListeners_;

public:
    // --- the level's path finder, roads and the scripts' pavement cell types ---
    // (W - 1) x (W - 1) cells, made with the landscape; null before.
    PathfindingA* getPathfinder() const { return pathfinder_.get(); }
    // The path finder's quad tree; null without a landscape.
    MapQuadTree* getQuadTree() const { return pathfinder_ ? pathfinder_->getQuadTree() : nullptr; }
    // Inserts a road into the road list after the roads of an equal UID; null is ignored.
    // While placements are held it waits with the held placements instead.
    void addRoad(std::shared_ptr<Building> road);
    // Marks the road object whose minimum cell is (x, y) for removal (flag 0x2) and queues it;
    // the next removal step frees its cell. Nothing when there is none.
    void deleteRoad(int32_t x, int32_t y);
    // The script method "hasPavement" of tile (tileX, tileY); false unless it answers true.
    bool hasPavement(int32_t tileX, int32_t tileY);
    // The script method "refreshPavementCellTypes" over the cell rectangle; no result.
    void refreshPavementCellTypes(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    // --- map world API: buildings, roads and resources ---
    // A building of the configuration ("" or "Terramorphing": none) that is on no list of the
    // map: 1 by 1 unless the configuration is a cell building. Null (one level-2 line) for a
    // name that is not configured.
    std::shared_ptr<Building> newBuilding(const std::string& name, const D3DXVECTOR2& position, float angle,
                                          int32_t width, int32_t length, uint32_t uid);
    // A terramorphing area (no configuration) over the cells; always claims its path cells.
    std::shared_ptr<Building> createTerramorphingArea(const D3DXVECTOR2& position, int32_t width, int32_t length,
                                                      const std::vector<TerramorphingCell>& cells, uint32_t uid = 0,
                                                      const pugi::xml_node* node = nullptr, uint32_t version = 0);
    // Sets the undergrowth exclusion bits of the cell rectangle (both ends included), clamped
    // to the land. Under lockPlacementGround.
    void markNoUndergrowthRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Held by a placement around each of its ground writes (the grass, the undergrowth bits,
    // the path-finder cells under it): two placers on the workers never write them at once.
    std::unique_lock<std::mutex> lockPlacementGround() const {
        return std::unique_lock<std::mutex>(placementGroundMutex_);
    }
    // False outside the land.
    bool isNoUndergrowth(int32_t x, int32_t y) const;
    // The road object whose minimum cell is (x, y), the lowest UID first; null when none.
    Building* findRoad(int32_t x, int32_t y) const;
    // The road-removal tool on a built road's cell centre: a marked "Road" object queued for
    // construction there, unless a road object holds the cell already.
    void orderRoadRemoval(float x, float y);
    // The grid way between two cells, each point rounded down; empty when there is none.
    std::vector<D3DXVECTOR2> sketchRoad(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Finished road at once along the sketched way: every open-ground cell of the grid
    // becomes road (stone road for "Stone_road") with its landscape kind, and loses its
    // resources. Other cells, and cells outside the grid, are left alone.
    void createRoad(const std::string& name, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    bool findGridPath(const D3DXVECTOR2& from, const D3DXVECTOR2& to, std::vector<D3DXVECTOR2>& way) const;
    // Open ground; with road also a plain road cell (outside the grid counts as open ground).
    bool isRoadCellFree(int32_t x, int32_t y, bool road) const;
    // The stored height of vertex (trunc x, trunc y); -10 outside the height map.
    float getTerrainHeight0(float x, float y) const;
    // The removal queue's companions (the queue itself: addResourceToRemove and the others).
    bool isResourceQueuedForRemoval(ObjectUID uid) const;
    bool prioritizeResourceRemove(ObjectUID uid);
    void getRemovingResources(std::vector<ObjectUID>& out) const;
    // The place test of a resource kind: heights strictly between the limits, the slope within
    // its limits, above water and away from water when asked.
    bool isResourcePlaceValid(const D3DXVECTOR2& position, const ResourceSourceConfig& config, float minHeight,
                              float maxHeight, uint32_t minSlope, uint32_t maxSlope, bool aboveWater,
                              bool waterTest, float waterRadius) const;
    // Flood damage is damageUnderwaterBuildings; these follow a change of the heights.
    void refreshAfterTerrainChange();
    // Moves x and z onto the nearest passable navigation point within 0.75; false (the point
    // unchanged) without landscape or such a point.
    bool snapToNavigationNode(D3DXVECTOR3& position) const;
    // The script forms: a wrong name or a cell off the path grid gives nil or nothing, with
    // one level-2 line, instead of stopping the game.
    Building* luaCreateBuilding(const std::string& name, float x, float y, float angle, int32_t width,
                                int32_t length, uint32_t uid);
    Building* luaFindRoad(int32_t x, int32_t y) const;
    void luaDeleteRoad(int32_t x, int32_t y);
    void luaCreateRoad(const std::string& name, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // A table of {x, y} points.
    int luaSketchRoad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, lua_State* L) const;
    bool luaIsNearWater(const D3DXVECTOR2& position, float radius) const { return isNearWater(radius, position); }
    // Script additions: finished at once (angle in radians, or a quarter-turn number 0 to 3),
    // and a terramorphing area of a height-transform type (0 flatten slope, 1 vertical,
    // 2 ramp, 3 hill; any other: heights kept) centred on a cell. Nil off the map.
    Building* addConstructedBuilding(const std::string& name, float x, float y, float angle, int32_t width,
                                     int32_t length);
    Building* addConstructedBuildingWithAngleNum(const std::string& name, float x, float y, uint32_t angleNumber,
                                                 int32_t width, int32_t length);
    // A building site placed by a script: the footprint inside the map and suitable, flattened
    // by a median filter when needed; nil otherwise.
    Building* addBuilding(const std::string& name, float x, float y, float angle);
    // A dragged area building (a field, a garden, a pasture) between two corners, turned by
    // quarter turns; nil when too small or unsuitable.
    Building* addSizebleBuilding(const std::string& name, float x1, float y1, float x2, float y2,
                                 uint32_t angleNumber);
    Building* addTerramorphingArea(int32_t type, int32_t centreX, int32_t centreY, int32_t width, int32_t length,
                                   int32_t value, float amount);
    // The footprint's bounding box lies in [0, N - 1.1] on both axes (N the land size); the
    // configuration's size counts when it has one. out (optional) receives the area.
    bool isBuildingAreaInMap(const D3DXVECTOR2& centre, const BuildingConfig* config, float angle, int32_t width,
                             int32_t length, BuildingArea* out) const;
    // A saved building's centre from its cell; false when its footprint leaves the map.
    bool buildingPositionFromCell(D3DXVECTOR2& out, const BuildingConfig* config, int32_t cellX, int32_t cellY,
                                  float angle, int32_t width, int32_t length) const;

private:
    // One bit per land vertex, row by row; sized with the land.
    std::vector<uint64_t> noUndergrowthBits_;
    mutable std::mutex placementGroundMutex_;
    // A level-2 line and false for a cell outside the path grid.
    bool scriptCellInGrid(const char* call, int32_t x, int32_t y) const;
    // Step 5 of the creation: the removal queue, the "trouble" count and the build mask.
    void prepareBuildingGround(Building& building, bool buildMask);
    void removeRoadEntry(const std::shared_ptr<Building>& road);
    void removeBuildingEntry(const std::shared_ptr<Building>& building);

private:
    // The owners of the manager's agents forget them, then the manager goes; the path
    // finder stays.
    void deletePathAgentManager();

    std::unique_ptr<PathfindingA> pathfinder_;
    // Made right after the path finder and handed it; deleted with it or by the release.
    std::unique_ptr<PathAgentManager> agentManager_;
    // --- building grids and navigation settings ---
public:
    // New building grids over the landscape (none without one).
    void createBuildingGrids();
    void releaseBuildingGrids();
    // The navigation settings and collision models, made with the map.
    PathfinderInfo* getPathfinderInfo() const { return pathfinderInfo_.get(); }
    // The building standing at a point of a building cell, or null (place grid).
    Building* findBuildingAt(float x, float y) const;

private:
    std::unique_ptr<PathfinderInfo> pathfinderInfo_;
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

// Whether the resource is configured; a level-2 line when not (a script's wrong name answers
// nil or does nothing instead of stopping the game).
bool scriptKnowsResource(const std::string& name);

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

// Empties the containers while holding the mutex.
template <class Mutex, class... Lists> void clearUnderLock(Mutex& mutex, Lists&... lists) {
    std::lock_guard<Mutex> lock(mutex);
    (lists.clear(), ...);
}

// Deletes every object of a list of owning pointers, then empties it.
template <class List> void deleteAllObjects(List& objects) {
    for (auto* object : objects)
        delete object;
    objects.clear();
}

// A citizen or stranger, or an animal, of a configuration at a position, not yet in a list;
// null when no path agent can stand there. An unknown name stops the program. A skeleton
// given (a loaded citizen's) is applied before the citizen is placed.
std::shared_ptr<Human> createHuman(const D3DXVECTOR3& position, bool male, uint32_t age, const std::string& extra,
                                   const std::string& name, const std::string& skeleton = std::string());
std::shared_ptr<Animal> createAnimal(const D3DXVECTOR3& position, bool male, uint32_t age, const std::string& extra,
                                     const std::string& name);

// Whether a resource-source kind lives in the big-resource grid: every resource class but
// exactly 8 (plants) or 32 (herbs).
bool isBigResource(const ResourceSourceConfig& config);

// The simulation of one frame: the scripts' update, the map update in slices of at most
// 500 ms, then the once-per-frame visual jobs.
void gameUpdate(uint64_t stepMs, uint64_t frameMs);

// Calls slice(sliceMs, frameMs, laterSlice) for every slice of a frame step: slices of at
// most 500 ms, the frame time in the first only; a frame with a step of 0 and a frame time
// gets one slice of 0 ms; none when both are 0.
void forEachSimulationSlice(uint64_t stepMs, uint64_t frameMs,
                            const std::function<void(uint64_t, uint64_t, bool)>& slice);

// The order in which runJobsAndWait hands a batch to the task manager, whose workers take the
// first ready job in posting order: first the waiting jobs that others of the batch wait for
// (a list's barrier and execution), then the ready jobs, then the waiting jobs that nothing
// of the batch waits for (the plannings). So a list's next phase starts as soon as its own
// phase ends, not after the update jobs of the lists behind it, and its plannings still come
// after the update jobs that a barrier waits for. The batch's own order is kept within each
// group; a batch without waiting jobs goes as it is.
std::vector<std::shared_ptr<AsyncJob>> batchPostingOrder(const std::vector<std::shared_ptr<AsyncJob>>& jobs);

// Posts the jobs (in batchPostingOrder) and waits for them, last first; whileWaiting (when
// set) runs between. The first postedAhead jobs of the list were posted already (the same
// jobs, by postLiveListJobsAhead, in any order). While scripts are debugged, and for a batch
// too small for a hand-over (onPoster, with nothing posted ahead), runs them one after
// another on this thread instead, in list order, then whileWaiting.
void runJobsAndWait(const std::vector<std::shared_ptr<AsyncJob>>& jobs,
                    const std::function<void()>& whileWaiting = std::function<void()>(),
                    size_t postedAhead = 0, bool onPoster = false);

// What appendLiveListJobs makes a batch of for the lists before their plannings are made, in
// the order batchPostingOrder gives these jobs in the whole batch.
std::vector<std::shared_ptr<AsyncJob>> liveListJobsAhead(const std::vector<LiveListJobs>& lists);

// Posts liveListJobsAhead of the lists and returns how many it posted (runJobsAndWait's
// postedAhead for the whole batch): none while scripts are debugged, where runJobsAndWait
// runs them all.
size_t postLiveListJobsAhead(const std::vector<LiveListJobs>& lists);

// One level-0 line with the script heap of the game's script machine: "LUA mem [Shared lua: "
// KiB " KiB]"; 0 KiB when there is no script machine. Waits at most lockWait for the state
// lock (the crash report calls it): when another thread holds it longer, the line says that
// it was skipped.
void logLuaMemoryUsage(std::chrono::milliseconds lockWait);

// A live object free for work: no important task, not the citizen the player steers, not
// dying and, with noRider, riding no animal.
bool isLiveObjectAvailable(LiveObject* object, bool noRider);
// The same for a citizen, without finding out its kind.
bool isLiveObjectAvailable(Human* citizen, bool noRider);

// A height change from a to b split at water level (0): the part under water and the part
// above it. Only the parts named are written.
void splitRangeAtZero(float a, float b, float& underWater, float& aboveWater);

} // namespace QNL
