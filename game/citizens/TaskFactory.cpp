#include "game/citizens/TaskFactory.h"

#include "game/citizens/Human.h"
#include "game/citizens/TaskAddResourceToBuilding.h"
#include "game/citizens/TaskApplyVisitor.h"
#include "game/citizens/TaskAttachModel.h"
#include "game/citizens/TaskBuildResourceReservation.h"
#include "game/citizens/TaskCallEvent.h"
#include "game/citizens/TaskConstructBuilding.h"
#include "game/citizens/TaskCreateResource.h"
#include "game/citizens/TaskDepositInventory.h"
#include "game/citizens/TaskDie.h"
#include "game/citizens/TaskDoWork.h"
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
#include "game/citizens/TaskResetHint.h"
#include "game/citizens/TaskRetrieveFromStorage.h"
#include "game/citizens/TaskScript.h"
#include "game/citizens/TaskSetHint.h"
#include "game/citizens/TaskStand.h"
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
#include "game/config/GameConfig.h"
#include "game/world/BaseObject.h"

#include <engine/core/Log.h>

#include <stdexcept>
#include <string>

// The factory's lines name the tasks' source as their source.
#define AI_TASKS_LOG(level) QLOG_AS("AiTasks", level)

namespace QNL {

// Every task lives in one cell of the task pool.
static_assert(sizeof(TaskWait) <= AiTaskPool::cellSize && sizeof(TaskStand) <= AiTaskPool::cellSize &&
                  sizeof(TaskSetHint) <= AiTaskPool::cellSize && sizeof(TaskResetHint) <= AiTaskPool::cellSize &&
                  sizeof(TaskWalkTo) <= AiTaskPool::cellSize && sizeof(TaskDoWork) <= AiTaskPool::cellSize &&
                  sizeof(TaskCallEvent) <= AiTaskPool::cellSize && sizeof(TaskAttachModel) <= AiTaskPool::cellSize &&
                  sizeof(TaskPlayAnimation) <= AiTaskPool::cellSize &&
                  sizeof(TaskPlayAnimationOnce) <= AiTaskPool::cellSize &&
                  sizeof(TaskDepositInventory) <= AiTaskPool::cellSize &&
                  sizeof(TaskRetrieveFromStorage) <= AiTaskPool::cellSize &&
                  sizeof(TaskBuildResourceReservation) <= AiTaskPool::cellSize &&
                  sizeof(TaskEnter) <= AiTaskPool::cellSize && sizeof(TaskExit) <= AiTaskPool::cellSize &&
                  sizeof(TaskDie) <= AiTaskPool::cellSize && sizeof(TaskScript) <= AiTaskPool::cellSize &&
                  sizeof(TaskReserveLiveObject) <= AiTaskPool::cellSize,
              "a task must fit a cell of the task pool");

namespace {

// The keys of one task node as its constructor needs them; a missing key gives the default.
struct TaskNode {
    const pugi::xml_node& node;
    LiveObject* owner;
    // "anim", or "animation_name" in saves of version 7 and lower.
    const char* animationKey;
    mutable bool badId = false;

    std::string text(const char* key) const { return node.attribute(key).as_string(""); }
    std::string animation() const { return text(animationKey); }
    ObjectUID uid(const char* key) const {
        try {
            return readObjectUID(node, key);
        } catch (const std::out_of_range&) {
            badId = true;
            return 0;
        }
    }
    uint32_t unsignedNumber(const char* key) const { return node.attribute(key).as_uint(0); }
    int32_t number(const char* key) const { return node.attribute(key).as_int(0); }
    float real(const char* key, float missing = 0.0f) const { return node.attribute(key).as_float(missing); }
    bool flag(const char* key, bool missing = false) const { return node.attribute(key).as_bool(missing); }
    uint64_t time(const char* key) const {
        const std::string value = text(key);
        return parseUInt64W(std::wstring(value.begin(), value.end()));
    }
};

// A kind the configuration lacks (a removed mod, a damaged save) stops the program where the
// task uses it: the load says so and makes no task of it.
bool knownResource(const char* task, const std::string& name) {
    if (GameConfig::getInstance()->findResourceCfg(name))
        return true;
    AI_TASKS_LOG(3) << "ERROR! " << task << ": resource not found [" << name << "]";
    return false;
}

// Whether the configuration has every kind the saved exchange list names; each it lacks is said.
bool knownResources(const char* task, const ResourceList& resources) {
    bool known = true;
    for (const auto& entry : resources)
        known = knownResource(task, entry.first) && known;
    return known;
}

// Builds the task of one saved name; null when the node cannot make it (or no pool cell).
using TaskMaker = AiTask* (*)(const TaskNode& in);

struct TaskRow {
    const char* name;
    TaskMaker make;
};

const TaskRow taskRows[] = {
    // Primitive and storage tasks, the script task.
    {"TaskWait", [](const TaskNode& in) -> AiTask* { return new TaskWait(in.owner, in.time("time")); }},
    {"TaskStand", [](const TaskNode& in) -> AiTask* { return new TaskStand(in.owner, in.time("time")); }},
    {"TaskWalkTo",
     [](const TaskNode& in) -> AiTask* {
         const D3DXVECTOR3 target(in.real("to_x"), in.real("to_y"), in.real("to_z"));
         return new TaskWalkTo(in.owner, target, in.text("anim"), in.real("r", TaskWalkTo::arrivalDistance),
                               in.real("max", 1.0f));
     }},
    {"TaskDoWork",
     [](const TaskNode& in) -> AiTask* {
         return new TaskDoWork(in.owner, in.unsignedNumber("time"), in.animation(), std::string());
     }},
    {"TaskSetHint", [](const TaskNode& in) -> AiTask* { return new TaskSetHint(in.owner, in.text("hint")); }},
    {"TaskResetHint", [](const TaskNode& in) -> AiTask* { return new TaskResetHint(in.owner); }},
    {"TaskCallEvent",
     [](const TaskNode& in) -> AiTask* {
         return new TaskCallEvent(in.owner, in.uid("u"), in.text("s"), in.number("p1"), in.number("p2"));
     }},
    {"TaskDepositInventory",
     [](const TaskNode& in) -> AiTask* {
         return new TaskDepositInventory(in.owner, in.uid("u"), loadTaskResources(in.node));
     }},
    {"TaskRetrieveFromStorage",
     [](const TaskNode& in) -> AiTask* {
         const ResourceList resources = loadTaskResources(in.node);
         return knownResources("TaskRetrieveFromStorage", resources)
                    ? new TaskRetrieveFromStorage(in.owner, in.uid("u"), resources)
                    : nullptr;
     }},
    {"TaskBuildReservation",
     [](const TaskNode& in) -> AiTask* {
         return new TaskBuildResourceReservation(in.owner, in.uid("u"), in.text("res_type"), in.number("c"));
     }},
    // An empty animation name would stop the program: such a node is damaged.
    {"TaskPlayAnimation",
     [](const TaskNode& in) -> AiTask* {
         const std::string animation = in.animation();
         return animation.empty() ? nullptr : new TaskPlayAnimation(in.owner, animation, in.flag("fromStart", true));
     }},
    {"TaskPlayAnimationOnce",
     [](const TaskNode& in) -> AiTask* {
         const std::string animation = in.animation();
         return animation.empty() ? nullptr : new TaskPlayAnimationOnce(in.owner, animation, std::string());
     }},
    {"TaskAttachModel", [](const TaskNode& in) -> AiTask* { return new TaskAttachModel(in.owner, in.text("p")); }},
    // A class the scripts no longer define (a removed mod's) makes no task.
    {"TaskScript",
     [](const TaskNode& in) -> AiTask* {
         const std::string name = in.text("sn");
         return TaskScript::isKnownClass(TaskScript::fixedName(name, in.owner))
                    ? new TaskScript(in.owner, name)
                    : nullptr;
     }},

    // Mining, resource and building tasks.
    {"TaskMineResource",
     [](const TaskNode& in) -> AiTask* { return new TaskMineResource(in.owner, in.uid("u"), in.uid("b")); }},
    {"TaskPickResource", [](const TaskNode& in) -> AiTask* { return new TaskPickResource(in.owner, in.uid("u")); }},
    {"TaskCreateResource",
     [](const TaskNode& in) -> AiTask* {
         if (!in.node.attribute("pos_x")) {
             AI_TASKS_LOG(0) << "ERROR! cant load old version task TaskCreateResource";
             return nullptr;
         }
         return new TaskCreateResource(in.owner, GameConfig::getInstance()->getResourceReplacement(in.text("res_type")),
                                       D3DXVECTOR2(in.real("pos_x"), in.real("pos_y")));
     }},
    {"TaskContructBuilding",
     [](const TaskNode& in) -> AiTask* { return new TaskConstructBuilding(in.owner, in.uid("u"), in.number("time")); }},
    {"TaskRepairBuilding",
     [](const TaskNode& in) -> AiTask* { return new TaskRepairBuilding(in.owner, in.uid("u"), in.number("time")); }},
    {"TaskHeating", [](const TaskNode& in) -> AiTask* { return new TaskHeating(in.owner, in.uid("u")); }},
    {"TaskExit", [](const TaskNode& in) -> AiTask* { return new TaskExit(in.owner); }},
    {"TaskEnter", [](const TaskNode& in) -> AiTask* { return new TaskEnter(in.owner, in.uid("u")); }},
    // Only a citizen visits.
    {"TaskApplyVisitor",
     [](const TaskNode& in) -> AiTask* {
         Human* citizen = dynamic_cast<Human*>(in.owner);
         return citizen ? new TaskApplyVisitor(citizen, in.uid("u"), in.flag("f")) : nullptr;
     }},
    {"TaskReservePlantCell",
     [](const TaskNode& in) -> AiTask* {
         return new TaskReservePlantCell(in.owner, in.uid("u"), in.unsignedNumber("cell_num"), in.flag("add_reserve"));
     }},
    {"TaskAddResourceToBuilding",
     [](const TaskNode& in) -> AiTask* {
         const std::string resource = in.text("res_type");
         return knownResource("TaskAddResourceToBuilding", resource)
                    ? new TaskAddResourceToBuilding(in.owner, in.uid("u"), resource, in.unsignedNumber("c"))
                    : nullptr;
     }},
    {"TaskRemoveResourceFromBuilding",
     [](const TaskNode& in) -> AiTask* {
         return new TaskRemoveResourceFromBuilding(in.owner, in.uid("u"), in.text("res_type"), in.unsignedNumber("c"));
     }},

    // Living-object tasks.
    {"TaskWalkToLiveObject",
     [](const TaskNode& in) -> AiTask* {
         return new TaskWalkToLiveObject(in.owner, in.text("anim"), in.uid("u"), in.flag("correct"));
     }},
    {"TaskFollow", [](const TaskNode& in) -> AiTask* { return new TaskFollow(in.owner, in.text("anim")); }},
    {"TaskReserveLiveObject",
     [](const TaskNode& in) -> AiTask* { return new TaskReserveLiveObject(in.owner, in.uid("u"), in.flag("r")); }},
    {"TaskReserveAnimal",
     [](const TaskNode& in) -> AiTask* { return new TaskReserveLiveObject(in.owner, in.uid("u"), in.flag("r")); }},
    {"TaskDie", [](const TaskNode& in) -> AiTask* { return new TaskDie(in.owner, in.text("log"), in.animation()); }},
    {"TaskRotate",
     [](const TaskNode& in) -> AiTask* {
         return new TaskRotate(in.owner, D3DXVECTOR2(in.real("dir_x"), in.real("dir_y")));
     }},
    {"TaskBindDonkey",
     [](const TaskNode& in) -> AiTask* { return new TaskBindDonkey(in.owner, in.uid("u"), in.flag("st")); }},
    {"TaskKill",
     [](const TaskNode& in) -> AiTask* {
         return new TaskKill(in.owner, in.uid("tu"), in.unsignedNumber("st"), in.unsignedNumber("d"), in.uid("bu"));
     }},
    {"TaskHeal", [](const TaskNode& in) -> AiTask* { return new TaskHeal(in.owner, in.unsignedNumber("time")); }},
    {"TaskEquip", [](const TaskNode& in) -> AiTask* { return new TaskEquip(in.owner, in.text("res")); }},
    {"TaskBuff", [](const TaskNode& in) -> AiTask* { return new TaskBuff(in.owner, in.text("buff")); }},
    {"TaskStudy", [](const TaskNode& in) -> AiTask* { return new TaskStudy(in.owner, in.unsignedNumber("t")); }},
    {"TaskEat",
     [](const TaskNode& in) -> AiTask* { return new TaskEat(in.owner, in.unsignedNumber("s"), in.text("f")); }},
};

} // namespace

std::shared_ptr<AiTask> loadAiTask(pugi::xml_node node, LiveObject* owner, int version) {
    const bool old = version < 8;
    const std::string name = node.attribute(old ? "task_name" : "name").as_string("");
    const TaskNode in{node, owner, old ? "animation_name" : "anim"};
    AiTask* task = nullptr;
    for (const TaskRow& row : taskRows)
        if (name == row.name) {
            task = row.make(in);
            break;
        }
    // An id too large for an object id drops the task.
    if (task && in.badId) {
        delete task;
        task = nullptr;
    }
    if (!task) {
        AI_TASKS_LOG(0) << "ERROR! cant load task " << name;
        return nullptr;
    }
    std::shared_ptr<AiTask> shared(task);
    shared->load(node);
    return shared;
}

} // namespace QNL
