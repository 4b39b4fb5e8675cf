#include "game/config/ConfigLoading.h"

#include "game/script/GameLuaMachine.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <limits>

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

void checkFactor(float value, const char* table, const std::string& entry, const char* key) {
    if (!(value >= 0.0f && value <= std::numeric_limits<float>::max()))
        QLOG_STOP << "Error! " << table << " entry [" << entry << "] has " << key << " " << value
                  << ", a number of 0 or more is needed";
}

std::vector<std::string> splitTokens(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    split(text, separator, pieces);
    return pieces;
}

} // namespace QNL
