// The one value that a script call or a table read leaves on top of a Lua stack, with typed
// readers that fall back to a default; destroying it pops the value. An empty holder stands
// for a call that was not made. Also the argument pushers and container conversions.
#pragma once

#include "engine/lua/ILuaClass.h"

#include <lua.hpp>
#include <plat/d3dx.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace QNL {

class LuaStackValue {
public:
    LuaStackValue() = default;
    explicit LuaStackValue(lua_State* L) : L_(L) {}
    LuaStackValue(LuaStackValue&& other) noexcept : L_(other.L_) { other.L_ = nullptr; }
    LuaStackValue& operator=(LuaStackValue&& other) noexcept;
    LuaStackValue(const LuaStackValue&) = delete;
    LuaStackValue& operator=(const LuaStackValue&) = delete;
    ~LuaStackValue();

    bool empty() const { return L_ == nullptr; }
    lua_State* state() const { return L_; }
    // Pops the value now; the holder becomes empty.
    void release();

    // A number (or numeric text) truncated toward zero; 2^31 to 2^32-1 give their unsigned
    // bits, numbers beyond are held to the int range, NaN and other values give def.
    int toInt(int def) const;
    float toNumber(float def) const;
    bool toBool(bool def) const;
    std::string toString(const std::string& def) const;
    std::vector<float> toFloatArray() const;
    std::vector<std::string> toStringArray() const;
    // The objects of the array up to the first element that is no light pointer or binding box.
    std::vector<void*> toObjectArray() const;
    std::map<std::string, std::string> toStringMap() const;
    std::map<std::string, int32_t> toIntMap() const;

private:
    bool hasValue() const { return L_ && lua_gettop(L_) > 0; }
    lua_State* L_ = nullptr;
};

bool luaPush(lua_State* L, bool value);
bool luaPush(lua_State* L, int32_t value);
bool luaPush(lua_State* L, uint32_t value);
bool luaPush(lua_State* L, float value);
bool luaPush(lua_State* L, double value);
bool luaPush(lua_State* L, std::string value);
bool luaPush(lua_State* L, const char* value);
// Pushes the object's box; false when the class is unknown or no box could be made.
bool pushObjectBox(lua_State* L, const ILuaClass* object);
// The object as a script object of its Lua class, nil for no object; stops the program when it
// cannot.
bool luaPush(lua_State* L, const ILuaClass* object);
bool pushVector2(lua_State* L, const D3DXVECTOR2& v);
bool pushVector3(lua_State* L, const D3DXVECTOR3& v);
// A copy owned by Lua, of the type the game's package binds.
bool pushVector4(lua_State* L, const D3DXVECTOR4& v);
inline bool luaPush(lua_State* L, const D3DXVECTOR2& v) { return pushVector2(L, v); }
inline bool luaPush(lua_State* L, const D3DXVECTOR3& v) { return pushVector3(L, v); }

void pushStringMap(lua_State* L, const std::map<std::string, std::string>& map);
void pushIntMap(lua_State* L, const std::map<std::string, int32_t>& map);
void pushBoolMap(lua_State* L, const std::map<std::string, bool>& map);
void pushStringArray(lua_State* L, const std::vector<std::string>& list);
void pushStdString(lua_State* L, const std::string& text);

// The generated field getters' push of a member of the object at stack index 1 (its box is
// the member's address). The member's box keeps the object's box alive, and with it an object
// the collector owns (a copy returned by value): a script that keeps only the member never
// reads freed memory.
void pushMemberUserType(lua_State* L, void* member, const char* type);
// The member boxes pushed for the object whose box is at ownerIndex hold no object from now
// on (called as the object is freed): their fields and methods raise the binding's
// "invalid 'self'" error instead of reaching freed memory.
void releaseMemberBoxes(lua_State* L, int ownerIndex);
// The same for the member boxes of that object whose members lie in [begin, end) (called as
// those members move or are freed while the object lives on).
void releaseMemberBoxesIn(lua_State* L, int ownerIndex, const void* begin, const void* end);

// The text argument at index: the default when it was not given, else the string
// conversion of the value with its full length (empty for values that are no text).
std::string toStdString(lua_State* L, int index, const char* def = nullptr);

// The generated bindings' integer reads: the number at index (def when it was not given)
// truncated toward zero, when that lies in [low, -low). Any other number (not finite, or out
// of range) raises a Lua error under label, the generated function's error label: "#f..."
// names the argument, "#v..." the assigned value.
lua_Number toBindingWholeNumber(lua_State* L, int index, lua_Number def, lua_Number low, const char* label);

// The same for a signed integer type T; unsigned types are read as long long and wrap from it.
template <class T>
T toBindingInteger(lua_State* L, int index, lua_Number def, const char* label) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>, "unsigned types are read as long long");
    constexpr lua_Number low = static_cast<lua_Number>(std::numeric_limits<T>::min());
    return static_cast<T>(toBindingWholeNumber(L, index, def, low, label));
}

} // namespace QNL
