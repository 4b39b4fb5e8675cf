#include "game/citizens/TaskAttachModel.h"

#include "game/citizens/Human.h"

namespace QNL {

TaskAttachModel::TaskAttachModel(LiveObject* owner, const std::string& model)
    : AiTask(owner, std::string()), model_(model) {}

void TaskAttachModel::doTask(uint64_t) {
    if (owner && owner->getType() == 0)
        static_cast<Human*>(owner)->attachTool(model_);
    finished = true;
}

void TaskAttachModel::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("p").set_value(model_.c_str());
}

} // namespace QNL
