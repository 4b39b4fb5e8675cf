// A citizen or stranger: a living object of kind 0 with a name, an age category, a
// profession (its work role), a house, a work house and a visited house, a dress and a tool
// that wear out, the times it last ate each vitamin, its study, an optional riding animal,
// five status icons, and a script class whose "surviveUpdate" and "noworkUpdate" take over
// its planning when the class defines them. Objects come from the citizen pool and are
// counted while they live.
//
// Threads: the map's update, execution and planning passes hand each citizen to one worker
// at a time; the building relations rely on the buildings' worker and visitor locks.
#pragma once

#include "game/world/LiveObject.h"
#include "game/world/StatusIcons.h"

#include <engine/core/FixedObjectPool.h>

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct lua_State;

namespace QNL {

class Animal;
class Building;
class GameResourceSource;
class IconsObject;
struct FirstPersonCameraSettings;
struct HumanConfig;
struct ResourceConfig;

// When a citizen last ate a vitamin (the vitamin's name hash; game milliseconds).
struct FoodTypeRecord {
    uint32_t type = 0;
    uint64_t lastEaten = 0;
};
using FoodTime = FoodTypeRecord;

class Human : public LiveObject, public std::enable_shared_from_this<Human> {
public:
    std::weak_ptr<LiveObject> getWeakPtr() override { return weak_from_this(); }
    QNL_POOLED_ALLOCATION(pool)

    // Bits of luaFuncMask.
    static constexpr uint32_t luaSurviveUpdate = 1;
    static constexpr uint32_t luaNoworkUpdate = 2;
    // Status icons.
    static constexpr uint32_t iconFrozen = 0;
    static constexpr uint32_t iconHungry = 1;
    static constexpr uint32_t iconDisease = 2;
    static constexpr uint32_t iconHomeless = 3;
    static constexpr uint32_t iconNoWork = 4;

    // A citizen without a kind and without a script class (tools and counters).
    Human();
    // A citizen of a kind: a random name of its sex, the food times stamped now, the script
    // class's mask from "getFuncBitMask" and its "init" with the argument.
    Human(bool male, uint8_t age, const HumanConfig* config, const std::string& initArgument = std::string());
    ~Human() override;
    Human(const Human&) = delete;
    Human& operator=(const Human&) = delete;

    // The citizen callback names in bit order, filled on first use.
    static std::vector<std::string> getLuafuncNames();

    // Blocks of 4 MiB, cells on multiples of 8.
    static FixedObjectPool<> pool;
    // Existing citizens.
    static std::atomic<uint64_t> liveCount;

    // --- kind and age ---
    const HumanConfig* getConfig() const { return config_; }
    const HumanConfig* getCfg() const { return config_; }
    bool isCitizen() const;
    bool isStranger() const { return !isCitizen(); }
    // The kind's adult age in seasons; 0 without a kind.
    uint32_t getAdultAge() const;
    // 0 child (below teenAge), 1 teenager (below adultAge), 2 grown. Without a kind: grown.
    uint32_t getAgeCategory() const;
    bool isChild() const { return getAgeCategory() == 0; }
    bool isTeen() const { return getAgeCategory() == 1; }
    bool isAdult() const { return getAgeCategory() == 2; }
    bool isElderly() const;
    float getSatietyCoefficient() const override;

    // --- what the living object asks of its kind ---
    std::string getName() const override { return name; }
    void setName(const std::string& value) override { name = value; }
    float getRadius() const override;
    float getSphereRadius() const override;
    D3DXVECTOR3 getSphereCenter() const override;
    std::string getAnimationDie() override;
    uint32_t getSatietyMax() const override;
    bool isHungry() const override;
    bool isFrozen() const override;
    uint32_t getHeatNormal() const override;
    uint32_t getHeatMax() const override;
    uint32_t getHealthMax() const override;
    uint32_t getCarryingCapacity() const override;
    uint8_t rollDeadAge() override;
    float getBaseSpeed() const override;
    float getCurrentSpeed() const override;
    float getWorkEfficiency() const override;
    int32_t getHappiness() const override;
    uint32_t getHappinessMax() const override;
    // Wears the tool by the time, then the work done at the cached efficiency.
    uint32_t getWork(uint32_t ms) const override;
    // Satiety up to its maximum; every vitamin of the food is stamped now.
    void eat(uint32_t amount, const std::string& food) override;
    // Also shows the disease icon with the disease's name.
    void setDisease(const DiseaseConfig* disease) override;
    void clearAllTasks() override;
    // The dress "default_dress", the tool "default_tool".
    bool initFromConfig(const D3DXVECTOR3& position) override;
    void updateLoadFactor() override;
    void onNewAge() override;
    void giveBirth() override;
    void logDeath(const std::wstring& reason, const D3DXVECTOR2& position) override;
    // The localized key with its "%PROF%" and "%NAME%" in the game log, tied to the citizen.
    virtual void logMessage(const std::string& textKey, int colour);
    // The profession key: "@prof_<role>@", else "@child@", "@teenager@" or "@prof_laborer@".
    std::string getProfessionKey() const;

    // --- save and load ---
    // The element "w": "cn", "l_o", "strg" and the citizen's own keys.
    void save(pugi::xml_node& node) const override;
    bool load(const pugi::xml_node& node, int version) override;
    using LiveObject::load;

    // --- the step: tasks and planning ---
    void execTasks(uint64_t elapsedMs) override;
    void planTasks() override;
    // The needs: the script's "surviveUpdate", else the built-in need behaviours.
    void surviveUpdate();
    // The idle planning: the script's "noworkUpdate", else a short walk now and then and a
    // stand for one clock step.
    void noworkUpdate();
    // The built-in idle planning; a script's "noworkUpdate" may fall back to it.
    void planIdle();
    bool getTaskExecuted() const { return taskExecuted; }
    uint32_t getLuaFuncMask() const { return luaFuncMask; }
    void setIgnoreNextSurviveUpdate(bool on) { ignoreNextSurviveUpdate = on; }
    bool getIgnoreNextSurviveUpdate() const { return ignoreNextSurviveUpdate; }
    uint8_t getImproveCount() const { return improveCount; }
    void setImproveCount(uint8_t value) { improveCount = value; }
    ObjectUID getTargetUID() const { return targetUID; }
    void setTargetUID(ObjectUID uid) { targetUID = uid; }
    // Calls the script method; true only when it answers the boolean true.
    bool doScipt(const std::string& method);

    // --- status icons ---
    // Every 500 ms of the frame time: frozen, hungry, disease, homeless, no work building;
    // and the relocation timer lowered by the frame time on every call.
    void updateStatusIcons(uint64_t ms);
    // Shows a status icon, making the icon object first (the citizens' icon set must be
    // filled: else the program stops).
    void showStatusIcon(unsigned index);
    // Hides a status icon when the icon object exists.
    void hideStatusIcon(unsigned index);
    // Shows the disease icon with the text as its tooltip.
    void setDiseaseTooltip(const std::string& text);
    // Hands the icons object to the map's deferred release.
    void releaseIcons();
    IconsObject* getIcons() const { return icons; }

    // --- food, immunity, study ---
    // Vitamins not eaten for longer than workerFoodDecliningPeriod.
    uint32_t getFoodDeclining() const;
    // The difficulty's "Disease declining" entry for the declining vitamins; 0 with none.
    float getImmunityDeclining() const;
    bool isEducated() const;
    uint32_t getStudyTime() const { return studyTime; }

    // --- the cart and the riding animal ---
    void setAdditionWeight(bool on);
    bool haveAdditionWeight() const { return additionWeight; }

    // The role of the citizen's work, such as "hunter"; empty for a laborer. A script thread
    // may change the role and the work house while the slice's jobs read them (workMutex).
    std::string getWorkRole() const {
        std::lock_guard<std::mutex> lock(workMutex);
        return workRole;
    }
    // The riding animal, or null when none or gone.
    Animal* getSaddleAnimal() const;
    void setSaddleAnimal(const std::shared_ptr<Animal>& animal);
    // The scripts' form: the animal while it is shared, none for null.
    void setSaddleAnimal(Animal* animal);
    // Script API: the callback names as a table.
    static int luaGetLuafuncNames(lua_State* L);
    void resetSaddleAnimal() { saddleAnimal_.reset(); }

    // Oldest first.
    std::vector<FoodTime> foodTimes;

    std::string name;

    // Above the head (windows) and the body's centre.
    D3DXVECTOR3 getWindowPos() const;
    D3DXVECTOR3 getBodyCenterPos() const;

    // The head for a first-person row: the point (height offset, 0, forward offset) in the frame
    // of the head bone (getHeadPosition with the offsets).
    D3DXVECTOR3 getHeadPosition(const FirstPersonCameraSettings& row) const;

    // --- the dress: refreshed by the map's step ---
    // Queues a dress refresh on the map.
    void updateVisualDress();
    // Rebuilds the model of the carried resource on the kind's resource bone: none while
    // riding, with empty hands or for a resource without a ground model.
    void attachResource();
    void removeResourceBrush();
    // The next brush update attaches the kit of the current profession again.
    void removeProfessionKitBrush();
    // Holds the model "models/objects/" + name + ".prefab", placed far below the ground until
    // the next brush update puts it in the hand; empty takes it away. The same name again
    // changes nothing, even when the model was taken away meanwhile. A name holding '/', '\\'
    // or ".." is logged and attaches nothing.
    void attachTool(const std::string& name);
    // Takes the tool model out of the scene; the name stays.
    void removeToolBrush();
    const std::string& getToolModel() const { return toolModel; }
    bool haveBrushes() const override { return LiveObject::haveBrushes() || toolBrush.isValid(); }
    // Per frame: the profession kit (made once per profession), the live object's brushes,
    // then the tool on the bone of the current animation, hidden while not visible. A tool
    // without a bone for the animation is taken away.
    void updateBrushes() override;
    // The point offset (x, 0, y) in the frame of the bone "Bip01 Head"; without that bone the
    // ground position at the object's height.
    static D3DXVECTOR3 getHeadPosition(const LiveObject& live, const D3DXVECTOR2& offset);
    // The tool model in the hand; none when invalid.
    BrushHandle toolBrush;
    std::string toolModel;
    // Live-object brush ids; 0 for none.
    uint32_t professionKitBrush = 0;
    uint32_t resourceBrush = 0;
    // --- work building and profession ---
    // At death: when it has a role, the first grown citizen of the map's list without a role
    // and without a riding animal takes it (and leaves its work building); then it leaves its
    // work building and its visited building.
    void handOverWorkRole();
    // --- home, work and relocation ---
    using LiveObject::update;
    // Survival: the living object's update, disease rates, the heat of a heated house or the
    // warm air, the cold and the dress's wear outside, then the satiety.
    void update(uint64_t elapsedMs) override;
    // The frame's part of the per-object update: the status icons.
    void updateFrame(uint64_t ms) override;
    // Leaves the old house's inhabitants and joins the new one's (null: no house).
    void setHouse(Building* house) override;
    void dropHouse() override;
    // The work building, or null when none or gone.
    Building* getWorkHouse() const;
    // The work role, and whether a work building (still standing) is set, read together; the
    // building's reference count is not touched, so many threads may ask at once.
    std::string getWorkRoleAndHouse(bool& hasWorkHouse) const;
    // read(role, hasWorkHouse)'s answer, called with the two under the work lock: the role is
    // not copied. read must not touch the citizen's work.
    template <class Read> bool readWorkRoleAndHouse(Read&& read) const {
        std::lock_guard<std::mutex> lock(workMutex);
        return read(static_cast<const std::string&>(workRole), !workHouse_.expired());
    }
    // Joins the building's workers (leaving the old one's); a building at its worker limit
    // leaves the citizen without a work building.
    void setWorkHouse(Building* building);
    // Leaves the work building's workers and clears it.
    void dropWorkHouse();
    // Clears the work building without telling it (the building empties its own set), then
    // recomputes speed and work efficiency.
    void forgetWorkHouse();
    // Takes the role; the kit of the new role comes with the next brush update.
    void setWorkRole(const std::string& role);
    // The equipment: the worn dress and the held tool (resource names), each with its
    // remaining wear in milliseconds.
    void setToolType(const std::string& type);
    void setDressType(const std::string& type);
    std::string getToolType() const;
    std::string getDressType() const;
    uint32_t getToolDuration() const { return toolDuration; }
    uint32_t getDressDuration() const { return dressDuration; }
    // Adds study time up to the kind's educationTime; reaching it (unless silent) raises the
    // event "citizen educated" and refreshes the work efficiency.
    void study(uint32_t ms, bool silent);
    // Asks the script method "getCertainTool" for the tool of a category ("axe", "pickaxe",
    // "scythe") and holds it when the answer is a name.
    void attachCertainTool(const std::string& category);
    // --- visited building ---
    // Drops the old one; false (and none) when the building refuses the visitor.
    bool setVisitHouse(Building* building);
    // The visited building, or null when none or gone.
    Building* getVisitHouse() const;
    // Leaves the visited building's visitors and clears it.
    void dropVisitHouse();
    // Only forgets the visited building (the building is emptying its visitors).
    void resetVisitHouse();
    // --- the citizen's script actions ---
    // Each calls the script method of its name (the Lua name where it differs) and reads a
    // boolean answer: true only for a returned true, false for anything else.
    bool transferResourceOut(ResourceStorage* pile);
    bool mineSource(GameResourceSource* source);
    bool repair(Building* building);
    bool fireFight(Building* building);
    // Holds the tool that the script method "getCertainTool" names for the category; nothing
    // for an empty or non-text answer.
    void getCertainTool(const std::string& tool);
    // The player's actions; probe asks the script whether the action is possible without
    // doing it.
    bool playerMineSource(GameResourceSource* source);
    void playerTakeResource(uint32_t pileUid, const std::string& resource, uint32_t count, bool flag);
    void playerPickSource(GameResourceSource* source);
    void playerDropResource();
    // Script method "playerRepair".
    bool playerRepairBuilding(Building* building, bool probe);
    bool playerBuild(Building* building, bool probe);
    void playerKillAnimal(Animal* animal);
    // Script method "playerFireFight".
    bool playerExtinguishBuilding(Building* building, bool probe);
    // First-person action kinds: 0 nothing, 1 kill an animal, 2 take from a pile, 3 mine a
    // source, 4 pick from a source, 5 build, 6 extinguish, 7 repair, 8 drop the carried
    // resource, 9 the building's own task.
    // The help text key of an action kind; empty for 0 and unknown kinds.
    static std::string getActionHelpText(int action);
    // What the controlled citizen can do in front of it in first-person mode: only found when
    // probe is set, else done. A building the citizen may take from or use is put into slot
    // (never cleared here). 0 outside that mode, with tasks queued or while riding.
    static int useFirstPerson(bool probe, Building*& slot);
    // --- needs and home care ---
    // The built-in need behaviours, planned when the queue has run empty. Each queues its whole
    // task sequence and answers true, or queues nothing and answers false.
    bool planStoreResource();
    // Also the idle planning's first step.
    bool planStableTransport();
    // Resumes the transport of the pile the citizen holds (near only: closer than 5); a pile
    // the script refuses goes back to the free piles.
    bool planTransferResourceOut(bool nearOnly);
    bool planFight();
    // The cold and the hungry may fall ill; never queues.
    bool checkDiseaseOnset();
    bool planHealInHospital();
    bool planGoToHospital();
    bool planFastHeal();
    bool planGetTool();
    bool planGetDress();
    bool planRelax();
    bool planStudy();
    // The first built barn among the list's first count entries that holds the resource not
    // wholly reserved; null when the resource is blocked or the settlement stores none.
    Building* findBarnWithResource(const std::string& name, const class BarnsList& barns, unsigned int count) const;
    // The house: repair, then eating, heating, fuel and food, then a woman's pregnancy roll.
    bool planHomeCare();
    bool planHouseSupplies(Building* house);
    bool planBringFuel(Building* house, uint32_t warmTarget, uint32_t warm, uint32_t coalWarm, uint32_t firewoodWarm);
    bool planBringFood(Building* house, uint32_t foodTarget, uint32_t food);
    // Units of the resource that still fit the carrying capacity; none of a weightless one.
    unsigned int getCarryableCount(const std::string& resource) const;

private:
    uint32_t getTeenAgeOfKind() const;
    uint32_t getAdultAgeOfKind() const;
    // A walk to a free "Visit_" pivot of the building (entering it when asked and it has a
    // door) and a turn to the pivot's direction; without a pivot, into the building.
    void queueVisitPivot(Building& building, bool entering);
    bool planGetEquipment(bool tool);

public:
    // Milliseconds of frame time to the next time the relocation considers the citizen;
    // rand() % 1000 at creation.
    // Atomic: the citizen's own update lowers it while the relocation job resets it.
    std::atomic<int32_t> relocationTimer{0};

private:
    void refreshStatusIcons(uint64_t ms);
    void lowerRelocationTimer(uint64_t ms);

    mutable std::mutex workMutex;
    std::string workRole;  // workMutex
    // The built-in need behaviours that run when the script class has no "surviveUpdate".
    void runNativeNeeds();
    bool satietyConfigured() const;
    bool heatConfigured() const;
    // The base point of the window and body positions.
    D3DXVECTOR3 getBasePoint() const;
    float getBodyHeight() const;
    // The food times of every configured vitamin, stamped now.
    void initFoodTimes();
    void sortFoodTimes();

    const HumanConfig* config_ = nullptr;
    // Set by execTasks when it ran a task in this step; read by planTasks.
    bool taskExecuted = false;
    // Random phase of the icon refresh.
    uint32_t iconTimer = 0;
    std::weak_ptr<Building> workHouse_;  // workMutex
    mutable std::mutex visitHouseMutex_;
    std::weak_ptr<Building> visitHouse_;
    // Milliseconds studied, at most educationTime.
    uint32_t studyTime = 0;
    // Pulls a cart.
    bool additionWeight = false;
    bool ignoreNextSurviveUpdate = false;
    std::weak_ptr<Animal> saddleAnimal_;
    // Remaining wear (ms) of the dress and of the tool; null configurations are the defaults.
    uint32_t dressDuration = 0;
    const ResourceConfig* dressConfig = nullptr;
    uint32_t toolDuration = 0;
    const ResourceConfig* toolConfig = nullptr;
    IconsObject* icons = nullptr;
    ObjectUID targetUID = 0;
    uint8_t improveCount = 0;
    uint32_t luaFuncMask = 0;

    friend class HumanTestAccess;
};

} // namespace QNL
