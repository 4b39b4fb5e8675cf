// The engine's global script functions: the script loader over the virtual file system,
// require relative to the requiring script, script classes derived from bound classes,
// folder listings and the script-function test. Also the text form of 128-bit ids and the
// names of the material passes.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace QNL {

// Defines scriptLoader, regMeta, __require, require, getFileList, getDirList and
// isLuaFunction in the globals of L, in this order.
void registerEngineGlobals(lua_State* L);

int luaScriptLoader(lua_State* L);
int luaRequire(lua_State* L);
int luaRegMeta(lua_State* L);
int luaGetFileList(lua_State* L);
int luaGetDirList(lua_State* L);
int luaIsLuaFunction(lua_State* L);

// Slashes unified and collapsed, "/./" and a leading "./" dropped, "x/../" folded.
std::string normalizeScriptPath(std::string text);

// 32 upper-case hex digits, low nibble first in each byte.
void uidToHex(std::ostream& out, const uint8_t uid[16]);
void hexToUid(std::istream& in, uint8_t uid[16]);
void writeUid(std::wostream& out, const uint8_t uid[16]);
void readUid(std::wistream& in, uint8_t uid[16]);

// "Depth" for 0, "GBuff" for 1, "unknown" otherwise.
std::wstring getPassName(int pass);

} // namespace QNL
