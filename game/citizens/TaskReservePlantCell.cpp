#include "game/citizens/TaskReservePlantCell.h"

#include "game/buildings/Building.h"
#include "game/buildings/PlantCell.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"

#include <engine/core/Log.h>

namespace QNL {

static_assert(sizeof(TaskReservePlantCell) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskReservePlantCell::TaskReservePlantCell(LiveObject* owner, ObjectUID buildingUid_, uint32_t cellIndex_,
                                           bool addReserve_)
    : AiTask(owner, std::string()), buildingUid(buildingUid_), cellIndex(cellIndex_), addReserve(addReserve_) {
    if (addReserve)
        setCellReserve(true);
}

TaskReservePlantCell::~TaskReservePlantCell() {
    if (!addReserve && GameMap::hasInstance())
        setCellReserve(false);
}

void TaskReservePlantCell::setCellReserve(bool on) const {
    Building* building = GameMap::getInstance()->getBuilding(buildingUid);
    if (!building)
        return;
    if (cellIndex >= building->GetPlantCellCount()) {
        QLOG(3) << "ERROR! TaskReservePlantCell: building " << buildingUid << " has no cell " << cellIndex;
        return;
    }
    building->GetPlantCell(cellIndex)->setReserve(on);
}

void TaskReservePlantCell::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(buildingUid);
    node.append_attribute("cell_num").set_value(cellIndex);
    node.append_attribute("add_reserve").set_value(addReserve ? "true" : "false");
}

void TaskReservePlantCell::followRenumberedUids(const RenumberedObjects& renumbered) {
    buildingUid = followRenumberedTaskUid(*this, "u", buildingUid, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
