#include "game/citizens/TaskApplyVisitor.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"

namespace QNL {

static_assert(sizeof(TaskApplyVisitor) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskApplyVisitor::TaskApplyVisitor(Human* owner, ObjectUID buildingUid_, bool apply_)
    : AiTask(owner, std::string()), buildingUid(buildingUid_), apply(apply_) {
    if (!apply)
        return;
    const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(buildingUid);
    if (!building || !building->isBuilt()) {
        fail();
        return;
    }
    if (owner && owner->getVisitHouse() != building.get())
        owner->setVisitHouse(building.get());
}

TaskApplyVisitor::~TaskApplyVisitor() {
    // A citizen that is being destroyed is no longer a Human here and is left alone.
    if (!apply)
        if (Human* citizen = dynamic_cast<Human*>(owner))
            citizen->dropVisitHouse();
}

void TaskApplyVisitor::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(buildingUid);
    node.append_attribute("f").set_value(apply ? "true" : "false");
}

void TaskApplyVisitor::followRenumberedUids(const RenumberedObjects& renumbered) {
    buildingUid = followRenumberedTaskUid(*this, "u", buildingUid, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
