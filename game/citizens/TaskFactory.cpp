#include "game/citizens/TaskFactory.h"

#include "game/citizens/TaskDepositInventory.h"
#include "game/citizens/TaskDie.h"
#include "game/citizens/TaskEnter.h"
#include "game/citizens/TaskExit.h"
#include "game/citizens/TaskPlayAnimation.h"
#include "game/citizens/TaskPlayAnimationOnce.h"
#include "game/citizens/TaskReserveLiveObject.h"
#include "game/citizens/TaskRetrieveFromStorage.h"
#include "game/citizens/TaskScript.h"
#include "game/citizens/TaskWait.h"
#include "game/citizens/TaskWalkTo.h"
#include "game/citizens/TaskBindDonkey.h"
#include "game/citizens/TaskBuff.h"
#include "game/citizens/TaskEat.h"
#include "game/citizens/TaskEquip.h"
#include "game/citizens/TaskFollow.h"
#include "game/citizens/TaskHeal.h"
#include "game/citizens/TaskKill.h"
#include "game/citizens/TaskRotate.h"
#include "game/citizens/TaskStudy.h"
#include "game/citizens/TaskWalkToLiveObject.h"
#include "game/world/BaseObject.h"

#include <engine/core/Log.h>

#include <stdexcept>
#include <string>

namespace QNL {

// Every task lives in one cell of the task pool.
static_assert(sizeof(TaskWait) <= AiTaskPool::cellSize && sizeof(TaskPlayAnimation) <= AiTaskPool::cellSize &&
                  sizeof(TaskPlayAnimationOnce) <= AiTaskPool::cellSize && sizeof(TaskWalkTo) <= AiTaskPool::cellSize &&
                  sizeof(TaskEnter) <= AiTaskPool::cellSize && sizeof(TaskExit) <= AiTaskPool::cellSize &&
                  sizeof(TaskDie) <= AiTaskPool::cellSize && sizeof(TaskScript) <= AiTaskPool::cellSize &&
                  sizeof(TaskDepositInventory) <= AiTaskPool::cellSize &&
                  sizeof(TaskRetrieveFromStorage) <= AiTaskPool::cellSize &&
                  sizeof(TaskReserveLiveObject) <= AiTaskPool::cellSize,
              "a task must fit a cell of the task pool");

std::shared_ptr<AiTask> loadAiTask(pugi::xml_node node, LiveObject* owner, int version) {
    const std::string name = node.attribute(version <= 7 ? "task_name" : "name").as_string("");
    // Each new-expression gives null when the task pool has no cell.
    AiTask* task = nullptr;
    if (name == "TaskWait")
        task = new TaskWait(owner, 0);
    else if (name == "TaskPlayAnimation")
        task = new TaskPlayAnimation(owner, std::string(), false);
    else if (name == "TaskPlayAnimationOnce") {
        const std::string animation = node.attribute("anim").as_string("");
        if (!animation.empty())
            task = new TaskPlayAnimationOnce(owner, animation, std::string());
    } else if (name == "TaskWalkTo")
        task = new TaskWalkTo(owner, D3DXVECTOR3(0.0f, 0.0f, 0.0f), std::string(), 0.0f);
    else if (name == "TaskEnter")
        task = new TaskEnter(owner, 0);
    else if (name == "TaskExit")
        task = new TaskExit(owner);
    else if (name == "TaskScript")
        task = new TaskScript(owner, node.attribute("sn").as_string(""));
    // The tasks of a living object with another living object or with itself.
    if (!task) {
        const char* animationKey = version <= 7 ? "animation_name" : "anim";
        auto text = [&node](const char* key) { return std::string(node.attribute(key).as_string("")); };
        // An id too large for an object id drops the task.
        bool badId = false;
        auto uid = [&node, &badId](const char* key) {
            try {
                return readObjectUID(node, key);
            } catch (const std::out_of_range&) {
                badId = true;
                return ObjectUID(0);
            }
        };
        auto flag = [&node](const char* key) { return node.attribute(key).as_bool(false); };
        auto number = [&node](const char* key) { return node.attribute(key).as_uint(0); };
        if (name == "TaskWalkToLiveObject")
            task = new TaskWalkToLiveObject(owner, text("anim"), uid("u"), flag("correct"));
        else if (name == "TaskFollow")
            task = new TaskFollow(owner, text("anim"));
        else if (name == "TaskReserveLiveObject" || name == "TaskReserveAnimal")
            task = new TaskReserveLiveObject(owner, uid("u"), flag("r"));
        else if (name == "TaskDie")
            task = new TaskDie(owner, text("log"), text(animationKey));
        else if (name == "TaskRotate")
            task = new TaskRotate(owner, D3DXVECTOR2(node.attribute("dir_x").as_float(0.0f),
                                                     node.attribute("dir_y").as_float(0.0f)));
        else if (name == "TaskBindDonkey")
            task = new TaskBindDonkey(owner, uid("u"), flag("st"));
        else if (name == "TaskKill")
            task = new TaskKill(owner, uid("tu"), number("st"), number("d"), uid("bu"));
        else if (name == "TaskHeal")
            task = new TaskHeal(owner, number("time"));
        else if (name == "TaskEquip")
            task = new TaskEquip(owner, text("res"));
        else if (name == "TaskBuff")
            task = new TaskBuff(owner, text("buff"));
        else if (name == "TaskStudy")
            task = new TaskStudy(owner, number("t"));
        else if (name == "TaskEat")
            task = new TaskEat(owner, number("s"), text("f"));
        if (badId) {
            delete task;
            task = nullptr;
        }
    }
    if (!task) {
        QLOG(0) << "ERROR! cant load task " << name;
        return nullptr;
    }
    std::shared_ptr<AiTask> shared(task);
    shared->load(node);
    return shared;
}

} // namespace QNL
