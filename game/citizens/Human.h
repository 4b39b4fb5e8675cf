// A citizen or stranger: a living object of kind 0. Stand-in: the citizen's life, needs and
// tasks come with the citizens; today it keeps its name and state, the head for the cameras,
// the food types it ate, its saddle animal, its work role and its kind's configuration.
// Objects come from the citizen pool and are counted while they live.
#pragma once

#include "game/world/LiveObject.h"
#include "game/world/StatusIcons.h"

#include <engine/core/FixedObjectPool.h>

#include <plat/d3dx.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class Animal;
class Building;
class GameResourceSource;
struct FirstPersonCameraSettings;
struct HumanConfig;

// When a citizen last ate a food type (the type's name hash; game milliseconds).
struct FoodTypeRecord {
    uint32_t type = 0;
    uint64_t lastEaten = 0;
};

class Human : public LiveObject, public std::enable_shared_from_this<Human> {
public:
    std::weak_ptr<LiveObject> getWeakPtr() override { return weak_from_this(); }
    QNL_POOLED_ALLOCATION(pool)

    // A citizen without a script class (the cameras' stand-in view of a citizen).
    Human();
    // A citizen of a kind, with the kind's script class.
    Human(bool male, uint8_t age, const HumanConfig* config);
    ~Human() override;
    Human(const Human&) = delete;
    Human& operator=(const Human&) = delete;

    // The citizen callback names, filled on first use.
    static std::vector<std::string> getLuafuncNames();

    // Blocks of 4 MiB, cells on multiples of 8.
    static FixedObjectPool<> pool;
    // Existing citizens.
    static std::atomic<uint64_t> liveCount;

    const HumanConfig* getConfig() const { return config_; }
    // The kind's adult age in seasons; 0 without a kind.
    uint32_t getAdultAge() const;
    // The role of the citizen's work, such as "hunter".
    std::string getWorkRole() const { return workRole; }
    std::string workRole;
    // The riding animal, or null when none or gone.
    Animal* getSaddleAnimal() const;
    void setSaddleAnimal(const std::shared_ptr<Animal>& animal);
    void resetSaddleAnimal() { saddleAnimal_.reset(); }

    void execTasks(uint64_t elapsedMs) override;

    int32_t state = 0;
    double age = 0.0;
    // Oldest meal first.
    std::vector<FoodTypeRecord> foodTypes;

    // Stand-in for the citizen's own name: the ability keys log it.
    std::string getName() const override { return name; }
    std::string name;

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
    // changes nothing, even when the model was taken away meanwhile.
    void attachTool(const std::string& name);
    // Takes the tool model out of the scene; the name stays.
    void removeToolBrush();
    const std::string& getToolModel() const { return toolModel; }
    bool haveBrushes() const override { return LiveObject::haveBrushes() || toolBrush.isValid(); }
    // Per frame: the profession kit (made once per profession), the live object's brushes,
    // then the tool on the bone of the current animation, hidden while not visible. A tool
    // without a bone for the animation is taken away.
    void updateBrushes() override;
    // Shows a status icon, making the icon object first (the citizens' icon set must be
    // filled: else the program stops).
    void showStatusIcon(unsigned index);
    // Hides a status icon when the icon object exists.
    void hideStatusIcon(unsigned index);
    // Shows the disease icon with the text as its tooltip.
    void setDiseaseTooltip(const std::string& text);
    // The point offset (x, 0, y) in the frame of the bone "Bip01 Head"; without that bone the
    // ground position at the object's height.
    static D3DXVECTOR3 getHeadPosition(const LiveObject& live, const D3DXVECTOR2& offset);
    // The tool model in the hand; none when invalid.
    BrushHandle toolBrush;
    std::string toolModel;
    // Live-object brush ids; 0 for none.
    uint32_t professionKitBrush = 0;
    uint32_t resourceBrush = 0;
    // The five status icons, made on first use; the map frees them.
    class IconsObject* icons = nullptr;
    // --- work building and profession (stand-in for the citizens' work) ---
    // At death: its profession passes to the first adult citizen without one and without a
    // riding animal (who leaves its work building); then it leaves its work building and the
    // building it is in.
    void handOverWork();
    // --- home, work and relocation ---
    using LiveObject::update;
    // Lowers relocationTimer by the elapsed milliseconds, then the living object's update.
    void update(uint64_t elapsedMs) override;
    // Leaves the old house's inhabitants and joins the new one's (null: no house).
    void setHouse(Building* house) override;
    void dropHouse() override;
    // The work building, or null when none or gone.
    Building* getWorkHouse() const;
    // Joins the building's workers (leaving the old one's).
    void setWorkHouse(Building* building);
    // Leaves the work building's workers and clears it.
    void dropWorkHouse();
    // Clears the work building without telling it (the building empties its own set), then
    // recomputes speed and work efficiency.
    void forgetWorkHouse();
    void setWorkRole(const std::string& role) { workRole = role; }
    // Below the kind's teen age (no kind: never).
    bool isChild() const;
    // At or above the kind's adult age (no kind: never).
    bool isAdult() const;
    // Stand-ins for the equipment: the resource names worn and held.
    void setToolType(const std::string& name) { toolType = name; }
    void setDressType(const std::string& name) { dressType = name; }
    std::string getToolType() const { return toolType.empty() ? "default_tool" : toolType; }
    std::string getDressType() const { return dressType.empty() ? "default_dress" : dressType; }
    std::string toolType;
    std::string dressType;
    // Stand-in for study: milliseconds studied.
    void study(uint32_t ms, bool silent);
    uint32_t studyTime = 0;
    // Asks the script method "getCertainTool" for the tool of a category ("axe", "pickaxe",
    // "scythe") and holds it when the answer is a name.
    void attachCertainTool(const std::string& category);
    // --- visited building (stand-in for the citizens' visits) ---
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
    // Milliseconds to the next time the relocation considers the citizen; rand() % 1000 at
    // creation.
    // Atomic: the citizen's own update lowers it while the relocation job resets it.
    std::atomic<int32_t> relocationTimer{0};

private:
    const HumanConfig* config_ = nullptr;
    std::weak_ptr<Animal> saddleAnimal_;
    std::weak_ptr<Building> workHouse_;
    mutable std::mutex visitHouseMutex_;
    std::weak_ptr<Building> visitHouse_;
};

} // namespace QNL
