#include "engine/lua/EngineBindingHelpers.h"

#include "engine/core/Log.h"
#include "engine/lua/LuaStackValue.h"

namespace QNL {

int csvHeaderIndexTable(const CSVReader* reader, lua_State* L) {
    std::map<std::string, int32_t> header(reader->getHeaderindex().begin(), reader->getHeaderindex().end());
    pushIntMap(L, header);
    return lua_gettop(L);
}

void logGridCellOutside(const char* member, int x, int y, int width, int height) {
    QLOG(1) << "Array2D." << member << ": cell (" << x << ", " << y << ") outside the grid of " << width << " x "
            << height;
}

} // namespace QNL
