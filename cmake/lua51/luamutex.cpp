// The state lock of the game's Lua library: one recursive lock per main state. The library
// takes it around nearly every API function, so the common cases are cheap: taking it again
// on the thread that holds it compares the owner's id and counts; taking it free is one
// uncontended mutex lock.
#include <lua.h>

#include <pthread.h>

#include <atomic>
#include <mutex>

namespace {

struct StateMutex {
    // The holding thread; 0 while free. Written only by the holder, under the mutex.
    std::atomic<pthread_t> owner{0};
    // How often the holder has taken it; read and written only by the holder.
    unsigned depth = 0;
    std::mutex mutex;
};

StateMutex*& mutexOf(lua_State* L) {
    return *reinterpret_cast<StateMutex**>(reinterpret_cast<unsigned char*>(L) - LUAI_EXTRASPACE);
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
    if (m->owner.load(std::memory_order_relaxed) == pthread_self()) {
        m->owner.store(0, std::memory_order_relaxed);
        m->depth = 0;
        m->mutex.unlock();
    }
    delete m;
    mutexOf(L) = nullptr;
}

void luamutex_lock_ex(lua_State* L) {
    StateMutex* m = mutexOf(L);
    const pthread_t self = pthread_self();
    if (m->owner.load(std::memory_order_relaxed) == self) {
        ++m->depth;
        return;
    }
    m->mutex.lock();
    m->owner.store(self, std::memory_order_relaxed);
    m->depth = 1;
}

int luamutex_trylock_ex(lua_State* L) {
    StateMutex* m = mutexOf(L);
    const pthread_t self = pthread_self();
    if (m->owner.load(std::memory_order_relaxed) == self) {
        ++m->depth;
        return 1;
    }
    if (!m->mutex.try_lock())
        return 0;
    m->owner.store(self, std::memory_order_relaxed);
    m->depth = 1;
    return 1;
}

void luamutex_unlock_ex(lua_State* L) {
    StateMutex* m = mutexOf(L);
    if (--m->depth == 0) {
        m->owner.store(0, std::memory_order_relaxed);
        m->mutex.unlock();
    }
}

} // extern "C"
