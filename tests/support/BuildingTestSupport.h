// Places a building at a world height without a script class that answers
// "onHeightCalculation"; gives the map's script the pavement answers a removal asks for.
#pragma once

#include "game/buildings/Building.h"
#include "game/script/GameLuaMachine.h"

#include <engine/lua/LuaMachine.h>

#include <gtest/gtest.h>

int tolua_BKM_open(lua_State* L);

namespace testsupport {

// Moves the building to (x, z) and gives it the world height y; its decoration follows.
inline void placeBuildingAt(QNL::Building& building, float x, float y, float z) {
    building.setPos(D3DXVECTOR2(x, z));
    building.getPos3D();
    building.pos3D.y = y;
    building.center = D3DXVECTOR2(x, z);
    if (QNL::InstancesGenerator* generator = building.getInstancesGenerator())
        generator->setTransform(building.getWorldMatrix());
}

// The map's script lays no pavement: a removed building's cells become free cells.
inline const char* noPavementScript = "function GameMap:hasPavement() return false end\n"
                                      "function GameMap:refreshPavementCellTypes() end\n";

// Defines noPavementScript in the main script state, opening the game's script API there
// when no session did.
inline void defineNoPavements() {
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    QNL::LuaMutexGuard lock(L);
    lua_getglobal(L, "GameMap");
    const bool open = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!open)
        tolua_BKM_open(L);
    ASSERT_EQ(luaL_dostring(L, noPavementScript), 0);
}

} // namespace testsupport
