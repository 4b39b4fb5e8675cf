#include <engine/Guarded.h>
#include <engine/Log.h>

#include <gtest/gtest.h>

TEST(Log, placeholder) { EXPECT_EQ(QNL::getLogLevel(), 0u); }
