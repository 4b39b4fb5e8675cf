// The common base of every moving inhabitant of the map: citizens, strangers and animals.
// One object is a store of what it carries, a script object with optional callbacks, the
// owner of a skeletal character, of a path agent and of a queue of AI tasks, and has needs
// (health, satiety, water, warmth), a disease, an age and a house.
//
// Threads: the map's update, planning and execution jobs run on the task manager's workers,
// one worker per object and job; scripts and other objects' tasks may touch the object at
// the same time. Locks, never nested with each other: the disease lock (the disease
// reference only), the needs lock (health) and the task-queue lock (every queue operation;
// recursive). No task steps or ends under the task-queue lock: both may call scripts, and a
// script that holds the script lock may queue on, count or clear this object meanwhile. The
// running task lives until its step returns; only its step's thread touches it meanwhile.
// The needs, timers, flags and the cached speed and efficiency are atomics without a lock.
// The object lives in shared pointers; derived classes allocate it from their pools.
#pragma once

#include "game/citizens/AiTaskQueue.h"
#include "game/world/BuffList.h"
#include "game/world/ResourceStorage.h"

#include <engine/scene/BrushHandle.h>

#include <plat/d3dx.h>

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QNL {

class Building;
class TaskScript;
class PathAgent;
class QuadTreeOptimized;
class SkeletalCharacter;
struct DiseaseConfig;

// A point that a living object occupies or walks to.
struct OccupiedPoint {
    ObjectUID uid = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// A static obstacle near the object: its centre (x, height, y) and its radius.
struct alignas(16) LiveObstacle {
    float x = 0.0f;
    float h = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
};

class LiveObject : public ResourceStorage, public BuffList {
public:
    static constexpr uint32_t needsMax = 1000000;
    static constexpr uint32_t heatNormal = 769230;
    static constexpr uint32_t healthMax = 100;
    static constexpr uint32_t needThreshold = 300000;
    static constexpr uint64_t seasonMs = 3000000;
    static constexpr float hiddenHeight = -1000.0f;

    // kind: 1 for an animal, 0 for a citizen.
    LiveObject(bool male, uint8_t age, uint8_t kind, const std::string& luaClassName);
    ~LiveObject() override;
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;

    // --- position (the agent's; scripts and the map move the object with teleportTo) ---
    D3DXVECTOR2 getPos() const override;
    void setPos(float, float) override {}
    void setPos(const D3DXVECTOR2&) override {}
    void onTransform() override {}

    // --- save and load ---
    // The storage's reader ("strg"); it serves as the buff list's entry too, which this class
    // calls by name.
    void load(const pugi::xml_node& node) override { ResourceStorage::load(node); }
    // Appends "l_o" (and "hb" when there are buffs) to the object's node.
    void save(pugi::xml_node& node) const override;
    // Reads "l_o" and "hb" of the object's node; false (logged, nothing changed) without "l_o".
    virtual bool load(const pugi::xml_node& node, int version);
    // Once every living object of a loaded level exists: the queued tasks find the objects
    // that were not loaded yet when they were made.
    void finishLoadedTasks();

    // --- the per-object update of the map's update job ---
    void update(uint64_t simulationMs, uint64_t frameMs) override;

    // --- what the object carries: one kind at a time, within its carrying capacity ---
    void setResourceCount(const std::string& name, unsigned count) override;
    bool canDeposit(const ResourceList& list) const override;
    bool deposit(const ResourceList& list) override;
    // As the storage, then the load factor (a load reads the carried resources through it).
    bool depositReserved(const ResourceList& list) override;
    bool retrieve(const ResourceList& list) override;
    void clearStorage() override;

    // Recomputes speed and work efficiency.
    void onBuffsChanged() override;

    virtual std::string getName() const { return "DefaultName"; }
    virtual void setName(const std::string&) {}
    virtual float getRadius() const { return 0.3f; }
    virtual float getSphereRadius() const { return 1.0f; }
    virtual D3DXVECTOR3 getSphereCenter() const { return D3DXVECTOR3(0.0f, 0.0f, 0.0f); }
    virtual std::string getAnimationDie() { return std::string(); }
    virtual uint32_t getWork(uint32_t amount) const;
    virtual int32_t getHappiness() const;
    virtual uint32_t getHappinessMax() const;
    virtual void setSkeleton(const std::string& name);
    virtual void initSkeleton(const std::string& name);
    virtual std::string getSkeletonName() const { return skeletonName_; }
    virtual uint32_t updateChildbearingTimer(uint32_t ms);
    virtual uint32_t getSatietyMax() const { return needsMax; }
    virtual float getSatietyCoefficient() const { return 1.0f; }
    virtual bool isHungry() const { return satiety_ < needThreshold; }
    // Satiety rises by the amount up to its maximum; a citizen also takes the food's effects.
    virtual void eat(uint32_t amount, const std::string& food);
    virtual bool isThirst() const { return waterSatiety_ < needThreshold; }
    virtual uint32_t getWaterSatietyMax() const { return needsMax; }
    virtual bool isFrozen() const { return heat_ < needThreshold; }
    virtual uint32_t getHeatNormal() const { return heatNormal; }
    virtual uint32_t getHeatMax() const { return needsMax; }
    virtual uint32_t getHealthMax() const { return healthMax; }
    virtual void setDisease(const DiseaseConfig* disease);
    virtual void setHouse(Building* house);
    virtual void dropHouse() { resetHouse(); }
    virtual uint32_t getCarryingCapacity() const { return 4294967295u; }
    virtual void clearAllTasks();
    virtual bool haveBrushes() const { return !brushes_.empty(); }
    virtual void updateBrushes();
    virtual bool hasNeeds() const { return true; }
    // Creates the agent at the start position, fills the needs, draws the dead age; false
    // when no agent can be had (the creator then drops the object).
    virtual bool initFromConfig(const D3DXVECTOR3& position);
    virtual void updateFrame(uint64_t) {}
    // The one-step update: childbearing, buffs, the character's animation.
    virtual void update(uint64_t elapsedMs);
    virtual void execTasks(uint64_t) {}
    virtual void planTasks() {}
    virtual void logDeath(const std::wstring&, const D3DXVECTOR2&) {}
    virtual void giveBirth() {}
    virtual void die(const std::string& animation, const std::string& logText);
    virtual float getModelRotateAngle() const { return 1.57f; }
    virtual void leaveLoot() {}
    virtual void updateMesh();
    virtual void onNewAge();
    virtual void updateLoadFactor();
    virtual uint8_t rollDeadAge() { return 255; }
    virtual float getBaseSpeed() const { return 1.0f; }
    virtual float getCurrentSpeed() const;
    virtual float getWorkEfficiency() const;

    // --- needs ---
    uint32_t getSatiety() const { return satiety_; }
    uint32_t getWaterSatiety() const { return waterSatiety_; }
    uint32_t getHeat() const { return heat_; }
    // Return the new hunger (setSatiety); below 30 % in survival mode a need cannot fall.
    bool setSatiety(uint32_t value);
    void setWaterSatiety(uint32_t value);
    void setHeat(uint32_t value);
    uint32_t getHealth() const;
    void setHealth(uint32_t value);
    void damage(uint32_t amount, ObjectUID source = 0, uint32_t extra = 0);

    // --- disease ---
    const DiseaseConfig* getDisease() const;
    bool isDiseased() const { return getDisease() != nullptr; }
    bool isDiseaseImmunity() const { return immunityTime_ != 0; }
    uint32_t getImmunityTime() const { return immunityTime_; }

    // --- age and childbearing ---
    uint8_t getAge() const { return age_; }
    void setAge(uint8_t age);
    uint8_t getDeadAge() const { return deadAge_; }
    uint8_t updateAge();
    uint64_t getBirthTime() const { return birthTime_; }
    uint32_t getChildbearingTimer() const { return childbearingTimer_; }
    void setChildbearingTimer(uint32_t ms) { childbearingTimer_ = ms; }
    uint8_t getChildbearingChance() const { return childbearingChance_; }
    void setChildbearingChance(uint8_t chance) { childbearingChance_ = chance; }
    bool isChildbearing() const { return childbearingTimer_ != 0 && childbearingChance_ != 0; }

    // --- flags ---
    bool isMale() const { return flags_ & flagMale; }
    uint8_t getType() const { return kind_; }
    bool isAnimal() const { return kind_ == 1; }
    void initDieStatus() { flags_ |= flagDieStatus; }
    bool isDieStatus() const { return flags_ & flagDieStatus; }
    bool isVisible() const { return flags_ & flagVisible; }
    void setVisible(bool visible);
    bool getSurvivalMode() const { return flags_ & flagSurvival; }
    void setSurvivalMode(bool on);
    bool isReserved() const { return reserved_.load() != 0; }
    bool reserve();
    // Always true, reserved or not.
    bool unreserve();

    // --- house and the building the object is inside ---
    Building* getHouse() const;
    void resetHouse();
    // After a navigation change: moves the object off the cells of a building in its state 2
    // (an island of one area) to the nearest ground node.
    void leaveEnclosedIsland() { ejectFromBuildingCell(); }
    bool isInside() const { return !insideBuilding_.expired(); }
    bool isInsideBuilding() const { return isInside(); }
    Building* getInsideBuilding() const;
    void exitBuilding();
    void setInsideBuilding(Building* building);

    float getSpeedWalk() const { return currentSpeed_; }
    float getLoadFactor() const { return loadFactor_; }
    float getCachedWorkEfficiency() const { return workEfficiency_; }
    float getHappinessScale() const;
    bool isUserControl() const;
    std::string getTextHint() const;
    void setTextHint(const std::string& text);
    void resetTextHint() { setTextHint(std::string()); }
    std::string getDieLogKey() const;
    void logDeathDetails() const;

    // --- task queue ---
    // Takes a task newly made from the task pool.
    void addTask(AiTask* task);
    // False when the queue was full and refused the task.
    bool addTaskShared(const std::shared_ptr<AiTask>& task);
    // Queues a script task, then runs its "onInit".
    void addScriptTask(TaskScript* task);
    // Task builders: each makes its task in the task pool and queues it. The forms taking a
    // building pointer are the scripts'; a null building is logged and queues nothing.
    void addTaskWait(uint64_t ms);
    void addTaskStand(uint64_t ms);
    void addTaskSetHint(const std::string& hint);
    void addTaskResetHint();
    void addTaskPlayAnimation(const std::string& animation, bool fromStart);
    void addTaskPlayAnimationOnce(const std::string& animation, const std::string& sound);
    void addTaskAttachModel(const std::string& model);
    void addTaskWork(uint32_t ms, const std::string& animation, const std::string& sound);
    void addTaskWalkTo(const D3DXVECTOR3& target, const std::string& animation, float r, float max);
    // A walk with the default arrival radius and max as its length limit.
    void addTaskWalkTo(const D3DXVECTOR3& target, const std::string& animation, float max);
    void addTaskCallEvent(Building* building, const std::string& event, int32_t p1, int32_t p2);
    void addTaskReserveLiveObject(ObjectUID target, bool reserve);
    // Queue the exchange of {resource: count} with a storage.
    void addTaskDepositInventory(const Building& storage, const std::string& resource, unsigned count);
    void addTaskDepositInventory(Building* storage, const std::string& resource, unsigned count);
    void addTaskRetrieveFromStorage(ObjectUID storage, const std::string& resource, unsigned count);
    void addTaskRetrieveFromStorage(const Building& storage, const std::string& resource, unsigned count);
    // Raises (count >= 0, at once) or lowers (count < 0, when the task is released) the
    // building's put reservation of the resource.
    void addTaskBuildResourceReservation(Building* storage, const std::string& resource, int32_t count);
    // The tasks with another living object or with the object itself, as scripts queue them.
    // A missing target (or animal) logs an error and queues nothing.
    void addTaskWalkToLiveObject(const std::string& animation, LiveObject* target, bool correct);
    void addTaskFollow(const std::string& animation);
    void addTaskReserveLiveObject(LiveObject* target, bool reserve);
    void addTaskDie(const std::string& logText, const std::string& animation);
    void addTaskRotate(const D3DXVECTOR2& direction);
    void addTaskBindDonkey(LiveObject* animal, bool bind);
    // The attack starts at its first stage; the loot goes to the building (null for none).
    void addTaskKill(LiveObject* target, uint32_t damage, Building* lootBuilding);
    void addTaskHeal(uint32_t time);
    void addTaskEquip(const std::string& resource);
    void addTaskBuff(const std::string& buff);
    void addTaskStudy(uint32_t amount);
    void addTaskEat(uint32_t amount, const std::string& food);
    // When a queued task takes from that storage, aborts the front task (the executor then
    // drops the queue) and answers true. A front task stepping on another thread fails as
    // its step returns.
    bool hasTaskWithTarget(ObjectUID storage);
    uint32_t getTasksCount() const;
    bool haveTasks() const { return getTasksCount() != 0; }
    // The same without the task-queue lock, as the queue stood at its last change: for the
    // slice's execution and planning, which test the queue of every object.
    bool haveQueuedTasks() const;
    bool haveImportantTask() const;
    bool isDieingTask() const;
    // Hints for a job that steps the objects of a list one after another: a few objects ahead
    // it asks for the lines of the object that a task step reads first, and nearer for what
    // they point to (the front task, the agent, the character). Only the caches see them.
    void prefetchOwnLines() const;
    void prefetchStepData() const;
    // Nearer still: the character's current line, which the animation tasks read.
    void prefetchAnimationLine() const;
    // The lines the death pass reads (age, needs, health, house, flags).
    void prefetchDeathCheckLines() const;
    // The dying task is at the front and has had its first step.
    bool hasDyingTaskRun() const;
    bool hasMineTaskFor(ObjectUID target) const;
    std::string getTasksDescription() const;
    // Runs the front task for one slice; finished tasks leave and the next starts at once.
    // What a step or another thread changed in the queue meanwhile is seen after the step: a
    // running task no longer at the front ends the turn.
    void execCurrTask(uint64_t elapsedMs);
    // Appends the object's position and the targets of its queued walks.
    void getOccupiedPoints(std::vector<OccupiedPoint>& points) const;

    // --- movement ---
    // A new agent of the map's agent manager near the position (the old one removed); false
    // when the map has no built navigation or no place for it there.
    bool createPathAgent(const D3DXVECTOR3& position);
    PathAgent* getPathAgent() const { return agent_; }
    // --- mining, resource and building tasks (also script methods) ---
    // Each queues its task; a nil building stands for none (id 0). Without a source nothing
    // is mined or picked: the call is logged and queues nothing.
    void addTaskMineResource(class GameResourceSource* source, Building* building);
    void addTaskPickResource(class GameResourceSource* source);
    void addTaskCreateResource(const std::string& resType, const D3DXVECTOR2& position);
    void addTaskConstruct(Building* building, int32_t work);
    void addTaskRepair(Building* building, int32_t work);
    void addTaskHeating(Building* building);
    void addTaskExit();
    void addTaskEnter(Building* building);
    // Only a citizen visits: for another object the call is logged and queues nothing.
    void addTaskApplyVisitor(Building* building, bool apply);
    void addTaskReservePlantCell(Building* building, uint32_t cellIndex, bool addReserve);
    void addTaskAddResourceToBuilding(Building* building, const std::string& resType, uint32_t count);
    void addTaskRemoveResourceFromBuilding(Building* building, const std::string& resType, uint32_t count);

    // A weak reference to this object; empty for an object that is not shared.
    virtual std::weak_ptr<LiveObject> getWeakPtr() { return std::weak_ptr<LiveObject>(); }
    // The agent's manager is going: keeps the last position and drops the agent.
    void forgetPathAgent();
    D3DXVECTOR3 getPos3D() const;
    float getHeight() const { return height_; }
    D3DXVECTOR2 getDir() const { return D3DXVECTOR2(facingX_, facingY_); }
    void setDir(const D3DXVECTOR2& dir);
    uint8_t getCellType() const { return cellType_; }
    // Answers the previous cell type. An object without an agent gets one at the point when
    // the map's navigation is built.
    uint8_t teleportTo(const D3DXVECTOR2& point);
    void refreshGround();
    // Turns the facing towards a direction at 180 degrees per second; true when it already
    // points there.
    bool rotateTo(const D3DXVECTOR2& target, uint64_t ms);
    void stopMoving();
    bool canWalk(const D3DXVECTOR2& point) const;
    bool canWalk(const D3DXVECTOR3& point) const { return canWalk(D3DXVECTOR2(point.x, point.z)); }
    // canWalk to a point of the given navigation leaf (null: none), the leaf found already.
    bool canWalkTo(const QuadTreeOptimized* leaf) const;
    D3DXVECTOR3 findRandomWalkPos(float distance, float shortest, float longest) const;
    // Rebuilds the nearby static obstacles on their timer and offers them to the agent.
    void refreshObstacles(uint64_t ms);
    // The player's direct steering of the controlled citizen: steps of at most 15 ms, pushed
    // out of obstacles and kept on walkable ground.
    void moveByInput(const D3DXVECTOR3& velocity, uint64_t ms);
    // The first-person walk of one frame: dir has length 0 standing, 1 walking, 4 running.
    // Faces the walking direction, plays the walk animation and steps for the game step.
    // Does nothing for a dead object or one without a path agent.
    void updateMoveAnimation(const D3DXVECTOR3& dir, uint32_t gameStep);
    // Leaves the cells of a building in its state 2 for the nearest other walkable point.
    void ejectFromBuildingCell();
    const std::vector<LiveObstacle>& getObstacles() const { return obstacles_; }
    D3DXVECTOR2 getVelocity() const;

    // --- character and brushes ---
    SkeletalCharacter* getSkeleton() const { return character_.get(); }
    // Name of the character's current animation; empty without one.
    std::string getCurrentAnimationName() const;
    const std::shared_ptr<SkeletalCharacter>& getCharacter() const { return character_; }
    // A copy of the character handle, safe beside the step's skeleton change (any thread).
    std::shared_ptr<SkeletalCharacter> shareCharacter() const {
        std::lock_guard<std::mutex> lock(characterMutex_);
        return character_;
    }
    void changePrefab(const std::string& prefab);
    void removeAllModels();
    void attachModel(const std::string& key, const std::string& model);
    int getModelsCount() const;
    void playAnim(const std::string& name, bool restart);
    void playAnimOnce(const std::string& name);
    void playSound(const std::string& name);
    // Places a prefab as a brush of the object; its id. A prefab that cannot be placed is logged
    // and gives 0 (no brush).
    uint32_t addBrush(const std::string& prefab);
    // Makes the brush follow a bone; an unknown id does nothing, an unknown bone is logged.
    void attachBrush(uint32_t id, const std::string& bone);
    // Takes the brush out of the scene; the later brushes keep their order.
    void removeBrush(uint32_t id);
    void cleanupBrushes();
    size_t getBrushesCount() const { return brushes_.size(); }
    // Brush number index of the list (not its id); an empty handle past the end.
    BrushHandle getBrush(size_t index) const { return index < brushes_.size() ? brushes_[index].brush : BrushHandle(); }
    // The bone a brush follows, -1 while unattached or unknown.
    int32_t getBrushBone(uint32_t id) const;
    BrushHandle getBrushHandle(uint32_t id) const;

    // The scripts' own generator, minimal-standard Park-Miller; its state starts at 1.
    // randReset seeds it with the identity (mod 2^31 - 1, 1 for 0); rand draws lo..hi.
    void randReset() {
        randomState_ = getUID() % 0x7FFFFFFFu;
        if (randomState_ == 0)
            randomState_ = 1;
    }
    int32_t rand(int32_t lo, int32_t hi) {
        randomState_ = static_cast<uint32_t>(static_cast<uint64_t>(randomState_) * 16807u % 0x7FFFFFFFu);
        const uint32_t range = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
        const uint32_t offset = range == 0 ? randomState_ : randomState_ % range;
        return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
    }
    uint32_t getRandomState() const { return randomState_; }

    // Existing living objects.
    static std::atomic<uint64_t> liveCount;

protected:
    uint32_t randomState_ = 1;
    static constexpr uint8_t flagMale = 1;
    static constexpr uint8_t flagSurvival = 2;
    static constexpr uint8_t flagVisible = 4;
    static constexpr uint8_t flagDieStatus = 8;

    // Current speed, then work efficiency.
    void recomputeSpeedAndEfficiency();
    // The player may steer it: a citizen without queued tasks on a map with a landscape.
    bool canSteer() const;
    void infectionStep(uint64_t ms);
    void faceWay(uint64_t ms);
    void setRandomFacing();
    // Places the character by a model matrix built from a position, height and yaw.
    void placeCharacter(float x, float y, float height, float yaw, const D3DXVECTOR3* offset);
    void loadTasks(pugi::xml_node tasks, int version);
    // Stores the queue's answers to haveQueuedTasks, haveImportantTask and isDieingTask; under the task-queue
    // lock, after each change of the queue.
    void publishTaskQueueState();

    // A need with survival mode: below 30 % of its maximum it can rise but not fall.
    uint32_t survivalClamp(uint32_t current, uint32_t value, uint32_t maximum) const;

    // A prefab brush placed on a bone of the character.
    struct alignas(16) BrushRecord {
        BrushHandle brush;
        uint32_t id = 0;
        int32_t bone = -1;
    };

    mutable std::mutex diseaseMutex_;
    const DiseaseConfig* disease_ = nullptr;
    std::vector<BrushRecord> brushes_;
    std::atomic<uint8_t> age_{0};
    std::atomic<uint8_t> deadAge_{255};
    std::atomic<uint64_t> birthTime_{0};
    mutable std::mutex needsMutex_;
    uint32_t health_ = healthMax;
    std::atomic<uint32_t> satiety_{needsMax};
    std::atomic<uint32_t> waterSatiety_{needsMax};
    std::atomic<uint32_t> heat_{needsMax};
    std::atomic<uint32_t> infectionCountdown_{0};
    std::atomic<uint32_t> immunityTime_{0};
    std::weak_ptr<Building> insideBuilding_;
    std::weak_ptr<Building> house_;
    // What the two references point at; answered only while the reference has not expired.
    Building* insideRaw_ = nullptr;
    Building* houseRaw_ = nullptr;
    mutable std::mutex buildingRefsMutex_;
    std::atomic<float> height_{0.0f};
    std::atomic<float> currentSpeed_{1.0f};
    std::atomic<float> loadFactor_{1.0f};
    std::atomic<float> workEfficiency_{1.0f};
    float facingX_ = 1.0f;
    float facingY_ = 0.0f;
    PathAgent* agent_ = nullptr;
    // The position while the object has no agent.
    D3DXVECTOR2 placelessPos_{0.0f, 0.0f};
    std::atomic<uint32_t> childbearingTimer_{60000};
    uint8_t kind_;
    std::atomic<uint8_t> cellType_{1};
    std::atomic<uint8_t> childbearingChance_{0};
    std::atomic<uint8_t> flags_{0};
    std::atomic<uint8_t> reserved_{0};
    // What haveQueuedTasks, haveImportantTask and isDieingTask answer for the queue as it is: written under the
    // task-queue lock at each change of the queue, read without it.
    std::atomic<uint8_t> taskQueueState_{0};
    // The front task as the queue stood at its last change, for prefetchStepData only: never
    // dereferenced, as it may have ended since.
    std::atomic<const AiTask*> frontTaskHint_{nullptr};
    mutable std::recursive_mutex taskQueueMutex_;
    AiTaskQueue taskQueue_;
    // Under the task-queue lock: the front task while its step runs (null between steps) and
    // the thread that steps it; a fail that another thread asks for meanwhile is kept for the
    // end of the step.
    const AiTask* steppingTask_ = nullptr;
    std::thread::id steppingThread_;
    bool frontFailPending_ = false;
    std::string skeletonName_;
    std::shared_ptr<SkeletalCharacter> character_;
    // Guards the replacement of character_ against shareCharacter. A leaf lock, taken after
    // the map's list locks and skeletonsMutex_; held only for the copy or the assignment.
    mutable std::mutex characterMutex_;
    std::vector<LiveObstacle> obstacles_;
    uint32_t obstacleTimer_ = 0;
    mutable std::mutex textHintMutex_;
    std::string textHint_;
};

// A brush placed on a bone of a character: the bone's transform when both exist.
void placeBrushOnBone(const BrushHandle& brush, const SkeletalCharacter& character, const std::string& bone);
void placeBrushOnBoneIndex(const BrushHandle& brush, const SkeletalCharacter& character, int bone);
// Moves a brush far below the ground (hiddenBrushMatrix).
void hideBrush(const BrushHandle& brush);
const D3DXMATRIX& hiddenBrushMatrix();

// Task sequences: a walk with a walking animation, limited by the game parameter
// pathDefaultLenMax (pathPivotLenMax to a pivot); "forward" is the plain walk.
void queueWalkTo(LiveObject& object, const D3DXVECTOR3& point, const std::string& animation);
void queueWalkToPivot(LiveObject& object, const D3DXVECTOR3& point, const std::string& animation);
void queueWalkForward(LiveObject& object, const D3DXVECTOR3& point);
void queueWalkForwardToPivot(LiveObject& object, const D3DXVECTOR3& point);
// A walk to the building's door, and an entering when the building has a door and is built
// (or upgrading while it may be entered).
void queueWalkToDoor(LiveObject& object, const Building& building, const std::string& animation);
void queueGoToBuilding(LiveObject& object, const Building& building);
void queueGoToBuildingIfOutside(LiveObject& object, const Building& building);
// Sitting down, the exchange with the storage, standing up.
void queueSitDownDeposit(LiveObject& object, const Building& building, const std::string& resource, unsigned count);
void queueSitDownRetrieve(LiveObject& object, const Building& building, const std::string& resource, unsigned count);
// The walk with the resource's transport animation (for a deposit only from outside), then
// the sitting-down sequence.
void queueCarryToDeposit(LiveObject& object, const Building& building, const std::string& resource, unsigned count);
void queueCarryToRetrieve(LiveObject& object, const Building& building, const std::string& resource,
                          unsigned count);

} // namespace QNL
