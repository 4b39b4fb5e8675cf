// The mining and transport map tasks through start and perform on a map with real navigation:
// where the source or pile goes back into its queue for each outcome, who is asked first, the
// unreachable item's fate, and the queue operations they take their items from.
#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/config/ResourceConfig.h>
#include <game/map/MineResourceTask.h>
#include <game/map/TransportResourceTask.h>
#include <game/render/WorldRenderer.h>
#include <game/world/DebugInfo.h>
#include <game/world/ResourceOut.h>
#include <engine/jobs/SpreadSharedMutex.h>
#include <engine/scene/Camera.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

// The citizens' answers: every call appends the citizen's id to "asked"; "transferResourceOut"
// accepts for the ids listed in "accepting"; "mineSource" answers "mineAnswer".
const char* miningScript = R"(
    asked = ''
    accepting = {}
    mineAnswer = true
    Walker.mineSource = function(self, source)
        asked = asked .. self:getUID() .. ','
        return mineAnswer
    end
    Walker.transferResourceOut = function(self, pile)
        asked = asked .. self:getUID() .. ','
        return accepting[self:getUID()] == true
    end
)";

class MiningTransportTaskTest : public ResourceMapTest {
protected:
    MiningTransportTaskTest() {
        GameConfig* config = GameConfig::getInstance();
        savedResources = config->resourceCfgs;
        savedCapacity = config->peasantCarryingCapacity;
        for (const char* name : {"logs", "stone"}) {
            ResourceConfig& resource = resources[name];
            resource.name = name;
            resource.weight = 1;
            resource.storageClass = storageClassResource;
        }
        config->resourceCfgs = &resources;
        config->peasantCarryingCapacity = 10;
        // Ground above the sea, where piles keep what they hold.
        std::vector<float>& heights = map().getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 1.0f);
        barnConfig.type = Storage;
        barnConfig.storageClass = storageClassResource;
        barnConfig.visitorsMax = 3;
        runScript(miningScript);
    }

    ~MiningTransportTaskTest() override {
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        config->resourceCfgs = savedResources;
        config->peasantCarryingCapacity = savedCapacity;
    }

    std::shared_ptr<Human> citizenAt(float x, float y, uint8_t age = 20) {
        auto citizen = makeCitizen(nullptr, x, y, age);
        map().insertHuman(citizen);
        return citizen;
    }

    // A wall across the land at x = 40: its far side is another island.
    static void splitLand() { testsupport::setNavigationRect(40, 0, 40, 62, false); }

    std::deque<ObjectUID> removalQueue() {
        std::lock_guard<std::mutex> lock(map().resourcesToRemoveMutex);
        return map().resourcesToRemove;
    }
    std::vector<ObjectUID> freeQueue() {
        std::lock_guard<SpreadSharedMutex> lock(map().holdersMutex);
        return map().freeResourceOuts;
    }

    std::shared_ptr<ResourceOut> pileAt(float x, float y, const ResourceList& amounts) {
        auto pile = ResourceOut::create(D3DXVECTOR2(x, y), amounts);
        map().insertResourceOut(pile);
        return pile;
    }

    std::shared_ptr<livetest::LiveTestBuilding> barnAt(float x, float y, uint32_t capacity = 100) {
        auto barn = makeHouse(x, y, &barnConfig);
        barn->setCapacity(capacity);
        return barn;
    }

    // The ids the scripts were called for, in call order.
    std::string asked() {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "asked");
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    static std::string ids(std::initializer_list<const Human*> citizens) {
        std::string text;
        for (const Human* citizen : citizens)
            text += std::to_string(citizen->getUID()) + ",";
        return text;
    }
    void accept(const Human& citizen) { runScript("accepting[" + std::to_string(citizen.getUID()) + "] = true"); }

    ObjectUID holderOf(ObjectUID pileUid) {
        std::lock_guard<SpreadSharedMutex> lock(map().holdersMutex);
        for (const auto& entry : map().holderReservations)
            if (entry.first == pileUid)
                return entry.second;
        return 0;
    }

    MineResourceTask& mining() { return map().mineResourceTask; }
    TransportResourceTask& transport() { return map().transportResourceTask; }

    ResourceCfgs resources;
    ResourceCfgs* savedResources = nullptr;
    int32_t savedCapacity = 0;
    BuildingConfig barnConfig;
};

// Between the task's start and its perform the source is in neither queue: the frame's decal
// list still marks it, as the source the removal is current for.
TEST_F(MiningTransportTaskTest, theSourceTheTaskHoldsKeepsItsRemovalMarker) {
    auto citizen = citizenAt(28.0f, 10.0f);
    GameResourceSource* tree = place("tree", 20.5f, 10.5f);
    const ObjectUID uid = tree->getUID();
    map().addResourceToRemove(uid, false);
    mining().start();
    ASSERT_EQ(mining().getResourceUid(), uid);
    ASSERT_TRUE(removalQueue().empty());
    Camera everywhere;
    everywhere.frustum.planeCount = 0;
    buildDecals(&everywhere);
    ASSERT_EQ(decals.size(), 1u);
    EXPECT_FLOAT_EQ(decals[0].v[3].x, 20.5f);
    EXPECT_FLOAT_EQ(decals[0].v[3].z, 10.5f);
    decals.clear();
    mining().perform();
}

TEST_F(MiningTransportTaskTest, queuePopsSkipStaleEntriesAndTakeThemOut) {
    GameResourceSource* tree = place("tree", 10.5f, 10.5f);
    GameResourceSource* bush = place("bush", 12.5f, 10.5f);
    const ObjectUID treeUid = tree->getUID(), bushUid = bush->getUID();
    EXPECT_TRUE(map().addResourceToRemove(9999u, false));
    EXPECT_TRUE(map().addResourceToRemove(bushUid, false));
    EXPECT_TRUE(map().addResourceToRemove(treeUid, false));
    EXPECT_FALSE(map().addResourceToRemove(treeUid, true)) << "queued once";
    ASSERT_TRUE(map().beginResourceRemove(7777u));
    EXPECT_FALSE(map().addResourceToRemove(7777u, true)) << "being removed: refused";
    // The small grid's source counts as well.
    GameResourceSource* popped = map().popResourceToRemove();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->getUID(), bushUid);
    EXPECT_EQ(removalQueue(), std::deque<ObjectUID>{treeUid});
    EXPECT_EQ(map().popResourceToRemove()->getUID(), treeUid);
    EXPECT_EQ(map().popResourceToRemove(), nullptr);

    auto empty = pileAt(10.0f, 10.0f, {});
    auto full = pileAt(12.0f, 10.0f, {{"logs", 3}});
    auto later = pileAt(14.0f, 10.0f, {{"stone", 1}});
    for (ObjectUID uid : {9999u, empty->getUID(), full->getUID(), later->getUID()})
        map().pushFreeResourceOut(uid, false);
    EXPECT_EQ(map().popFreeResourceOut(), full);
    EXPECT_EQ(freeQueue(), std::vector<ObjectUID>{later->getUID()});
    EXPECT_EQ(map().popFreeResourceOut(), later);
    EXPECT_EQ(map().popFreeResourceOut(), nullptr);
}

TEST_F(MiningTransportTaskTest, aSourceGoesToTheShortestWalkAndTheAnswerIsNotRead) {
    // A short wall at y = 14 makes the nearer citizen in a straight line the longer walk.
    testsupport::setNavigationRect(10, 14, 30, 14, false);
    auto behindWall = citizenAt(20.0f, 16.0f);
    auto open = citizenAt(28.0f, 10.0f);
    GameResourceSource* tree = place("tree", 20.5f, 10.5f);
    const ObjectUID uid = tree->getUID();
    map().addResourceToRemove(uid, false);
    runScript("mineAnswer = false");

    pathsTaskRecords[PATH_TASK_MINE_RESOURCE] = {};
    mining().start();
    EXPECT_TRUE(pathsTaskRecords[PATH_TASK_MINE_RESOURCE].started);
    EXPECT_EQ(pathsTaskRecords[PATH_TASK_MINE_RESOURCE].pathCount, 2u);
    EXPECT_EQ(mining().getResourceUid(), uid);
    EXPECT_EQ(mining().getPaths().size(), 2u);
    EXPECT_TRUE(removalQueue().empty()) << "out of the queue until perform decides";
    mining().perform();
    EXPECT_EQ(asked(), ids({open.get()})) << "the shorter path is asked, and only it";
    EXPECT_TRUE(removalQueue().empty());
    EXPECT_EQ(mining().getResourceUid(), 0u);
    EXPECT_TRUE(mining().getPaths().empty());
}

TEST_F(MiningTransportTaskTest, aSourceNobodyTakesGoesBackToItsPlaceInTheQueue) {
    GameResourceSource* tree = place("tree", 20.5f, 10.5f);
    GameResourceSource* rock = place("rock", 24.5f, 10.5f);
    const ObjectUID uid = tree->getUID(), other = rock->getUID();
    auto reset = [&] {
        map().resourcesToRemove = {uid, other};
    };

    // Nobody qualifies: a child, a rider-free adult holding a pile, and the player's citizen.
    citizenAt(10.0f, 10.0f, 8);
    auto holder = citizenAt(12.0f, 10.0f);
    auto played = citizenAt(14.0f, 10.0f);
    auto heldPile = pileAt(30.0f, 30.0f, {{"logs", 1}});
    map().reserveHolderTransportStorage(heldPile->getUID(), holder->getUID());
    Game::instance().setControlledCitizen(played);
    reset();
    mining().start();
    EXPECT_EQ(mining().getResourceUid(), 0u);
    EXPECT_EQ(removalQueue(), (std::deque<ObjectUID>{uid, other})) << "back at the head";
    mining().perform();
    EXPECT_EQ(asked(), "");

    // Reachable candidates that are all taken meanwhile: back to the front.
    Game::instance().setControlledCitizen(nullptr);
    reset();
    mining().start();
    ASSERT_EQ(mining().getResourceUid(), uid);
    map().reserveHolderTransportStorage(heldPile->getUID(), played->getUID());
    mining().perform();
    EXPECT_EQ(asked(), "");
    EXPECT_EQ(removalQueue(), (std::deque<ObjectUID>{uid, other}));

    // Someone started removing it meanwhile: let go.
    map().unreserveHolderTransportStorage(played->getUID());
    reset();
    mining().start();
    ASSERT_EQ(mining().getResourceUid(), uid);
    ASSERT_TRUE(map().beginResourceRemove(uid));
    mining().perform();
    EXPECT_EQ(removalQueue(), std::deque<ObjectUID>{other});
    map().endResourceRemove(uid, true);

    // Gone before perform: dropped.
    reset();
    mining().start();
    ASSERT_EQ(mining().getResourceUid(), uid);
    map().removeResourceInstance(tree, true, false, 0.0f);
    map().applyBigGridRemovals();
    mining().perform();
    EXPECT_EQ(removalQueue(), std::deque<ObjectUID>{other});
    EXPECT_EQ(asked(), "");
}

TEST_F(MiningTransportTaskTest, anUnreachableSourceFallsInsideACleaningAreaAndWaitsElsewhere) {
    splitLand();
    citizenAt(10.0f, 10.0f);
    GameResourceSource* blocking = place("tree", 50.5f, 10.5f);
    GameResourceSource* loose = place("rock", 50.5f, 30.5f);
    GameResourceSource* next = place("stump", 20.5f, 50.5f);
    const ObjectUID blockingUid = blocking->getUID(), looseUid = loose->getUID(), nextUid = next->getUID();
    auto site = makeHouse(50.0f, 10.0f);
    site->setCellArea(49, 9, 51, 11);

    map().resourcesToRemove = {blockingUid, nextUid};
    mining().start();
    ASSERT_EQ(mining().getPaths().size(), 1u);
    mining().perform();
    EXPECT_EQ(map().getQueuedGridRemovals(false), std::vector<ObjectUID>{blockingUid});
    const std::vector<FallingObject> falling = map().getFallingObjects(1);
    ASSERT_EQ(falling.size(), 1u);
    const float step = static_cast<float>(2.0 * 3.141592653589793 / 256.0);
    const float turns = falling[0].fallDirection / step;
    EXPECT_NEAR(turns, std::round(turns), 1e-3f) << "one of 256 directions";
    EXPECT_EQ(removalQueue(), std::deque<ObjectUID>{nextUid});

    map().resourcesToRemove = {looseUid, nextUid};
    mining().start();
    mining().perform();
    EXPECT_EQ(removalQueue(), (std::deque<ObjectUID>{nextUid, looseUid})) << "to the back";
    EXPECT_EQ(asked(), "");
}

TEST_F(MiningTransportTaskTest, aPileIsTestedAgainstTheBarnsWithACarriersLoad) {
    auto barn = barnAt(30.0f, 30.0f);
    auto citizen = citizenAt(10.0f, 10.0f);
    const struct {
        uint32_t stored, capacity, weight, barnRoom;
        bool served;
    } cases[] = {
        {10, 8, 2, 4, true},   // the load (4) is less than the pile
        {3, 8, 1, 3, true},    // the pile (3) is less than the load
        {10, 10, 2, 4, false}, // a load of 5 does not fit
        {5, 8, 1, 4, false},   // the whole pile of 5 does not fit
    };
    for (const auto& c : cases) {
        resources["logs"].weight = c.weight;
        GameConfig::getInstance()->peasantCarryingCapacity = static_cast<int32_t>(c.capacity);
        barn->setCapacity(c.barnRoom);
        auto pile = pileAt(12.0f, 10.0f, {{"logs", c.stored}});
        auto other = pileAt(14.0f, 10.0f, {{"stone", 1}});
        map().freeResourceOuts = {pile->getUID(), other->getUID()};
        transport().start();
        const std::string what = std::to_string(c.stored) + "/" + std::to_string(c.capacity);
        if (c.served) {
            EXPECT_EQ(transport().getResourceOutUid(), pile->getUID()) << what;
            EXPECT_EQ(freeQueue(), std::vector<ObjectUID>{other->getUID()}) << what;
        } else {
            EXPECT_EQ(transport().getResourceOutUid(), 0u) << what;
            EXPECT_TRUE(transport().getPaths().empty()) << what;
            EXPECT_EQ(freeQueue(), (std::vector<ObjectUID>{other->getUID(), pile->getUID()})) << "to the back " << what;
        }
        transport().perform();
    }
    EXPECT_EQ(asked(), ids({citizen.get(), citizen.get()})) << "asked for the served piles only";
}

TEST_F(MiningTransportTaskTest, aPileIsReservedForTheFirstWhoAcceptsShortestWalkFirst) {
    barnAt(30.0f, 30.0f);
    auto nearest = citizenAt(12.0f, 10.0f);
    auto middle = citizenAt(16.0f, 10.0f);
    auto far = citizenAt(24.0f, 10.0f);
    accept(*middle);
    accept(*far);
    auto pile = pileAt(10.0f, 10.0f, {{"logs", 3}});
    map().pushFreeResourceOut(pile->getUID(), false);
    transport().start();
    transport().perform();
    EXPECT_EQ(asked(), ids({nearest.get(), middle.get()}));
    EXPECT_EQ(holderOf(pile->getUID()), middle->getUID());
    EXPECT_TRUE(freeQueue().empty());
    EXPECT_EQ(transport().getResourceOutUid(), 0u);

    // A citizen holding a pile is no candidate; one who picked a pile up meanwhile is skipped.
    auto second = pileAt(8.0f, 10.0f, {{"logs", 2}});
    auto waiting = pileAt(6.0f, 10.0f, {{"stone", 1}});
    map().freeResourceOuts = {second->getUID(), waiting->getUID()};
    pathsTaskRecords[PATH_TASK_TRANSPORT_RESOURCE] = {};
    transport().start();
    EXPECT_EQ(pathsTaskRecords[PATH_TASK_TRANSPORT_RESOURCE].pathCount, 2u);
    map().reserveHolderTransportStorage(pile->getUID(), far->getUID());
    transport().perform();
    EXPECT_EQ(asked(), ids({nearest.get(), middle.get(), nearest.get()}));
    EXPECT_EQ(holderOf(second->getUID()), 0u);
    EXPECT_EQ(freeQueue(), (std::vector<ObjectUID>{waiting->getUID(), second->getUID()}))
        << "a script declined: to the back";
}

TEST_F(MiningTransportTaskTest, aPileNobodyTakesReturnsAndAnUnreachableOneLeavesTheMap) {
    splitLand();
    barnAt(30.0f, 30.0f);
    auto pile = pileAt(20.0f, 10.0f, {{"logs", 3}});
    auto other = pileAt(22.0f, 10.0f, {{"stone", 1}});
    const ObjectUID uid = pile->getUID();

    // No candidate at all: the head of the queue again.
    map().freeResourceOuts = {uid, other->getUID()};
    transport().start();
    EXPECT_EQ(freeQueue(), (std::vector<ObjectUID>{uid, other->getUID()}));
    transport().perform();

    // Reachable candidates, all unavailable by perform: the front.
    auto citizen = citizenAt(10.0f, 10.0f);
    map().freeResourceOuts = {uid, other->getUID()};
    transport().start();
    Game::instance().setControlledCitizen(citizen);
    transport().perform();
    EXPECT_EQ(freeQueue(), (std::vector<ObjectUID>{uid, other->getUID()}));
    Game::instance().setControlledCitizen(nullptr);

    // Gone before perform: dropped.
    map().freeResourceOuts = {uid, other->getUID()};
    transport().start();
    map().queueResourceOutRemoval(uid);
    map().removeQueuedResourceOuts();
    transport().perform();
    EXPECT_EQ(freeQueue(), std::vector<ObjectUID>{other->getUID()});
    EXPECT_EQ(asked(), "");

    // Only reachable across the wall: queued for removal from the map.
    auto across = pileAt(50.0f, 10.0f, {{"logs", 2}});
    map().freeResourceOuts = {across->getUID()};
    transport().start();
    ASSERT_EQ(transport().getPaths().size(), 1u);
    transport().perform();
    EXPECT_TRUE(freeQueue().empty());
    map().removeQueuedResourceOuts();
    EXPECT_EQ(map().findResourceOut(across->getUID()), nullptr);
    EXPECT_EQ(asked(), "");
}

// A builder's site hands out the piles on it, out of the queue or held by nobody; between the
// task's start and its perform it may take the task's pile, or take it and give it back.
TEST_F(MiningTransportTaskTest, aPileHandedOutSinceStartEndsWithOneHolderAndOutOfTheQueue) {
    barnAt(30.0f, 30.0f);
    auto carrier = citizenAt(12.0f, 10.0f);
    accept(*carrier);
    auto builder = makeCitizen(nullptr, 14.0f, 10.0f);
    for (const bool builderKeeps : {true, false}) {
        SCOPED_TRACE(builderKeeps ? "the builder keeps the pile" : "the builder gives the pile back");
        auto pile = pileAt(10.0f, 10.0f, {{"logs", 3}});
        const ObjectUID uid = pile->getUID();
        map().freeResourceOuts = {uid};
        runScript("asked = ''");
        transport().start();
        ASSERT_EQ(transport().getResourceOutUid(), uid);
        ASSERT_TRUE(map().takeFreeResourceOut(uid));
        if (builderKeeps)
            map().reserveHolderTransportStorage(uid, builder->getUID());
        else
            map().pushFreeResourceOut(uid, false);
        transport().perform();
        {
            std::lock_guard<SpreadSharedMutex> lock(map().holdersMutex);
            EXPECT_EQ(std::count_if(map().holderReservations.begin(), map().holderReservations.end(),
                                    [uid](const auto& entry) { return entry.first == uid; }),
                      1);
        }
        EXPECT_EQ(holderOf(uid), (builderKeeps ? builder : carrier)->getUID());
        EXPECT_TRUE(freeQueue().empty());
        EXPECT_EQ(asked(), builderKeeps ? "" : ids({carrier.get()}));
        for (const auto& citizen : {carrier, builder})
            map().unreserveHolderTransportStorage(citizen->getUID());
    }
}

TEST_F(MiningTransportTaskTest, withNothingQueuedTheTasksOnlyMarkTheirStart) {
    citizenAt(10.0f, 10.0f);
    pathsTaskRecords[PATH_TASK_MINE_RESOURCE] = {};
    pathsTaskRecords[PATH_TASK_TRANSPORT_RESOURCE] = {};
    mining().start();
    transport().start();
    EXPECT_TRUE(pathsTaskRecords[PATH_TASK_MINE_RESOURCE].started);
    EXPECT_TRUE(pathsTaskRecords[PATH_TASK_TRANSPORT_RESOURCE].started);
    EXPECT_TRUE(mining().getPaths().empty());
    EXPECT_TRUE(transport().getPaths().empty());
    mining().perform();
    transport().perform();
    EXPECT_EQ(asked(), "");
}

} // namespace
