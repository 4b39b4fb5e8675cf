#include "game/citizens/TaskFactory.h"

#include "game/citizens/Human.h"
#include "game/citizens/TaskAddResourceToBuilding.h"
#include "game/citizens/TaskApplyVisitor.h"
#include "game/citizens/TaskConstructBuilding.h"
#include "game/citizens/TaskCreateResource.h"
#include "game/citizens/TaskDepositInventory.h"
#include "game/citizens/TaskDie.h"
#include "game/citizens/TaskEnter.h"
#include "game/citizens/TaskExit.h"
#include "game/citizens/TaskHeating.h"
#include "game/citizens/TaskMineResource.h"
#include "game/citizens/TaskPickResource.h"
#include "game/citizens/TaskPlayAnimation.h"
#include "game/citizens/TaskPlayAnimationOnce.h"
#include "game/citizens/TaskRemoveResourceFromBuilding.h"
#include "game/citizens/TaskRepairBuilding.h"
#include "game/citizens/TaskReserveLiveObject.h"
#include "game/citizens/TaskReservePlantCell.h"
#include "game/citizens/TaskRetrieveFromStorage.h"
#include "game/citizens/TaskScript.h"
#include "game/citizens/TaskWait.h"
#include "game/citizens/TaskWalkTo.h"
#include "game/config/GameConfig.h"

#include <engine/core/Log.h>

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
    else if (name == "TaskDie")
        task = new TaskDie(owner, std::string(), std::string());
    else if (name == "TaskScript")
        task = new TaskScript(owner, node.attribute("sn").as_string(""));
    // Mining, resource and building tasks.
    else if (name == "TaskMineResource")
        task = new TaskMineResource(owner, readObjectUID(node, "u"), readObjectUID(node, "b"));
    else if (name == "TaskPickResource")
        task = new TaskPickResource(owner, readObjectUID(node, "u"));
    else if (name == "TaskCreateResource") {
        if (node.attribute("pos_x"))
            task = new TaskCreateResource(
                owner, GameConfig::getInstance()->getResourceReplacement(node.attribute("res_type").as_string("")),
                D3DXVECTOR2(node.attribute("pos_x").as_float(0.0f), node.attribute("pos_y").as_float(0.0f)));
        else
            QLOG(0) << "ERROR! cant load old version task " << name;
    } else if (name == "TaskContructBuilding")
        task = new TaskConstructBuilding(owner, readObjectUID(node, "u"), node.attribute("time").as_int(0));
    else if (name == "TaskRepairBuilding")
        task = new TaskRepairBuilding(owner, readObjectUID(node, "u"), node.attribute("time").as_int(0));
    else if (name == "TaskHeating")
        task = new TaskHeating(owner, readObjectUID(node, "u"));
    else if (name == "TaskExit")
        task = new TaskExit(owner);
    else if (name == "TaskEnter")
        task = new TaskEnter(owner, readObjectUID(node, "u"));
    else if (name == "TaskApplyVisitor") {
        // Only a citizen visits.
        if (Human* citizen = dynamic_cast<Human*>(owner))
            task = new TaskApplyVisitor(citizen, readObjectUID(node, "u"), node.attribute("f").as_bool(false));
    } else if (name == "TaskReservePlantCell")
        task = new TaskReservePlantCell(owner, readObjectUID(node, "u"), node.attribute("cell_num").as_uint(0),
                                        node.attribute("add_reserve").as_bool(false));
    else if (name == "TaskAddResourceToBuilding")
        task = new TaskAddResourceToBuilding(owner, readObjectUID(node, "u"), node.attribute("res_type").as_string(""),
                                             node.attribute("c").as_uint(0));
    else if (name == "TaskRemoveResourceFromBuilding")
        task = new TaskRemoveResourceFromBuilding(owner, readObjectUID(node, "u"),
                                                  node.attribute("res_type").as_string(""),
                                                  node.attribute("c").as_uint(0));
    if (!task) {
        QLOG(0) << "ERROR! cant load task " << name;
        return nullptr;
    }
    std::shared_ptr<AiTask> shared(task);
    shared->load(node);
    return shared;
}

} // namespace QNL
