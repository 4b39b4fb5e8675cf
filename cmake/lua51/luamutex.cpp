// The state lock of the game's Lua library: one recursive mutex per main state.
#include <lua.h>

#include <pthread.h>
#include <stdlib.h>

namespace {

pthread_mutex_t*& mutexOf(lua_State* L) {
    return *reinterpret_cast<pthread_mutex_t**>(reinterpret_cast<unsigned char*>(L) - LUAI_EXTRASPACE);
}

} // namespace

extern "C" {

void luamutex_open(lua_State* L) {
    auto* m = static_cast<pthread_mutex_t*>(malloc(sizeof(pthread_mutex_t)));
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    mutexOf(L) = m;
}

void luamutex_thread(lua_State* L, lua_State* L1) {
    mutexOf(L1) = mutexOf(L);
}

void luamutex_close(lua_State* L) {
    pthread_mutex_t* m = mutexOf(L);
    pthread_mutex_unlock(m);
    pthread_mutex_destroy(m);
    free(m);
    mutexOf(L) = nullptr;
}

void luamutex_lock_ex(lua_State* L) {
    pthread_mutex_lock(mutexOf(L));
}

int luamutex_trylock_ex(lua_State* L) {
    return pthread_mutex_trylock(mutexOf(L)) == 0 ? 1 : 0;
}

void luamutex_unlock_ex(lua_State* L) {
    pthread_mutex_unlock(mutexOf(L));
}

} // extern "C"
