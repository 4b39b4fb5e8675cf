// The saved game time read back: a time whose day number no signed 32-bit day holds, or one
// the clock's next step would wrap, is refused with a warning.
#include "LiveWorldTestSupport.h"

#include "game/world/GameTime.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class GameClockRangeTest : public LiveWorldTest {};

TEST_F(GameClockRangeTest, aSavedTimeBeyondTheCalendarLoadsAsANewLevelsTime) {
    const struct {
        const char* time;
        uint64_t loaded;
        bool warned;
    } cases[] = {
        // The last millisecond of day 2147483647.
        {"1288490188799999", 1288490188799999ull, false},
        // Day 2147483648 comes next.
        {"1288490188800000", GameTime::newLevelTime, true},
        // One step of a second would wrap the clock to 384.
        {"18446744073709551000", GameTime::newLevelTime, true},
        {"12x", GameTime::newLevelTime, true},
    };
    GameTime& clock = *GameTime::getInstance();
    for (const auto& c : cases) {
        pugi::xml_document document;
        pugi::xml_node main = document.append_child("main");
        main.append_attribute("speed_stage") = 1;
        pugi::xml_node info = document.append_child("info");
        info.append_attribute("time") = c.time;
        clock.load(main, info);
        EXPECT_EQ(clock.time, c.loaded) << c.time;
        const std::string warning = std::string("WARNING! saved game time [") + c.time +
                                    "] unreadable or beyond the calendar, 1275000 taken";
        const std::vector<std::string> messages = testsupport::logMessages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), warning), c.warned ? 1 : 0) << c.time;
        clock.advanceGameTime(1000);
        EXPECT_EQ(clock.time, c.loaded + 1000) << c.time;
    }
}

} // namespace
