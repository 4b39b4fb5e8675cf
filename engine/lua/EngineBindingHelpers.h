// Native helpers of the engine's script bindings.
#pragma once

#include "engine/core/CSVReader.h"

#include <lua.hpp>

namespace QNL {

// Pushes a new table {column name = column index}; answers its stack index.
int csvHeaderIndexTable(const CSVReader* reader, lua_State* L);

} // namespace QNL
