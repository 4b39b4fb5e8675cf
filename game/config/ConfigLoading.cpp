#include "game/config/ConfigLoading.h"

#include "game/script/GameLuaMachine.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

namespace QNL {

lua_State* configLuaState() {
    return GameLuaMachine::getInstance()->getMainState();
}

bool openConfigTable(const LuaTableReader& reader) {
    if (reader.isTable)
        return true;
    QLOG(0) << "warning: can't load config" << reader.name_;
    return false;
}

std::vector<std::string> splitTokens(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    split(text, separator, pieces);
    return pieces;
}

} // namespace QNL
