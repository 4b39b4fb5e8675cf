// The state lock of the game's Lua library: one recursive lock per main state. The library
// takes it around nearly every API function, so the common cases are cheap: taking it again
// on the thread that holds it compares the owner's id and counts (inlined into the library,
// luauser.h); taking it free is one uncontended mutex lock.
#include <lua.h>

#include <pthread.h>

#include <mutex>

namespace {

// Starts with the fast path's record (luauser.h): the holding thread's id, 0 while free,
// written only by the holder under the mutex; how often the holder has taken it; the binding
// runtime's data.
struct StateMutex {
    luamutex_fast fast{0, 0, nullptr};
    std::mutex mutex;
};

StateMutex*& mutexOf(lua_State* L) {
    return *reinterpret_cast<StateMutex**>(reinterpret_cast<unsigned char*>(L) - LUAI_EXTRASPACE);
}

unsigned long ownerOf(const StateMutex* m) {
    return __atomic_load_n(&m->fast.owner, __ATOMIC_RELAXED);
}

void setOwner(StateMutex* m, unsigned long owner) {
    __atomic_store_n(&m->fast.owner, owner, __ATOMIC_RELAXED);
}

} // namespace

extern "C" {

void luamutex_open(lua_State* L) {
    mutexOf(L) = new StateMutex();
}

void luamutex_thread(lua_State* L, lua_State* L1) {
    mutexOf(L1) = mutexOf(L);
}

void luamutex_close(lua_State* L) {
    StateMutex* m = mutexOf(L);
    if (ownerOf(m) == luamutex_self()) {
        setOwner(m, 0);
        m->fast.depth = 0;
        m->mutex.unlock();
    }
    delete m;
    mutexOf(L) = nullptr;
}

void luamutex_lock_ex(lua_State* L) {
    StateMutex* m = mutexOf(L);
    const unsigned long self = luamutex_self();
    if (ownerOf(m) == self) {
        ++m->fast.depth;
        return;
    }
    m->mutex.lock();
    setOwner(m, self);
    m->fast.depth = 1;
}

int luamutex_trylock_ex(lua_State* L) {
    StateMutex* m = mutexOf(L);
    const unsigned long self = luamutex_self();
    if (ownerOf(m) == self) {
        ++m->fast.depth;
        return 1;
    }
    if (!m->mutex.try_lock())
        return 0;
    setOwner(m, self);
    m->fast.depth = 1;
    return 1;
}

void luamutex_unlock_ex(lua_State* L) {
    StateMutex* m = mutexOf(L);
    if (--m->fast.depth == 0) {
        setOwner(m, 0);
        m->mutex.unlock();
    }
}

unsigned luamutex_release_ex(lua_State* L) {
    StateMutex* m = mutexOf(L);
    if (ownerOf(m) != luamutex_self())
        return 0;
    const unsigned depth = m->fast.depth;
    m->fast.depth = 0;
    setOwner(m, 0);
    m->mutex.unlock();
    return depth;
}

void luamutex_restore_ex(lua_State* L, unsigned depth) {
    if (depth == 0)
        return;
    StateMutex* m = mutexOf(L);
    m->mutex.lock();
    setOwner(m, luamutex_self());
    m->fast.depth = depth;
}

} // extern "C"
