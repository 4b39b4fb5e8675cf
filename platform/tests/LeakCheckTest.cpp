// The test programs' leak check under their own sanitizer defaults, whatever ASAN_OPTIONS a
// caller leaves out: it walks a thread whose dynamic TLS block (a library loaded after the
// start) begins 16 bytes into a page without faulting.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define BRK_LEAK_CHECK_TEST 1
#endif
#endif

namespace {

#ifdef BRK_LEAK_CHECK_TEST
// ASAN_OPTIONS without the caller's intercept_tls_get_addr: the program's default decides it.
void leaveTlsInterceptionToTheProgram() {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string kept, item;
    const std::string all = options ? options : "";
    for (size_t start = 0; start <= all.size();) {
        const size_t end = std::min(all.find(':', start), all.size());
        item = all.substr(start, end - start);
        if (!item.empty() && item.rfind("intercept_tls_get_addr=", 0) != 0)
            kept += (kept.empty() ? "" : ":") + item;
        start = end + 1;
    }
    setenv("ASAN_OPTIONS", kept.c_str(), 1);
}

// Each new thread's block is a new heap block (the freed ones wait in the quarantine): threads
// start one after another until one's block begins 16 bytes into a page. That one waits while
// the leak check walks the threads. Ends the process: 0 after the check, 4 when no block
// landed there, 3 when the library did not load.
[[noreturn]] void checkLeaksBesideABlockAtAPageStart() {
    void* library = dlopen(BRK_DYNAMIC_TLS_LIB, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        _exit(3);
    const auto block = reinterpret_cast<uintptr_t (*)()>(dlsym(library, "brkDynamicTlsBlock"));
    if (!block)
        _exit(3);
    std::mutex lock;
    std::condition_variable changed;
    for (int attempt = 0; attempt < 8192; ++attempt) {
        int landed = -1;
        bool release = false;
        std::thread thread([&] {
            const bool atPageStart = block() % 4096 == 16;
            std::unique_lock<std::mutex> guard(lock);
            landed = atPageStart;
            changed.notify_all();
            changed.wait(guard, [&] { return release || !atPageStart; });
        });
        bool walked = false;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return landed >= 0; });
            if (landed == 1) {
                __lsan_do_leak_check();
                walked = true;
            }
            release = true;
            changed.notify_all();
        }
        thread.join();
        if (walked)
            _exit(0);
    }
    _exit(4);
}
#endif

TEST(LeakCheck, walksAThreadWhoseDynamicTlsBlockBeginsSixteenBytesIntoAPage) {
#ifndef BRK_LEAK_CHECK_TEST
    GTEST_SKIP() << "no leak check in this build";
#else
    leaveTlsInterceptionToTheProgram();
    EXPECT_EXIT(checkLeaksBesideABlockAtAPageStart(), ::testing::ExitedWithCode(0), "");
#endif
}

} // namespace
