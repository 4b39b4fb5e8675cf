// Script calls at the edges of their arguments' ranges answer as for any other value.
#include "GameLuaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace QNL;

namespace {

class BindingEdgeCasesTest : public ::testing::Test {
protected:
    BindingEdgeCasesTest() {
        test::writeFile("scripts/main.lua", "");
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(*GameLuaMachine::getInstance());
    }
    ~BindingEdgeCasesTest() override { GameLuaMachine::destroyInstance(); }
};

} // namespace

// The middle of a rectangle that spans the whole int range: the width was counted in int and
// overflowed.
TEST_F(BindingEdgeCasesTest, ARectangleOfAnyWidthHasItsMiddle) {
    const std::pair<const char*, const char*> cases[] = {
        {"0, 0, 0, 0", "0.5,0.5"},
        {"-2147483648, 0, 2147483647, 1", "0,1"},
        {"2147483647, -2147483648, 2147483647, 2147483647", "2147483648,0"},
    };
    for (const auto& [corners, middle] : cases) {
        SCOPED_TRACE(corners);
        EXPECT_EQ(test::scriptResultText(std::string("local c = Rect2Dint(") + corners +
                                         "):center() return string.format('%.14g,%.14g', c.x, c.y)"),
                  middle);
    }
}
