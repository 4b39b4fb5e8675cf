#include "engine/lua/LuaObjectBase.h"

#include "engine/core/Log.h"

#include <tolua++.h>

#include <exception>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <functional>

namespace QNL {

lua_State* LuaObjectBase::getLuaState() const {
    return getLuaMachine()->getMainState();
}

void LuaObjectBase::initLuaObject() {
    guardedStep(QNL_HERE, "LuaObjectBase::LuaObjectBase()", [&] {
        if (!getLuaClassName().empty())
            registerUdata();
    });
}

void LuaObjectBase::releaseLuaObject() {
    if (!getLuaClassName().empty())
        unregisterUdata();
}

// Without an open state (between a session's close and the next one's start) there is no
// script side to register with or release from.
void LuaObjectBase::registerUdata() {
    lua_State* L = getLuaState();
    if (!L)
        return;
    LuaMutexGuard lock(L);
    lua_pushstring(L, "__udata");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        luaPush(L, static_cast<const ILuaClass*>(this));
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void LuaObjectBase::unregisterUdata() {
    lua_State* L = getLuaState();
    if (!L)
        return;
    LuaMutexGuard lock(L);
    lua_pushstring(L, "__udata");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        luaPush(L, static_cast<const ILuaClass*>(this));
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    const std::string className = getLuaClassName();
    luaL_getmetatable(L, className.c_str());
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) {
            void* const self = static_cast<void*>(static_cast<ILuaClass*>(this));
            // A box a script still keeps holds a null object from now on, and so do the
            // boxes of its members: their methods raise the binding's "invalid 'self'" error
            // instead of reaching freed memory.
            lua_pushlightuserdata(L, self);
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TUSERDATA) {
                void** box = static_cast<void**>(lua_touserdata(L, -1));
                if (*box == self) {
                    releaseMemberBoxes(L, -1);
                    *box = nullptr;
                }
            }
            lua_pop(L, 1);
            lua_pushlightuserdata(L, self);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
        lua_pop(L, 2);
    } else {
        lua_pop(L, 1);
    }
}

void LuaObjectBase::prepareMethodCall(lua_State* L, const std::string& name) {
    LuaMutexGuard lock(*this);
    lua_pushcfunction(L, &LuaMachine::luaErrorHandler);
    if (!pushObjectBox(L, this))
        QLOG_STOP << "no object";
    protectedGetField(L, -1, name.c_str());
    if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1))
        QLOG_STOP << "no " << name << " function";
    lua_insert(L, -2);
}

bool LuaObjectBase::hasLuaMethod(const std::string& name) {
    lua_State* L = getLuaState();
    if (!L)
        return false;
    LuaMutexGuard lock(L);
    const int top = lua_gettop(L);
    bool found = false;
    if (pushObjectBox(L, this)) {
        protectedGetField(L, -1, name.c_str());
        found = lua_isfunction(L, -1) && !lua_iscfunction(L, -1);
    }
    lua_settop(L, top);
    return found;
}

void LuaObjectBase::prepareGlobalCall(lua_State* L, const std::string& name) {
    LuaMutexGuard lock(*this);
    lua_pushcfunction(L, &LuaMachine::luaErrorHandler);
    protectedGetGlobal(L, name.c_str());
    if (!lua_isfunction(L, -1))
        QLOG_STOP << "no " << name << " function";
}

namespace {

[[noreturn]] void reportCallException(lua_State* L, const std::string& name, const char* kind, const char* what) {
    QLOG(0) << LuaMachine::dumpLuaCallStack(L);
    QLOG(3) << "doLuaCall(" << name << "): C++ exception " << kind << " thrown (reason=[" << what << "]";
    QLOG_STOP << "STOP";
    stopProgram();
}

} // namespace

#define QNL_LUA_CALL_CATCH(type, kind)                                                                     \
    catch (const type& e) {                                                                                 \
        reportCallException(L, name, kind, e.what());                                                       \
    }

int doLuaCall(lua_State* L, const std::string& name, int argCount) {
    try {
        const int status = lua_pcall(L, argCount, 1, -argCount - 2);
        lua_remove(L, -2);
        return status;
    }
    QNL_LUA_CALL_CATCH(std::ios_base::failure, "ios_base::failure")
    QNL_LUA_CALL_CATCH(std::range_error, "range_error")
    QNL_LUA_CALL_CATCH(std::overflow_error, "overflow_error")
    QNL_LUA_CALL_CATCH(std::underflow_error, "underflow_error")
    QNL_LUA_CALL_CATCH(std::system_error, "system_error")
    QNL_LUA_CALL_CATCH(std::runtime_error, "runtime_error")
    QNL_LUA_CALL_CATCH(std::invalid_argument, "invalid_argument")
    QNL_LUA_CALL_CATCH(std::domain_error, "domain_error")
    QNL_LUA_CALL_CATCH(std::length_error, "length_error")
    QNL_LUA_CALL_CATCH(std::out_of_range, "out_of_range")
    QNL_LUA_CALL_CATCH(std::logic_error, "logic_error")
    QNL_LUA_CALL_CATCH(std::bad_array_new_length, "bad_array_new_length")
    QNL_LUA_CALL_CATCH(std::bad_alloc, "bad_alloc")
    QNL_LUA_CALL_CATCH(std::bad_typeid, "bad_typeid")
    QNL_LUA_CALL_CATCH(std::bad_cast, "bad_cast")
    QNL_LUA_CALL_CATCH(std::bad_weak_ptr, "bad_weak_ptr")
    QNL_LUA_CALL_CATCH(std::bad_function_call, "bad_function_call")
    QNL_LUA_CALL_CATCH(std::bad_exception, "bad_exception")
    QNL_LUA_CALL_CATCH(std::exception, "exception")
    catch (...) {
        QLOG(0) << LuaMachine::dumpLuaCallStack(L);
        QLOG_STOP << "doLuaCall(" << name << "): unknown C++ exception thrown";
    }
    return LUA_ERRRUN; // not reached: the stop ends the program
}

#undef QNL_LUA_CALL_CATCH

LuaStackValue LuaObjectBase::luaCall(const std::string& name, unsigned a, unsigned b, const std::string& text) {
    LuaStackValue result;
    try {
        lua_State* L = getLuaState();
        prepareMethodCall(L, name);
        luaPush(L, text);
        luaPush(L, static_cast<uint32_t>(a));
        luaPush(L, static_cast<uint32_t>(b));
        doLuaCall(L, name, 4);
        result = LuaStackValue(L);
    } catch (...) {
        failCurrentStep(QNL_HERE, "LuaObjectBase.luaCall(" + name + ") lua class: " + getLuaClassName());
    }
    return result;
}

LuaStackValue LuaObjectBase::luaCall(const std::string& name, unsigned n, const D3DXVECTOR2& v1,
                                     const D3DXVECTOR2& v2) {
    LuaStackValue result;
    try {
        lua_State* L = getLuaState();
        prepareMethodCall(L, name);
        pushVector2(L, v1);
        pushVector2(L, v2);
        luaPush(L, static_cast<uint32_t>(n));
        doLuaCall(L, name, 4);
        result = LuaStackValue(L);
    } catch (...) {
        failCurrentStep(QNL_HERE, "LuaObjectBase.luaCall(" + name + ") lua class: " + getLuaClassName());
    }
    return result;
}

} // namespace QNL
