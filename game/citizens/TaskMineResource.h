// Mines a big resource source (classes other than 8 and 32) until nothing is left of it: the
// owner's work counts each unit's mine work down, one unit is taken per finished unit, and
// the last one turns the source's yield into piles on the ground or a deposit into the
// construction site that covers it. While the task lives the source stays on the map's
// worked list; a task that ends before the source is used up sends it back to the removal
// queue. The owner is a citizen; a hungry or freezing one stops after its current unit.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class GameResourceSource;

class TaskMineResource : public AiTask {
public:
    // Without the source on the big grid the task is finished at once.
    TaskMineResource(LiveObject* owner, ObjectUID sourceUid, ObjectUID buildingUid);
    ~TaskMineResource() override;

    std::string getTypeName() const override { return "TaskMineResource"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    std::string getDescription() const override;
    bool isMineTask(ObjectUID uid) const override { return uid == sourceUid; }
    // "u" and "b" belong to the constructor; this reads "mined" and "time".
    void load(const pugi::xml_node& node) override;
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    // One unit off the source; true when this call used it up and produced its resources.
    static bool mine(GameResourceSource& source, ObjectUID buildingUid, LiveObject& owner);
    // A direction in one of 256 steps around the circle.
    static float randomAngle();

    ObjectUID getSourceUid() const { return sourceUid; }
    ObjectUID getBuildingUid() const { return buildingUid; }
    bool isMined() const { return mined; }
    uint32_t getTime() const { return time; }

private:
    // The tool category of a source class; null for none.
    static const char* toolCategory(uint32_t resourceClass);
    void startUp(GameResourceSource& source);
    // The citizen owner is hungry or freezing.
    bool needsCare() const;

    ObjectUID sourceUid;
    ObjectUID buildingUid;
    bool mined = false;
    // Work units still needed for the current unit.
    uint32_t time = 0;
};

// The source on the map's big grid (no grid: none).
GameResourceSource* findBigResourceSource(ObjectUID uid);
// The source on the map's small grid (no grid: none).
GameResourceSource* findSmallResourceSource(ObjectUID uid);

} // namespace QNL
