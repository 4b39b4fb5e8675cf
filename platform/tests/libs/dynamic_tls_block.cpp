// Test library loaded by the leak check tests: its one thread-local variable lives in each
// thread's dynamic TLS block, which the loader allocates on the heap at the thread's first use.
#include <cstdint>

namespace {
thread_local uint64_t block[3];
} // namespace

// The address of the calling thread's block; it starts with the variable.
extern "C" __attribute__((visibility("default"))) uintptr_t brkDynamicTlsBlock() {
    block[0] = 1;
    return reinterpret_cast<uintptr_t>(&block[0]);
}
