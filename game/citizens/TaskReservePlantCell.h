// Brackets a field job on one plant cell: the task with addReserve reserves the cell when it
// is made; the task without releases it when it is destroyed, run or not. An index beyond
// the building's cells is logged and touches nothing.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class TaskReservePlantCell : public AiTask {
public:
    TaskReservePlantCell(LiveObject* owner, ObjectUID buildingUid, uint32_t cellIndex, bool addReserve);
    ~TaskReservePlantCell() override;

    std::string getTypeName() const override { return "TaskReservePlantCell"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    std::string getDescription() const override { return getTypeName() + " (" + std::to_string(cellIndex) + ")"; }
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t) override { finished = true; }

    ObjectUID getBuildingUid() const { return buildingUid; }
    uint32_t getCellIndex() const { return cellIndex; }
    bool isAddReserve() const { return addReserve; }

private:
    void setCellReserve(bool on) const;

    ObjectUID buildingUid;
    uint32_t cellIndex;
    bool addReserve;
};

} // namespace QNL
