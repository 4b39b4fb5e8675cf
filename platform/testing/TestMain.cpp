#include "plat/sanitizer.h"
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
