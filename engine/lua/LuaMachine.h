// The engine's script machine: one Lua 5.1 main state with the pooled small-block allocator,
// the engine's global functions and module loader, protected calls under the engine's error
// handler, and stack dumps for the log.
//
// The state lock: one recursive mutex per main state, shared by every thread made from it,
// taken by the Lua library around its API and by native code through LuaMutexGuard.
#pragma once

#include <lua.hpp>

#include <chrono>
#include <cstddef>
#include <string>

extern "C" {
void luamutex_lock_ex(lua_State* L);
void luamutex_unlock_ex(lua_State* L);
// Takes the state lock only when it is free or already the caller's; 1 when taken.
int luamutex_trylock_ex(lua_State* L);
// Lets go of the calling thread's whole hold of the state lock, for a wait that must not block
// the other script threads; the depth it held (0 when it held none), which luamutex_restore_ex
// takes again.
unsigned luamutex_release_ex(lua_State* L);
void luamutex_restore_ex(lua_State* L, unsigned depth);
}

namespace QNL {

class LuaObjectBase;

class LuaMachine {
public:
    LuaMachine();
    virtual ~LuaMachine();
    LuaMachine(const LuaMachine&) = delete;
    LuaMachine& operator=(const LuaMachine&) = delete;

    // Creates and prepares a new main state; no state may be open.
    virtual void init();
    // Closes the main state when one is open.
    virtual void destroy();
    // Defines the engine's global script functions in L.
    virtual void registerGlobals(lua_State* L);
    // The registry field "__udata" becomes a new empty table.
    virtual void initUdataRegistry();

    lua_State* getMainState() const { return L_; }

    // Calls the global function name without arguments; anything else empties the stack.
    void call(std::string name);
    // Compiles and runs text on the main state; its results stay on the stack.
    void doString(std::string text);

    // Calls the function below its nargs arguments under the error handler.
    static void protectedCall(lua_State* L, int nargs, int nresults);
    // Message handler of every protected call: logs the error and stops the program.
    static int luaErrorHandler(lua_State* L);

    static std::string luaValueToString(lua_State* L, int index);
    static std::string luaMetaName(lua_State* L, int index);
    static std::string dumpLuaStack(lua_State* L);
    static std::string dumpLuaCallStack(lua_State* L);

    // A field of the table on top of the stack, or the default.
    static std::string getTableString(lua_State* L, const char* key, std::string def);
    static float getTableFloat(lua_State* L, const char* key, float def);

protected:
    lua_State* L_ = nullptr;
};

// Native look-ups and stores that no metatable of a script value can raise out of (a mod's
// "strict" globals or tables): a table's own entry is read or replaced raw, and a metamethod
// (`__index`, `__newindex`) runs only inside a protected call, as Lua would run it. A look-up
// whose metamethod raises reads as nil; a store whose metamethod raises is made raw. Each
// pushes (or, for the stores, pops) exactly one value; the global forms use the caller's
// globals (LUA_GLOBALSINDEX). protectedSetField stores the value on top into the field of the
// value at index, as Lua's assignment does; false when a metamethod raised (nothing stored).
void protectedGetField(lua_State* L, int index, const char* name);
void protectedGetGlobal(lua_State* L, const char* name);
bool protectedSetField(lua_State* L, int index, const char* name);
void protectedSetGlobal(lua_State* L, const char* name);

// The allocation function of every state (lua_Alloc, user data unused): blocks of at most
// 32 bytes come from the process-wide pool of 32-byte cells, larger ones from the heap, where
// all the states together hold at most the ceiling (4 GiB): a request past it fails as Lua's
// memory error ("not enough memory").
void* luaPoolAlloc(void* ud, void* ptr, size_t osize, size_t nsize);
void setLuaHeapCeiling(size_t bytes);

// The process-wide pool of 32-byte cells, carved from 4 MiB raw blocks that are never freed.
class LuaBlockPool {
public:
    static constexpr size_t cellSize = 32;
    static constexpr unsigned refillSize = 4194304;

    // The pool, made on first use.
    static LuaBlockPool& get();
    // The pool when it exists, else null.
    static LuaBlockPool* instance();

    void* take();
    void giveBack(void* cell);
    bool owns(const void* p) const;

    // Cells handed out and not given back.
    size_t cellsInUse() const;
    // Cells on the free list.
    size_t freeCells() const;
    // Bytes of raw blocks obtained so far, headers included.
    size_t totalBytes() const;

private:
    LuaBlockPool();
    struct Impl;
    Impl* impl_;
};

// The script machine of the engine's own script objects (material-graph nodes).
LuaMachine& engineLuaMachine();

// Takes the state lock of L, waiting for it at most wait; false (not taken) when another
// thread held it all that time. For reports that must not wait for a thread that may never
// let go (a crashed one); the caller unlocks with luamutex_unlock_ex.
bool lockStateWithin(lua_State* L, std::chrono::milliseconds wait);

// Holds the state lock of a state for its lifetime.
class LuaMutexGuard {
public:
    explicit LuaMutexGuard(lua_State* L) : L_(L) { luaMutexLock(); }
    // Locks the state that the object uses on the calling thread.
    explicit LuaMutexGuard(LuaObjectBase& object);
    ~LuaMutexGuard() { luaMutexUnlock(); }
    LuaMutexGuard(const LuaMutexGuard&) = delete;
    LuaMutexGuard& operator=(const LuaMutexGuard&) = delete;

private:
    void luaMutexLock() { luamutex_lock_ex(L_); }
    void luaMutexUnlock() { luamutex_unlock_ex(L_); }
    lua_State* L_;
};

} // namespace QNL
