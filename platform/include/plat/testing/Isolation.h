// The isolated environment of every test process: a fresh working folder and fresh
// layer settings, so parallel tests never meet.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace plat::testing {

class IsolatedEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    // The fresh working folder of this process.
    static const std::string& workFolder();
};

// The folder that holds the test binaries (helper programs live beside them).
std::string executableFolder();

} // namespace plat::testing
