#include "plat/testing/Isolation.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    ::testing::AddGlobalTestEnvironment(new plat::testing::IsolatedEnvironment);
    return RUN_ALL_TESTS();
}
