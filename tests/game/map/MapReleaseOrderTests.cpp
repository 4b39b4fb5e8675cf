// The map release's order: work that the dying objects queue as they go goes with them, and
// the next level finds none of it.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/FreshProcess.h"

#include <game/citizens/TaskScript.h>

#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Script tasks that, when destroyed, ask for a new skeleton of their owner or hand 5 units of
// work to the building whose id is siteUid.
const std::string releaseOrderScript = std::string(liveWorldScript) + R"(
    local function define(name, onDestroy)
        local class = regMeta(name, TaskScript)
        class.onInit = function(self) end
        class.update = function(self, ms) return 0 end
        class.onDestroy = onDestroy
    end
    define('ReskinTask', function(self) self:getOwner():setSkeleton('beast') end)
    define('FlushWorkTask', function(self)
        local site = getGameMap():getBuilding(siteUid)
        if site then site:build(5) end
    end)
)";

class MapReleaseOrderTest : public LiveWorldTest {
protected:
    MapReleaseOrderTest() : LiveWorldTest(releaseOrderScript.c_str(), 1) {}

    // A citizen on the map whose only task is one of the script tasks; the map holds it alone.
    void addCitizenWithTask(const char* task) {
        auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
        citizen->addScriptTask(new TaskScript(citizen.get(), task));
        GameMap::getInstance()->insertHuman(citizen);
    }

    // A building site that takes work (one cell, so one unit finishes it).
    std::shared_ptr<LiveTestBuilding> makeSite(ObjectUID uid) {
        auto site = makeHouse(20.0f, 20.0f);
        site->setUID(uid);
        site->setCurrentState(BUILDING_CONSTRUCTION);
        site->setFlag(COMPLETE);
        return site;
    }
};

} // namespace

// The change is asked while the release drops the citizens' tasks; the citizen dies right
// after. Each run in a process of its own: the release ends the shared script machine.
TEST_F(MapReleaseOrderTest, aSkeletonChangeAskedByADroppedTaskGoesWithItsCitizen) {
    testsupport::inFreshProcess([this] {
        GameMap& map = *GameMap::getInstance();
        addCitizenWithTask("ReskinTask");

        map.releaseMap();
        EXPECT_EQ(Human::liveCount.load(), 0u);
        // The next level's first update carries out the queued changes.
        map.realChangeSkeletons();
    });
}

// The work is reported while the release drops the citizens' tasks, for a building that goes
// later in the release; the next level's building of the same id gets none of it.
TEST_F(MapReleaseOrderTest, buildWorkReportedByADroppedTaskReachesNoBuildingOfTheNextLevel) {
    testsupport::inFreshProcess([this] {
        GameMap& map = *GameMap::getInstance();
        const ObjectUID uid = makeSite(900)->getUID();
        runScript("siteUid = " + std::to_string(uid));
        addCitizenWithTask("FlushWorkTask");

        map.releaseMap();
        test::startSession(*GameLuaMachine::getInstance());
        auto site = makeSite(uid);
        map.applyBuildWork();
        EXPECT_EQ(site->buildWork, 0u);
        EXPECT_EQ(site->getState(), static_cast<unsigned>(BUILDING_CONSTRUCTION));
    });
}
