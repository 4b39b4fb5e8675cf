#include "plat/testing/Isolation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define BRK_LEAK_CHECK_AT_END 1
#endif
#endif

#ifdef BRK_LEAK_CHECK_AT_END
// Read before ASAN_OPTIONS, which may set them otherwise. Without the sanitizer's record of
// dynamic TLS blocks: it takes a block that begins 16 bytes into a page for one of an old
// glibc, whose header the block lacks, and reads the block's own heap header in its place as
// the range to scan; the leak check's thread walk faults there (a block of a library loaded
// later, such as the rasteriser's LLVM, lands so when the heap's layout happens to put it
// there). The blocks are plain heap blocks, reached through each thread's own TLS.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
    // A death-test child re-runs this program with its parent's environment, from the folder
    // the parent started in; it returns to the parent's working folder.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild |= std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
    if (!deathTestChild)
        plat::testing::enterIsolatedFolder();
    else if (const char* folder = std::getenv("BRK_TEST_FOLDER"))
        std::filesystem::current_path(folder);
    ::testing::InitGoogleTest(&argc, argv);
    if (!deathTestChild)
        plat::testing::isolateEachTest();
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    int result = RUN_ALL_TESTS();
#ifdef BRK_LEAK_CHECK_AT_END
    // While every worker thread waits: at exit, threads that static destructors end can be
    // half torn down when the leak check walks them.
    __lsan_do_leak_check();
#endif
    if (!deathTestChild)
        plat::testing::leaveIsolatedFolder();
    return result;
}
