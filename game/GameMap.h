// The map and simulation singleton. (The least that the script host needs.)
#pragma once

#include "GameLuaObject.h"

namespace QNL {

class GameMap : public GameLuaObject {
public:
    GameMap();
    // The map, made on first use.
    static GameMap* getInstance();
    // The scripts count the settlement's stored resources again ("updateVillageResources").
    void updateVillageResurces();
};

} // namespace QNL
