// The base of every script-visible native object with a lasting script identity: its box is
// kept in the registry table "__udata" while the object lives, and native code calls its
// named script methods (luaCall) or global script functions with typed arguments and one
// result. A failure on that road is logged and stops the program.
#pragma once

#include "engine/core/Guarded.h"
#include "engine/lua/ILuaClass.h"
#include "engine/lua/LuaMachine.h"
#include "engine/lua/LuaStackValue.h"

#include <string>
#include <type_traits>
#include <utility>

namespace QNL {

class LuaObjectBase : public ILuaClass {
public:
    virtual ~LuaObjectBase() = default;
    // The script machine that owns the object's state.
    virtual LuaMachine* getLuaMachine() const = 0;
    // The state to use from the calling thread.
    virtual lua_State* getLuaState() const;

    // Construction step: the last step of a derived constructor.
    void initLuaObject();
    // Destruction step: the first step of a derived destructor.
    void releaseLuaObject();

    void registerUdata();
    void unregisterUdata();

    // Stack after: error handler, function, object. Stops when either cannot be had.
    void prepareMethodCall(lua_State* L, const std::string& name);
    // Stack after: error handler, function.
    void prepareGlobalCall(lua_State* L, const std::string& name);
    // Whether the object's script class defines a script method of that name.
    bool hasLuaMethod(const std::string& name);

    // Calls the script method name with the object first, then the arguments.
    template <class... Args>
    LuaStackValue luaCall(const std::string& name, const Args&... args);
    // The instances whose script order differs from the native parameter order.
    LuaStackValue luaCall(const std::string& name, unsigned a, unsigned b, const std::string& text);
    LuaStackValue luaCall(const std::string& name, unsigned n, const D3DXVECTOR2& v1, const D3DXVECTOR2& v2);

    // Calls the global script function name with the arguments.
    template <class... Args>
    LuaStackValue luaCallGlobal(const std::string& name, const Args&... args);
};

// Runs a prepared call with argCount arguments and one result; the handler is removed so
// that the result is left on top. Returns the call's status: other than 0 only for the
// failures that never reach the handler (a memory error), the result then being the message.
int doLuaCall(lua_State* L, const std::string& name, int argCount);

namespace detail {

inline void pushArg(lua_State* L, bool v) { luaPush(L, v); }
inline void pushArg(lua_State* L, int v) { luaPush(L, static_cast<int32_t>(v)); }
inline void pushArg(lua_State* L, unsigned v) { luaPush(L, static_cast<uint32_t>(v)); }
inline void pushArg(lua_State* L, float v) { luaPush(L, v); }
inline void pushArg(lua_State* L, double v) { luaPush(L, v); }
inline void pushArg(lua_State* L, const std::string& v) { luaPush(L, v); }
inline void pushArg(lua_State* L, const char* v) { luaPush(L, v); }
inline void pushArg(lua_State* L, const D3DXVECTOR2& v) { pushVector2(L, v); }
inline void pushArg(lua_State* L, const D3DXVECTOR3& v) { pushVector3(L, v); }
inline void pushArg(lua_State* L, const ILuaClass* v) { luaPush(L, v); }
inline void pushArg(lua_State* L, const ILuaClass& v) { luaPush(L, &v); }
template <class T, std::enable_if_t<std::is_base_of_v<ILuaClass, T>, int> = 0>
void pushArg(lua_State* L, T* v) { luaPush(L, static_cast<const ILuaClass*>(v)); }

template <size_t N>
void pushArg(lua_State* L, const char (&v)[N]) { luaPush(L, static_cast<const char*>(v)); }

} // namespace detail

template <class... Args>
LuaStackValue LuaObjectBase::luaCall(const std::string& name, const Args&... args) {
    LuaStackValue result;
    try {
        lua_State* L = getLuaState();
        prepareMethodCall(L, name);
        (detail::pushArg(L, args), ...);
        doLuaCall(L, name, 1 + static_cast<int>(sizeof...(Args)));
        result = LuaStackValue(L);
    } catch (...) {
        failCurrentStep(QNL_HERE, "LuaObjectBase.luaCall(" + name + ") lua class: " + getLuaClassName());
    }
    return result;
}

template <class... Args>
LuaStackValue LuaObjectBase::luaCallGlobal(const std::string& name, const Args&... args) {
    lua_State* L = getLuaState();
    prepareGlobalCall(L, name);
    (detail::pushArg(L, args), ...);
    doLuaCall(L, name, static_cast<int>(sizeof...(Args)));
    return LuaStackValue(L);
}

} // namespace QNL
