// The building kinds and their type flags.
#pragma once

#include <cstdint>
#include <string>

namespace QNL {

enum BuildingType : int32_t {
    Default = 0,
    Work = 1,
    Apiary = 2,
    Pasture = 3,
    Planting = 4,
    Stable = 5,
    Harbor = 6,
    HarborShip = 7,
    HarborExpedition = 8,
    House = 9,
    Storage = 10,
    Cemetery = 11,
    Road = 12,
    Bridge = 13,
    Decorate = 14,
    Scarecrow = 15,
    Terra = 16,
    FixedPasture = 17,
    Pavement = 18,
};

enum BuildingTypeFlag : uint32_t {
    BUILDING_FLAG_WORK = 1,
    BUILDING_FLAG_CELLS = 2,
    BUILDING_FLAG_HARBOR = 4,
};

// The flags that follow from a building type.
uint32_t buildingTypeFlags(int32_t type);

// Asks the scripts' "getBuildingTypeFromString" for the number of a type text; a non-number
// answer stops the program.
int32_t getBuildingTypeFromString(const std::string& text);

} // namespace QNL
