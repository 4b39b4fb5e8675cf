// Conversions the game's binding package uses: object ids (nil for 0 both ways) and
// arrays; the tolua_*objectuid functions are what the generator emits for ObjectUID.
#pragma once

#include <game/world/BaseObject.h>
#include <game/world/ResourceStorage.h>

#include <string>
#include <vector>

struct lua_State;
struct tolua_Error;

namespace QNL {

class BrushHandle;
struct SunParams;

// nil for 0, else the id as a number.
void pushObjectUID(lua_State* L, ObjectUID id);
// 0 for nil (or an absent value), else the number truncated and wrapped from a 64-bit
// integer; 0 for NaN and numbers beyond 64 bits.
ObjectUID toObjectUID(lua_State* L, int index);

// A new array table of the numbers, from index 1.
void pushFloatArray(lua_State* L, const std::vector<float>& values);

// Gives the value types that have no class table of their own (and so no collector) the
// collector of their native type, so Lua's copies of them are deleted as they were made.
void registerCopyCollectors(lua_State* L);

// Takes the box of a native object away from Lua's collector: native code owns it from now on.
void releaseLuaOwnership(lua_State* L, void* object);

// A heap copy of the handle under "BrushHandle", handed to Lua's collector.
void pushOwnedBrushHandle(lua_State* L, const BrushHandle& brush);

// The sky lighting record that scripts write and the renderer reads.
SunParams& getSunParams();

class WindowGame;
// The object id a window shows (0 for none).
ObjectUID windowGameObjectUID(const WindowGame* window);

} // namespace QNL

void tolua_pushstringarray(lua_State* L, const std::vector<std::string>& values);
void tolua_pushfloatarray(lua_State* L, const std::vector<float>& values);
void tolua_pushresourcelist(lua_State* L, const QNL::ResourceList& values);
void tolua_pushreservationlist(lua_State* L, const QNL::ReservationList& values);

// A number, or a nil that is present; an absent argument passes only when it has a default.
int tolua_isobjectuid(lua_State* L, int lo, int def, tolua_Error* err);
// The id at lo: def when absent, 0 for nil, else the number wrapped from a 64-bit integer; a
// number outside that (or not finite) is a Lua error under label (see QNL::toBindingInteger).
unsigned int tolua_toobjectuid(lua_State* L, int lo, unsigned int def, const char* label);
void tolua_pushobjectuid(lua_State* L, unsigned int id);
