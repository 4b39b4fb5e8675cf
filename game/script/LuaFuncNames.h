// The optional script callbacks of buildings, animals and citizens: one name table per
// class, filled on its first request from the scripts; a name's position is its callback
// index and its bit in the object's callback mask.
#pragma once

#include <string>
#include <vector>

namespace QNL {

// Fill the class's table when it is empty, check every name and return a copy (the bodies
// of Building::getLuafuncNames, Animal::getLuafuncNames and Human::getLuafuncNames).
std::vector<std::string> getBuildingLuafuncNames();
std::vector<std::string> getAnimalLuafuncNames();
std::vector<std::string> getHumanLuafuncNames();

// The building's table as it stands (empty until first requested); read without a lock.
const std::vector<std::string>& buildingLuafuncTable();

// Callback indices of the building.
enum BuildingLuaFunc : int {
    BLF_INIT = 0, BLF_ON_LOADED, BLF_ON_STATE_CHANGE, BLF_ON_BUILD_PROGRESS, BLF_GENERATE_RESOURCE_BUILD_AREA,
    BLF_ON_EVENT, BLF_UPDATE, BLF_UPDATE_WORK, BLF_UPDATE_WORKER, BLF_UPDATE_PLAYER, BLF_ON_RESOURCE_CHANGE,
    BLF_UPDATE_BUILD, BLF_ON_PREFAB_CHANGE, BLF_ON_TIMEOUT, BLF_ON_ANIMATION, BLF_RESOURCES_CALCULATION,
    BLF_ON_PIVOTS_GENERATION, BLF_ON_HEIGHT_CALCULATION, BLF_UPDATE_EMITTER, BLF_GENERATE_RESOURCE_AREA,
    BLF_UPDATE_ICONS, BLF_ON_DESTROY, BLF_COUNT
};

} // namespace QNL
