#include "engine/lua/EngineBindingHelpers.h"

#include "engine/lua/LuaStackValue.h"

namespace QNL {

int csvHeaderIndexTable(const CSVReader* reader, lua_State* L) {
    std::map<std::string, int32_t> header(reader->getHeaderindex().begin(), reader->getHeaderindex().end());
    pushIntMap(L, header);
    return lua_gettop(L);
}

} // namespace QNL
