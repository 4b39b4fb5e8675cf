// A mod's "options.lua" as the options window and the session start read it, without widgets.
// The state has only the base, table, string and math libraries (nothing that reaches files,
// programs or native code), a memory ceiling and an instruction budget: a mod's script may
// compute for as long as it likes in the game, the fuzzer looks for faults of the reader.
#include "tests/fuzz/FuzzModFolder.h"

#include "game/config/LanguageManager.h"
#include "game/store/ModOption.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace QNL {
LanguageManager* LanguageManager::getInstance() {
    static LanguageManager manager;
    return &manager;
}
std::wstring LanguageManager::localize(const std::wstring& text) const { return text; }
CEGUI::String toGuiString(const std::wstring&) { return CEGUI::String(); }
} // namespace QNL

namespace {

size_t used = 0;
constexpr size_t memoryCeiling = 64u << 20;

void* limitedAlloc(void*, void* block, size_t oldSize, size_t newSize) {
    if (newSize == 0) {
        used -= oldSize;
        std::free(block);
        return nullptr;
    }
    if (newSize > oldSize && used + (newSize - oldSize) > memoryCeiling)
        return nullptr;
    void* moved = std::realloc(block, newSize);
    if (moved)
        used = used - oldSize + newSize;
    return moved;
}

void stopLongRun(lua_State* L, lua_Debug*) { luaL_error(L, "fuzz: instruction budget spent"); }

lua_State* makeState() {
    lua_State* L = lua_newstate(limitedAlloc, nullptr);
    for (lua_CFunction open : {luaopen_base, luaopen_table, luaopen_string, luaopen_math}) {
        lua_pushcfunction(L, open);
        lua_call(L, 0, 0);
    }
    luaL_dostring(L, "dofile = nil; loadfile = nil; require = function() end; function resetOptionsIndex() end");
    lua_sethook(L, stopLongRun, LUA_MASKCOUNT, 1000000);
    return L;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    fuzzmods::writeModFile("options.lua", data, size);
    lua_State* L = makeState();
    std::vector<QNL::ModOption> options;
    std::string error;
    if (QNL::loadModOptions(false, error, "m", L, options))
        QNL::modOptionsToString(options);
    lua_close(L);
    return 0;
}
