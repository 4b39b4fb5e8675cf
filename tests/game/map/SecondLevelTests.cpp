// A new level after a played one in the same session: made as if it were the first.
#include "tests/game/map/SecondLevelSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/world/BaseObject.h>

#include <cstdlib>

using namespace QNL;
using namespace QNL::restest;

TEST_F(SecondLevelTest, ANewLevelAfterAPlayedOneStartsFromNothingOfIt) {
    std::srand(7);
    ASSERT_TRUE(testsupport::createLevelServed());
    const Made first = made();
    ASSERT_FALSE(first.statics.empty());
    leaveEverythingBehind();

    std::srand(7);
    ASSERT_TRUE(testsupport::createLevelServed());
    // The same land and seed make the same level: nothing of the first is added to it, and its
    // objects are numbered from 1 again.
    const Made second = made();
    EXPECT_EQ(second.statics, first.statics);
    EXPECT_EQ(second.bigResources, first.bigResources);
    EXPECT_EQ(second.smallResources, first.smallResources);
    EXPECT_EQ(second.masterUid, first.masterUid);
    EXPECT_EQ(second.userMaps, first.userMaps);
    expectNothingLeftBehind(false);
}

