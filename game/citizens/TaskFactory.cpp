#include "game/citizens/TaskFactory.h"

#include "game/citizens/TaskDie.h"
#include "game/citizens/TaskEnter.h"
#include "game/citizens/TaskExit.h"
#include "game/citizens/TaskPlayAnimation.h"
#include "game/citizens/TaskPlayAnimationOnce.h"
#include "game/citizens/TaskWait.h"
#include "game/citizens/TaskWalkTo.h"

#include <string>

namespace QNL {

std::shared_ptr<AiTask> loadAiTask(pugi::xml_node node, LiveObject* owner, int) {
    const std::string name = node.attribute("name").as_string("");
    std::shared_ptr<AiTask> task;
    if (name == "TaskWait")
        task.reset(new TaskWait(owner, 0));
    else if (name == "TaskPlayAnimation")
        task.reset(new TaskPlayAnimation(owner, std::string(), false));
    else if (name == "TaskPlayAnimationOnce") {
        const std::string animation = node.attribute("anim").as_string("");
        if (animation.empty())
            return nullptr;
        task.reset(new TaskPlayAnimationOnce(owner, animation, std::string()));
    } else if (name == "TaskWalkTo")
        task.reset(new TaskWalkTo(owner, D3DXVECTOR3(0.0f, 0.0f, 0.0f), std::string(), 0.0f));
    else if (name == "TaskEnter")
        task.reset(new TaskEnter(owner, 0));
    else if (name == "TaskExit")
        task.reset(new TaskExit(owner));
    else if (name == "TaskDie")
        task.reset(new TaskDie(owner, std::string(), std::string()));
    if (task)
        task->load(node);
    return task;
}

} // namespace QNL
