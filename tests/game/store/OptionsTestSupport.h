// A mod's options text read back the way the scripts read it.
#pragma once

#include "game/store/ModOption.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace storetest {

// Loads the mod's options without widgets and hands their text to the scripts' stringToTable
// (loaded into L already); the table it gives is left on top of L. Returns the text.
inline std::string readBackOptions(lua_State* L, const std::string& id) {
    std::vector<QNL::ModOption> options;
    std::string error;
    EXPECT_TRUE(QNL::loadModOptions(false, error, id, L, options)) << error;
    const std::string text = QNL::modOptionsToString(options);
    lua_getglobal(L, "stringToTable");
    lua_pushlstring(L, text.data(), text.size());
    EXPECT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
    return text;
}

} // namespace storetest
