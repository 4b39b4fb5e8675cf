#include "engine/lua/LuaMachine.h"

#include "engine/core/Guarded.h"
#include "engine/core/LockWithin.h"
#include "engine/core/Log.h"
#include "engine/lua/LuaGlobalFuncs.h"
#include "engine/lua/LuaObjectBase.h"
#include "engine/core/MemoryHolder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace QNL {

// ---- the small-block pool ----

struct LuaBlockPool::Impl {
    std::mutex mutex;
    unsigned (*refill)() = [] { return LuaBlockPool::refillSize; };
    MemoryHolder holder;
    std::vector<std::pair<const unsigned char*, size_t>> blocks;
    void* freeHead = nullptr;
    size_t taken = 0;
    size_t freeCount = 0;
};

namespace {
LuaBlockPool* g_pool = nullptr;
std::once_flag g_poolOnce;
} // namespace

LuaBlockPool::LuaBlockPool() : impl_(new Impl) {}

LuaBlockPool& LuaBlockPool::get() {
    std::call_once(g_poolOnce, [] { g_pool = new LuaBlockPool(); });
    return *g_pool;
}

LuaBlockPool* LuaBlockPool::instance() {
    return g_pool;
}

void* LuaBlockPool::take() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->freeHead) {
        const unsigned n = impl_->refill();
        auto* block = static_cast<unsigned char*>(impl_->holder.AllocNewBlock(n));
        impl_->blocks.emplace_back(block, n);
        const size_t cells = n / cellSize;
        for (size_t i = 0; i < cells; ++i) {
            void* cell = block + i * cellSize;
            *static_cast<void**>(cell) = i + 1 < cells ? block + (i + 1) * cellSize : nullptr;
        }
        impl_->freeHead = cells ? block : nullptr;
        impl_->freeCount += cells;
        if (!impl_->freeHead)
            return nullptr;
    }
    void* cell = impl_->freeHead;
    impl_->freeHead = *static_cast<void**>(cell);
    --impl_->freeCount;
    ++impl_->taken;
    return cell;
}

void LuaBlockPool::giveBack(void* cell) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    *static_cast<void**>(cell) = impl_->freeHead;
    impl_->freeHead = cell;
    ++impl_->freeCount;
    --impl_->taken;
}

bool LuaBlockPool::owns(const void* p) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const auto* c = static_cast<const unsigned char*>(p);
    for (auto it = impl_->blocks.rbegin(); it != impl_->blocks.rend(); ++it)
        if (c >= it->first && c < it->first + it->second)
            return true;
    return false;
}

size_t LuaBlockPool::cellsInUse() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->taken;
}

size_t LuaBlockPool::freeCells() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->freeCount;
}

size_t LuaBlockPool::totalBytes() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->holder.total();
}

namespace {

// Bytes the states hold in blocks of the heap, and the most they may hold (a script that grows
// a text or a table without end meets Lua's memory error instead of the machine's limit).
std::atomic<int64_t> heapHeld{0};
std::atomic<int64_t> heapCeiling{int64_t(4) << 30};

void giveBackBlock(LuaBlockPool& pool, void* ptr, size_t size) {
    if (!ptr)
        return;
    if (pool.owns(ptr)) {
        pool.giveBack(ptr);
        return;
    }
    free(ptr);
    heapHeld.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
}

void* newBlock(LuaBlockPool& pool, size_t nsize) {
    if (nsize <= LuaBlockPool::cellSize)
        return pool.take();
    const auto size = static_cast<int64_t>(nsize);
    if (size < 0 || heapHeld.fetch_add(size, std::memory_order_relaxed) + size > heapCeiling.load(std::memory_order_relaxed)) {
        heapHeld.fetch_sub(size, std::memory_order_relaxed);
        return nullptr;
    }
    void* block = malloc(nsize);
    if (!block)
        heapHeld.fetch_sub(size, std::memory_order_relaxed);
    return block;
}

} // namespace

void setLuaHeapCeiling(size_t bytes) {
    heapCeiling.store(static_cast<int64_t>(std::min<size_t>(bytes, INT64_MAX)), std::memory_order_relaxed);
}

void* luaPoolAlloc(void*, void* ptr, size_t osize, size_t nsize) {
    LuaBlockPool& pool = LuaBlockPool::get();
    if (ptr && osize == nsize)
        return ptr;
    if (nsize == 0) {
        giveBackBlock(pool, ptr, osize);
        return nullptr;
    }
    if (!ptr)
        return newBlock(pool, nsize);
    // A resize always moves. A failed request leaves the old block untouched and answers
    // null, which the library reports as a memory error.
    void* moved = newBlock(pool, nsize);
    if (!moved)
        return nullptr;
    memcpy(moved, ptr, osize < nsize ? osize : nsize);
    giveBackBlock(pool, ptr, osize);
    return moved;
}

// ---- look-ups and stores under protection ----

namespace {

bool hasMetaEvent(lua_State* L, int index, const char* event) {
    if (!luaL_getmetafield(L, index, event))
        return false;
    lua_pop(L, 1);
    return true;
}

// Arguments: t, k; result: t[k].
int indexValue(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Arguments: t, k, v; stores t[k] = v.
int storeValue(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

// Pushes one of the two functions above, made once per state and kept in its registry: a
// look-up allocates nothing.
void pushProtectedBody(lua_State* L, lua_CFunction body) {
    static const char indexKey = 0, storeKey = 0;
    void* key = const_cast<char*>(body == indexValue ? &indexKey : &storeKey);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isfunction(L, -1))
        return;
    lua_pop(L, 1);
    lua_pushcfunction(L, body);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Lua's own bound on a chain of __index tables.
constexpr int maxIndexChain = 100;

// The end of every unprotected error: the game's line and its stop, not a silent exit.
int luaPanic(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    QLOG_STOP << "Lua: unprotected error: " << (text ? text : "");
    return 0;
}

} // namespace

void protectedGetField(lua_State* L, int index, const char* name) {
    lua_pushvalue(L, index);
    // Tables and chains of __index tables are walked raw, as Lua walks them; only an __index
    // function runs, under protection, on the value that has it (and a chain too long, or an
    // __index of another kind, is indexed under protection).
    for (int depth = 0; depth < maxIndexChain; ++depth) {
        if (lua_istable(L, -1)) {
            lua_pushstring(L, name);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1)) {
                lua_remove(L, -2);
                return;
            }
            lua_pop(L, 1);
        }
        if (!luaL_getmetafield(L, -1, "__index")) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        if (lua_isfunction(L, -1)) {
            // As Lua calls it: __index(value, name), one result.
            lua_insert(L, -2);
            lua_pushstring(L, name);
            if (lua_pcall(L, 2, 1, 0) != 0) {
                lua_pop(L, 1);
                lua_pushnil(L);
            }
            return;
        }
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        lua_remove(L, -2);
    }
    pushProtectedBody(L, indexValue);
    lua_insert(L, -2);
    lua_pushstring(L, name);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

void protectedGetGlobal(lua_State* L, const char* name) {
    protectedGetField(L, LUA_GLOBALSINDEX, name);
}

bool protectedSetField(lua_State* L, int index, const char* name) {
    const int target = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    pushProtectedBody(L, storeValue);
    lua_pushvalue(L, target);
    lua_pushstring(L, name);
    lua_pushvalue(L, -4);
    const bool stored = lua_pcall(L, 3, 0, 0) == 0;
    lua_pop(L, stored ? 1 : 2);
    return stored;
}

void protectedSetGlobal(lua_State* L, const char* name) {
    bool raw = true;
    if (hasMetaEvent(L, LUA_GLOBALSINDEX, "__newindex")) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        raw = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    if (!raw) {
        lua_pushvalue(L, -1);
        if (protectedSetField(L, LUA_GLOBALSINDEX, name)) {
            lua_pop(L, 1);
            return;
        }
    }
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// ---- the machine ----

LuaMachine& engineLuaMachine() {
    static LuaMachine machine;
    return machine;
}

LuaMachine::LuaMachine() {
    init();
}

LuaMachine::~LuaMachine() {
    if (L_) {
        lua_close(L_);
        L_ = nullptr;
    }
}

void LuaMachine::init() {
    LuaBlockPool::get();
    L_ = lua_newstate(luaPoolAlloc, nullptr);
    lua_State* L = L_;
    lua_atpanic(L, luaPanic);
    luaL_openlibs(L);
    registerGlobals(L);
    lua_getglobal(L, "package");
    lua_pushstring(L, "");
    lua_setfield(L, -2, "path");
    lua_pushstring(L, "scripts/system/?.dll");
    lua_setfield(L, -2, "cpath");
    lua_getfield(L, -1, "loaders");
    lua_getglobal(L, "scriptLoader");
    lua_rawseti(L, -2, 5);
    lua_pop(L, 2);
}

void LuaMachine::destroy() {
    if (L_) {
        lua_close(L_);
        L_ = nullptr;
    }
}

void LuaMachine::registerGlobals(lua_State* L) {
    registerEngineGlobals(L);
}

void LuaMachine::initUdataRegistry() {
    lua_pushstring(L_, "__udata");
    lua_newtable(L_);
    lua_rawset(L_, LUA_REGISTRYINDEX);
}

void LuaMachine::call(std::string name) {
    guardedStep(QNL_HERE, "LuaMachine.call", [&] {
        protectedGetGlobal(L_, name.c_str());
        if (lua_isfunction(L_, -1))
            protectedCall(L_, 0, 0);
        else
            lua_settop(L_, 0);
    });
}

void LuaMachine::doString(std::string text) {
    guardedStep(QNL_HERE, "LuaMachine.doString", [&] {
        int status = luaL_loadstring(L_, text.c_str());
        if (status == 0)
            status = lua_pcall(L_, 0, LUA_MULTRET, 0);
        if (status != 0) {
            const char* message = lua_tostring(L_, -1);
            QLOG_STOP << (message ? message : "");
        }
    });
}

void LuaMachine::protectedCall(lua_State* L, int nargs, int nresults) {
    try {
        lua_pushcfunction(L, &LuaMachine::luaErrorHandler);
        lua_insert(L, -(nargs + 2));
        if (lua_pcall(L, nargs, nresults, -(nargs + 2)) != 0) {
            // A memory error, or one inside the handler: the handler has not run, and the
            // message would be taken for the results. The handler's report and stop come here.
            const char* text = lua_tostring(L, -1);
            QLOG(0) << "Lua Error:" << (text ? text : "") << "\n";
            QLOG_STOP << "Lua error";
        }
        lua_remove(L, -(nresults + 1));
    } catch (const std::exception& e) {
        QLOG_STOP << "Lua: C++ std exception thrown: " << e.what();
    } catch (...) {
        QLOG_STOP << "Lua: C++ exception thrown";
    }
}

int LuaMachine::luaErrorHandler(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    const std::string message = std::string("Lua Error:") + (text ? text : "") + "\n";
    QLOG(0) << message;
    QLOG(0) << "Lua stack:\n" << dumpLuaStack(L);
    // A broken or missing print must not raise a second error here: that would skip the stop.
    protectedGetGlobal(L, "print");
    lua_pushstring(L, message.c_str());
    if (lua_pcall(L, 1, 0, 0) != 0) {
        const char* failure = lua_tostring(L, -1);
        QLOG(0) << "print failed: " << (failure ? failure : "");
        lua_pop(L, 1);
    }
    QLOG_STOP << "Lua error";
    return 0;
}

namespace {

std::string addressText(const void* p) {
    return std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(p)));
}

} // namespace

std::string LuaMachine::luaValueToString(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "1" : "0";
    case LUA_TNUMBER:
    case LUA_TSTRING:
        if (lua_isnumber(L, index)) {
            char buffer[64];
            snprintf(buffer, sizeof buffer, "%f", static_cast<double>(lua_tonumber(L, index)));
            return buffer;
        } else {
            size_t len = 0;
            const char* s = lua_tolstring(L, index, &len);
            return "\"" + std::string(s ? s : "") + "\"";
        }
    case LUA_TTABLE:
        return "table" + luaMetaName(L, index) + ", " + addressText(lua_topointer(L, index));
    case LUA_TLIGHTUSERDATA:
        return "lightuserdata" + luaMetaName(L, index) + ", " + addressText(lua_touserdata(L, index));
    case LUA_TUSERDATA:
        return "userdata" + luaMetaName(L, index) + ", " + addressText(lua_touserdata(L, index));
    case LUA_TFUNCTION:
        return lua_iscfunction(L, index) ? "cfunction" : "function";
    case LUA_TTHREAD:
        return "thread";
    default:
        return "unknown";
    }
}

std::string LuaMachine::luaMetaName(lua_State* L, int index) {
    if (!lua_getmetatable(L, index))
        return "";
    std::string name = "<unknown>";
    protectedGetField(L, -1, "className");
    if (lua_type(L, -1) == LUA_TSTRING)
        name = std::string("[") + lua_tostring(L, -1) + "]";
    lua_pop(L, 2);
    return name;
}

std::string LuaMachine::dumpLuaStack(lua_State* L) {
    LuaMutexGuard lock(L);
    std::string text;
    for (int i = lua_gettop(L); i >= 1; --i)
        text += std::to_string(i) + ". " + luaValueToString(L, i) + "\n";
    return text;
}

std::string LuaMachine::dumpLuaCallStack(lua_State* L) {
    LuaMutexGuard lock(L);
    std::string text;
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        const std::string n = std::to_string(level + 1);
        if (lua_getinfo(L, "nSl", &ar) && ar.source && strcmp(ar.what, "C") != 0) {
            text += n + ". " + ar.source + ":" + std::to_string(ar.currentline) + " (" +
                    (ar.name ? ar.name : "unknown") + ")\n";
            for (int i = 1;; ++i) {
                const char* local = lua_getlocal(L, &ar, i);
                if (!local)
                    break;
                text += std::string("        ") + local + " = " + luaValueToString(L, -1) + "\n";
                lua_pop(L, 1);
            }
        } else {
            text += n + ". unknown function\n";
        }
    }
    return text;
}

std::string LuaMachine::getTableString(lua_State* L, const char* key, std::string def) {
    protectedGetField(L, -1, key);
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
        def = lua_tostring(L, -1);
    lua_pop(L, 1);
    return def;
}

float LuaMachine::getTableFloat(lua_State* L, const char* key, float def) {
    protectedGetField(L, -1, key);
    if (lua_type(L, -1) == LUA_TNUMBER)
        def = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return def;
}

bool lockStateWithin(lua_State* L, std::chrono::milliseconds wait) {
    return lockWithin([L] { return luamutex_trylock_ex(L) != 0; }, wait);
}

LuaMutexGuard::LuaMutexGuard(LuaObjectBase& object) : L_(object.getLuaState()) {
    luaMutexLock();
}

} // namespace QNL
