#include "game/config/BuildingType.h"

#include "game/config/ConfigLoading.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <cmath>

namespace QNL {

uint32_t buildingTypeFlags(int32_t type) {
    uint32_t flags = 0;
    if ((type >= Work && type <= HarborExpedition) || type == FixedPasture)
        flags |= BUILDING_FLAG_WORK;
    if (type >= Apiary && type <= Planting)
        flags |= BUILDING_FLAG_CELLS;
    if (type >= Harbor && type <= HarborExpedition)
        flags |= BUILDING_FLAG_HARBOR;
    return flags;
}

int32_t getBuildingTypeFromString(const std::string& text) {
    lua_State* L = configLuaState();
    protectedGetGlobal(L, "getBuildingTypeFromString");
    lua_pushstring(L, text.c_str());
    // Protected, so that a missing or failing function reads as a non-number answer.
    LuaMachine::protectedCall(L, 1, 1);
    if (!lua_isnumber(L, -1))
        QLOG_STOP << "Unknown lua type";
    // An answer that no 32-bit number holds (NaN, infinite, huge) is no type either.
    const double number = std::trunc(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (!(number >= -2147483648.0 && number <= 2147483647.0))
        QLOG_STOP << "Unknown lua type " << number << " for [" << text << "]";
    return static_cast<int32_t>(number);
}

} // namespace QNL
