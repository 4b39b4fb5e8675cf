#include "game/citizens/TaskScript.h"

#include <engine/core/Guarded.h>

namespace QNL {

std::map<std::string, std::string> scriptTaskTable;
std::mutex scriptTaskTableMutex;

TaskScript::TaskScript(const std::string& name, const std::string& ownerClassName)
    : AiTask(fixedName(name, ownerClassName)) {}

std::string TaskScript::fixedName(const std::string& name, const std::string& ownerClassName) {
    std::string result = name;
    guardedStep(QNL_HERE, "[fixedName]", [&] {
        {
            std::lock_guard<std::mutex> lock(scriptTaskTableMutex);
            if (scriptTaskTable.empty()) {
                scriptTaskTable = {
                    {"taskEat", "EatTask"},
                    {"taskBindDonkey", "BindDonkeyTask"},
                    {"taskHeal", "HealTask"},
                    {"taskTakeTool", "TakeToolTask"},
                    {"taskTakeDress", "TakeDressTask"},
                    {"taskAddBuff", "AddBuffTask"},
                    {"taskStudy", "StudyTask"},
                    {"taskKillAnimal", "KillTask"},
                    {"KillAnimalTask", "KillTask"},
                    {"taskExtinguish", "ExtinguishTask"},
                    {"taskCraftWithSmoke", "CraftWithSmokeTask"},
                    {"taskGameEventUID", "GameEventUidTask"},
                    {"taskIgnoreSuviveUpdate", "IgnoreSurviveUpdateTask"},
                    {"taskBreedAnimal", "BreedAnimalTask"},
                    {"taskEquipCart", "EquipCartTask"},
                    {"taskClearInventory", "ClearInventoryTask"},
                };
            }
        }
        // The table never changes after its fill.
        const auto found = scriptTaskTable.find(name);
        if (found != scriptTaskTable.end())
            result = found->second;
        if (result == "KillTask" && (ownerClassName == "Wolf" || ownerClassName == "Fox"))
            result = "PredationTask";
    });
    return result;
}

} // namespace QNL
