// What the map tasks claim: a request counts only when its path exists, and the transport
// task's pile, which the builders' sites may hand out between the task's start and its
// perform, ends with one holder and in the free queue only while nobody holds it.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/ResourceConfig.h>
#include <game/map/GameMapTask.h>
#include <game/map/TransportResourceTask.h>
#include <game/world/ResourceOut.h>

#include <engine/jobs/SpreadSharedMutex.h>

#include <Navigation/QuadTreePathPool.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// A task whose candidates the test gives, as objects or as listed by a start.
class RequestProbeTask : public GameMapTask {
public:
    RequestProbeTask() : GameMapTask(L"RequestProbeTask") {}
    void start() override {}
    std::string getName() const override { return "RequestProbeTask"; }

    void give(const std::shared_ptr<Human>& citizen, bool listed) {
        const D3DXVECTOR3 target(20.0f, 0.0f, 10.0f);
        if (listed)
            addCandidate(4.0f, *citizen, target);
        else
            candidates.push_back(std::make_unique<PathWorkerObject>(4.0f, citizen, target));
    }
};

using MapTaskRequestTest = LiveWorldTest;

TEST_F(MapTaskRequestTest, withoutTheMapsPathFinderNoRequestIsCounted) {
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    GameMap::getInstance()->insertHuman(citizen);
    GameMap::getInstance()->releaseLandscape();
    ASSERT_EQ(GameMap::getInstance()->getQuadTree(), nullptr);
    const uint32_t blocks = quadTreePathPool.inUseCount();
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "given");
        RequestProbeTask task;
        task.give(citizen, listed);
        EXPECT_EQ(task.addCandidatePaths(10), 0u);
        EXPECT_TRUE(task.getPaths().empty());
        EXPECT_EQ(task.getCandidatesCount(), 0u);
        EXPECT_EQ(quadTreePathPool.inUseCount(), blocks);
    }
}

// Every citizen accepts a pile and says so in "asked".
const char* acceptingScript = R"(
    asked = ''
    Walker.transferResourceOut = function(self, pile)
        asked = asked .. self:getUID() .. ','
        return true
    end
)";

class TransportClaimTest : public LiveWorldTest {
protected:
    TransportClaimTest() {
        GameConfig* config = GameConfig::getInstance();
        savedCapacity = config->peasantCarryingCapacity;
        ResourceConfig& logs = resources["logs"];
        logs.name = "logs";
        logs.weight = 1;
        logs.storageClass = storageClassResource;
        config->resourceCfgs = &resources;
        config->peasantCarryingCapacity = 10;
        // Ground above the sea, where piles keep what they hold.
        std::vector<float>& heights = map().getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 1.0f);
        barnKind.type = Storage;
        barnKind.storageClass = storageClassResource;
        barnKind.visitorsMax = 3;
        runScript(acceptingScript);
    }

    ~TransportClaimTest() override {
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        config->resourceCfgs = nullptr;
        config->peasantCarryingCapacity = savedCapacity;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    std::vector<ObjectUID> holdersOf(ObjectUID pileUid) {
        std::lock_guard<SpreadSharedMutex> lock(map().holdersMutex);
        std::vector<ObjectUID> holders;
        for (const auto& entry : map().holderReservations)
            if (entry.first == pileUid)
                holders.push_back(entry.second);
        return holders;
    }
    std::vector<ObjectUID> freeQueue() {
        std::lock_guard<SpreadSharedMutex> lock(map().holdersMutex);
        return map().freeResourceOuts;
    }
    std::string asked() {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "asked");
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }

    ResourceCfgs resources;
    int32_t savedCapacity = 0;
    BuildingConfig barnKind;
};

TEST_F(TransportClaimTest, aPileTakenOrQueuedAgainSinceStartEndsWithOneHolderAndOutOfTheQueue) {
    struct Case {
        const char* name;
        // What a builder clearing its site does with the pile meanwhile: keeps it (it then
        // stays the builder's) or gives it back to the queue (the task's candidate gets it).
        bool holds;
    };
    const Case cases[] = {
        {"the builder takes the pile", true},
        {"the builder gives the pile back to the queue", false},
    };
    auto barn = makeHouse(30.0f, 30.0f, &barnKind);
    barn->setCapacity(100);
    auto carrier = makeCitizen(nullptr, 12.0f, 10.0f);
    map().insertHuman(carrier);
    auto builder = makeCitizen(nullptr, 14.0f, 10.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pile = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), ResourceList{{"logs", 3}});
        map().insertResourceOut(pile);
        const ObjectUID uid = pile->getUID();
        map().pushFreeResourceOut(uid, false);
        runScript("asked = ''");

        TransportResourceTask& transport = map().transportResourceTask;
        transport.start();
        ASSERT_EQ(transport.getResourceOutUid(), uid);
        // As a builder's site hands out the piles on it: out of the queue or nobody's.
        ASSERT_TRUE(map().takeFreeResourceOut(uid));
        if (c.holds)
            map().reserveHolderTransportStorage(uid, builder->getUID());
        else
            map().pushFreeResourceOut(uid, false);
        transport.perform();

        const ObjectUID holder = c.holds ? builder->getUID() : carrier->getUID();
        EXPECT_EQ(holdersOf(uid), std::vector<ObjectUID>{holder});
        EXPECT_TRUE(freeQueue().empty());
        EXPECT_EQ(asked(), c.holds ? "" : std::to_string(carrier->getUID()) + ",");
        for (const auto& citizen : {carrier, builder})
            map().unreserveHolderTransportStorage(citizen->getUID());
    }
}

} // namespace
