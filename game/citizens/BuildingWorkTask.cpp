#include "game/citizens/BuildingWorkTask.h"

namespace QNL {

BuildingWorkTask::BuildingWorkTask(LiveObject* owner, ObjectUID buildingUid_, int32_t work_)
    : AiTask(owner, std::string()), work(work_), buildingUid(buildingUid_) {}

void BuildingWorkTask::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(buildingUid);
    node.append_attribute("time").set_value(work);
}

} // namespace QNL
