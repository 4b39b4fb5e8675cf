// The map release's order: work that the dying objects queue as they go goes with them, and
// the next level finds none of it.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/FreshProcess.h"

#include <game/citizens/TaskScript.h>

#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// A script task that asks for a new skeleton of its owner when it is destroyed.
const std::string releaseOrderScript = std::string(liveWorldScript) + R"(
    local reskin = regMeta('ReskinTask', TaskScript)
    reskin.onInit = function(self) end
    reskin.update = function(self, ms) return 0 end
    reskin.onDestroy = function(self) self:getOwner():setSkeleton('beast') end
)";

class MapReleaseOrderTest : public LiveWorldTest {
protected:
    MapReleaseOrderTest() : LiveWorldTest(releaseOrderScript.c_str(), 1) {}
};

} // namespace

// The change is asked while the release drops the citizens' tasks; the citizen dies right
// after. Each run in a process of its own: the release ends the shared script machine.
TEST_F(MapReleaseOrderTest, aSkeletonChangeAskedByADroppedTaskGoesWithItsCitizen) {
    testsupport::inFreshProcess([this] {
        GameMap& map = *GameMap::getInstance();
        auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
        citizen->addScriptTask(new TaskScript(citizen.get(), "ReskinTask"));
        map.insertHuman(citizen);
        citizen.reset();

        map.releaseMap();
        EXPECT_EQ(Human::liveCount.load(), 0u);
        // The next level's first update carries out the queued changes.
        map.realChangeSkeletons();
    });
}
