/* Lua configuration of the game's Lua library, included by lua.h after luaconf.h
   (LUA_USER_H). Every main state owns one recursive mutex, shared by all threads made
   from it; the library takes it around its API (lua_lock/lua_unlock), and native code
   takes it through luamutex_lock_ex/luamutex_unlock_ex. */
#ifndef BRK_LUAUSER_H
#define BRK_LUAUSER_H

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif
struct lua_State;
void luamutex_lock_ex(struct lua_State* L);
void luamutex_unlock_ex(struct lua_State* L);
/* internal hooks of the library */
void luamutex_open(struct lua_State* L);
void luamutex_thread(struct lua_State* L, struct lua_State* L1);
void luamutex_close(struct lua_State* L);
#ifdef __cplusplus
}
#endif

/* The pointer to the shared mutex lives in front of every lua_State; 16 bytes keep the
   state aligned. */
#undef LUAI_EXTRASPACE
#define LUAI_EXTRASPACE 16

#undef luai_userstateopen
#undef luai_userstateclose
#undef luai_userstatethread
#undef luai_userstatefree
#define luai_userstateopen(L) luamutex_open(L)
#define luai_userstatethread(L, L1) luamutex_thread(L, L1)
#define luai_userstatefree(L) ((void)(L))
/* lua_close locks and never unlocks: the hook unlocks, then destroys the mutex */
#define luai_userstateclose(L) luamutex_close(L)

/* The fast path of the lock, inlined into the library: on the thread that holds it, taking
   and releasing it only count. The head of luamutex.cpp's lock record. */
struct luamutex_fast {
    unsigned long owner; /* the holding thread's id (0: free); atomic accesses only */
    unsigned depth;      /* read and written by the holder only */
    void* runtime;       /* data of the binding runtime, shared by the state's threads (0: none
                            yet); used under the lock */
};
/* The calling thread's id, as pthread_self gives it. */
static inline unsigned long luamutex_self(void) {
#if defined(__x86_64__) && defined(__linux__)
    unsigned long self;
    __asm__("movq %%fs:0x10, %0" : "=r"(self));
    return self;
#else
    return (unsigned long)pthread_self();
#endif
}
static inline struct luamutex_fast* luamutex_of(struct lua_State* L) {
    return *(struct luamutex_fast**)((unsigned char*)L - LUAI_EXTRASPACE);
}
static inline void luamutex_lock_inline(struct lua_State* L) {
    struct luamutex_fast* m = luamutex_of(L);
    if (__atomic_load_n(&m->owner, __ATOMIC_RELAXED) == luamutex_self())
        ++m->depth;
    else
        luamutex_lock_ex(L);
}
static inline void luamutex_unlock_inline(struct lua_State* L) {
    struct luamutex_fast* m = luamutex_of(L);
    if (m->depth > 1)
        --m->depth;
    else
        luamutex_unlock_ex(L);
}
#define lua_lock(L) luamutex_lock_inline(L)
#define lua_unlock(L) luamutex_unlock_inline(L)

/* Number to integer with every value defined: Lua's plain casts are undefined for numbers
   outside the integer's range (a table key of 1e11) and NaN. These give what x86-64 gives
   such casts, the integer's lowest value, which the callers then find unequal to the number. */
#undef lua_number2int
#undef lua_number2integer
#define lua_number2int(i, d) ((i) = luauser_number2int(d))
#define lua_number2integer(i, d) ((i) = (lua_Integer)luauser_number2long(d))
static inline int luauser_number2int(double d) {
    return d >= -2147483648.0 && d < 2147483648.0 ? (int)d : (-2147483647 - 1);
}
static inline long long luauser_number2long(double d) {
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? (long long)d
                                                                     : (-9223372036854775807LL - 1);
}

/* see lua-state-lock.patch */
#define LUAI_KEEPTHREADSTACKS 1

/* Only Lua's own errors are caught by a protected call; a native exception thrown by a
   C function leaves lua_pcall and reaches the native caller, which reports it. The lock
   count is balanced at that point: the library released its lock before calling the C
   function. */
#ifdef __cplusplus
#undef LUAI_TRY
#define LUAI_TRY(L, c, a)                                                                          \
    try {                                                                                          \
        a                                                                                          \
    } catch (struct lua_longjmp*) {                                                                \
        if ((c)->status == 0)                                                                      \
            (c)->status = -1;                                                                      \
    }
#endif

#endif
