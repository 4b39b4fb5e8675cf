#include "game/script/LuaFuncNames.h"

#include <engine/core/Log.h>

namespace QNL {

namespace {

std::vector<std::string> buildingTable;
std::vector<std::string> animalTable;
std::vector<std::string> humanTable;

std::vector<std::string> fill(std::vector<std::string>& table, std::initializer_list<const char*> names) {
    if (table.empty())
        table.assign(names.begin(), names.end());
    for (const std::string& name : table)
        if (name.empty())
            QLOG_STOP << "Name isn't defined";
    return table;
}

} // namespace

std::vector<std::string> getBuildingLuafuncNames() {
    return fill(buildingTable,
                {"init", "onLoaded", "onStateChange", "onBuildProgress", "generateResourceBuildArea", "onEvent",
                 "update", "updateWork", "updateWorker", "updatePlayer", "onResourceChange", "updateBuild",
                 "onPrefabChange", "onTimeout", "onAnimation", "resourcesCalculation", "onPivotsGeneration",
                 "onHeightCalculation", "updateEmitter", "generateResourceArea", "updateIcons", "onDestroy"});
}

std::vector<std::string> getAnimalLuafuncNames() {
    return fill(animalTable, {"update", "action"});
}

std::vector<std::string> getHumanLuafuncNames() {
    return fill(humanTable, {"surviveUpdate", "noworkUpdate"});
}

const std::vector<std::string>& buildingLuafuncTable() {
    return buildingTable;
}

} // namespace QNL
