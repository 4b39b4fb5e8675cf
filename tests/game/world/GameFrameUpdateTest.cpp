// The per-frame world-update graph on the task manager's real workers: the order of its job
// bodies over many frames (wild animals included), the paused frame, the frame without wild
// animals, the hand-over of new resource sources to exactly one grid, and the forestry bonus
// on the big grid's growth step.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/FreshProcess.h"

#include <engine/jobs/TaskManager.h>
#include <game/terrain/ResourceGridInstanced.h>
#include <game/world/GameFrameUpdate.h>
#include <game/world/GameResourcesGrid.h>

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

struct FrameGraphEvent {
    std::string name;
    bool done;
    std::thread::id thread;
};

std::mutex frameGraphMutex;
std::vector<FrameGraphEvent> frameGraphEvents;

void frameGraphRecord(const char* name, bool done) {
    std::lock_guard<std::mutex> lock(frameGraphMutex);
    frameGraphEvents.push_back({name, done, std::this_thread::get_id()});
}

std::vector<FrameGraphEvent> frameGraphTake() {
    std::lock_guard<std::mutex> lock(frameGraphMutex);
    std::vector<FrameGraphEvent> events;
    events.swap(frameGraphEvents);
    return events;
}

// The wild animals' planning calls their script's update: it reports here.
int frameGraphWildUpdate(lua_State*) {
    frameGraphRecord("wild", true);
    return 0;
}

class FrameGraphTest : public ResourceMapTest {
protected:
    // The wild animals plan on every worker at once, each on its own script thread state.
    static void SetUpTestSuite() { luaThreadStates = TaskManager::getInstance()->workerCount + 1; }
    static void TearDownTestSuite() { luaThreadStates = 1; }

    FrameGraphTest() {
        // The graph as a large settlement runs it; the small one's own test turns this off.
        setFrameGraphAlwaysOnWorkers(true);
        setFrameUpdateTrace(frameGraphRecord);
        frameGraphTake();
        TaskManager::getInstance();
    }
    ~FrameGraphTest() override {
        // The last frame is done before the map goes.
        if (std::shared_ptr<AsyncJob> end = getFrameUpdateEndJob())
            end->wait();
        setFrameUpdateTrace(nullptr);
        setFrameGraphAlwaysOnWorkers(false);
    }

    // One frame as the frame driver runs it: the graph, then the wait for its barrier.
    std::vector<FrameGraphEvent> frame(uint32_t step, uint32_t frameTime = 16) {
        startGameFrameUpdate(step, frameTime);
        std::shared_ptr<AsyncJob> end = getFrameUpdateEndJob();
        EXPECT_NE(end, nullptr);
        if (end)
            end->wait();
        return frameGraphTake();
    }

    void addWildAnimals(int count) {
        {
            lua_State* L = GameLuaMachine::getInstance()->getMainState();
            LuaMutexGuard lock(L);
            lua_register(L, "frameGraphWildUpdate", frameGraphWildUpdate);
        }
        runScript("Planner.update = function(self) frameGraphWildUpdate() end");
        for (int i = 0; i < count; ++i)
            map().queueNewAnimal(makeAnimal(wildKind(), 10.0f + 4.0f * static_cast<float>(i), 12.0f));
    }

    // Outlives the map's animals.
    static const AnimalConfig& wildKind() {
        static const AnimalConfig kind = livetest::makeKind("Deer", "Planner", true);
        return kind;
    }
};

// Index of the first event of a job's start (done false) or end (done true); -1 when none.
long frameGraphIndex(const std::vector<FrameGraphEvent>& events, const std::string& name, bool done) {
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].name == name && events[i].done == done)
            return static_cast<long>(i);
    return -1;
}

TEST_F(FrameGraphTest, beforeTheFirstFrameThereIsNoBarrier) {
    // The barrier lives for the whole process: only a process without a frame yet has none.
    testsupport::inFreshProcess([this] {
        EXPECT_EQ(getFrameUpdateEndJob(), nullptr);
        frame(16);
        EXPECT_EQ(getFrameUpdateEndJob()->getName(), "GameFrameUpdateEnd");
        // The child ends without the fixture's end: the map goes here, before the exit's
        // leak check.
        releaseWorld();
    });
}

TEST_F(FrameGraphTest, manyFramesOnRealWorkersKeepTheJobOrder) {
    ASSERT_GE(TaskManager::getInstance()->workerCount, 2u);
    addWildAnimals(3);
    for (int i = 0; i < 6; ++i) {
        place("tree", 5.0f + 8.0f * static_cast<float>(i), 40.0f);
        place("bush", 5.0f + 8.0f * static_cast<float>(i), 50.0f);
    }
    const std::thread::id mainThread = std::this_thread::get_id();
    const uint32_t steps[] = {16, 0, 33, 16};
    const char* creators[] = {"PlantCreate", "GrowResUpdate", "TreeCreate"};
    int wildFrames = 0;
    for (int f = 0; f < 150; ++f) {
        const uint32_t step = steps[f % 4];
        // New sources come between frames, as the simulation step and the scripts make them.
        if (f % 5 == 0)
            map().addNewResource(D3DXVECTOR2(2.0f + static_cast<float>(f % 60), 20.0f), f % 10 ? "rock" : "bush", 1,
                                 0.0f);
        const std::vector<FrameGraphEvent> events = frame(step);
        SCOPED_TRACE("frame " + std::to_string(f) + " step " + std::to_string(step));
        ASSERT_GE(events.size(), 14u);
        // AnimalsCreate runs whole on the calling thread before any other job.
        EXPECT_EQ(events[0].name, "AnimalsCreate");
        EXPECT_FALSE(events[0].done);
        EXPECT_EQ(events[1].name, "AnimalsCreate");
        EXPECT_TRUE(events[1].done);
        EXPECT_EQ(events[0].thread, mainThread);
        const long smallStart = frameGraphIndex(events, "SmallResUpdate", false);
        const long bigStart = frameGraphIndex(events, "BigResUpdate", false);
        const long smallEnd = frameGraphIndex(events, "SmallResUpdate", true);
        const long bigEnd = frameGraphIndex(events, "BigResUpdate", true);
        ASSERT_GE(smallStart, 0);
        ASSERT_GE(bigStart, 0);
        for (const char* creator : creators) {
            const long end = frameGraphIndex(events, creator, true);
            ASSERT_GE(end, 0) << creator;
            EXPECT_LT(end, smallStart) << creator;
            EXPECT_LT(end, bigStart) << creator;
        }
        for (const FrameGraphEvent& event : events) {
            if (event.name != "AnimalsCreate") {
                EXPECT_NE(event.thread, mainThread) << event.name;
            }
        }
        // The wild animals plan only after both grids are current, and the barrier is last.
        const long barrierStart = frameGraphIndex(events, "GameFrameUpdateEnd", false);
        int wild = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].name != "wild")
                continue;
            ++wild;
            EXPECT_GT(static_cast<long>(i), smallEnd);
            EXPECT_GT(static_cast<long>(i), bigEnd);
            EXPECT_LT(static_cast<long>(i), barrierStart);
        }
        // A paused frame runs only the wild animals' update batch, not their planning.
        EXPECT_EQ(wild, step == 0 ? 0 : 3);
        wildFrames += wild != 0 ? 1 : 0;
        EXPECT_EQ(barrierStart, static_cast<long>(events.size()) - 2);
        EXPECT_EQ(events.back().name, "GameFrameUpdateEnd");
        EXPECT_TRUE(events.back().done);
        // Every listed source reached its grid and the barrier emptied the list.
        EXPECT_EQ(map().getNewResourceSourceCount(), 0u);
        EXPECT_TRUE(map().getResourceSourcesNew().empty());
    }
    EXPECT_GT(wildFrames, 100);
    EXPECT_EQ(map().getWildAnimals().size(), 3u);
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 6u + 15u);
    EXPECT_EQ(map().smallResourceGrid->getResourceCount(), 6u + 15u);
}

TEST_F(FrameGraphTest, aSmallSettlementsGraphRunsWholeOnTheCallingThreadInItsOrder) {
    setFrameGraphAlwaysOnWorkers(false);
    addWildAnimals(3);
    for (int i = 0; i < 4; ++i)
        place("tree", 5.0f + 8.0f * static_cast<float>(i), 40.0f);
    const std::thread::id mainThread = std::this_thread::get_id();
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        map().addNewResource(D3DXVECTOR2(2.0f + static_cast<float>(f), 20.0f), "bush", 1, 0.0f);
        startGameFrameUpdate(16, 16);
        // Nothing was handed over: the barrier is done on return.
        ASSERT_NE(getFrameUpdateEndJob(), nullptr);
        EXPECT_TRUE(getFrameUpdateEndJob()->isDone());
        const std::vector<FrameGraphEvent> events = frameGraphTake();
        for (const FrameGraphEvent& event : events)
            EXPECT_EQ(event.thread, mainThread) << event.name;
        const long smallStart = frameGraphIndex(events, "SmallResUpdate", false);
        const long bigStart = frameGraphIndex(events, "BigResUpdate", false);
        for (const char* creator : {"PlantCreate", "GrowResUpdate", "TreeCreate"}) {
            const long end = frameGraphIndex(events, creator, true);
            ASSERT_GE(end, 0) << creator;
            EXPECT_LT(end, smallStart) << creator;
            EXPECT_LT(end, bigStart) << creator;
        }
        const long gridsEnd = std::max(frameGraphIndex(events, "SmallResUpdate", true),
                                       frameGraphIndex(events, "BigResUpdate", true));
        int wild = 0;
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].name == "wild") {
                ++wild;
                EXPECT_GT(static_cast<long>(i), gridsEnd);
            }
        EXPECT_EQ(wild, 3);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().name, "GameFrameUpdateEnd");
        EXPECT_EQ(map().getNewResourceSourceCount(), 0u);
    }
    // The trees in the big grid, each frame's new bush in the small one.
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 4u);
    EXPECT_EQ(map().smallResourceGrid->getResourceCount(), 4u);
}

TEST_F(FrameGraphTest, withoutWildAnimalsTheBarrierFollowsTheTwoGridJobs) {
    for (uint32_t step : {16u, 0u}) {
        const std::vector<FrameGraphEvent> events = frame(step);
        ASSERT_EQ(events.size(), 14u) << step;
        const long barrierStart = frameGraphIndex(events, "GameFrameUpdateEnd", false);
        EXPECT_GT(barrierStart, frameGraphIndex(events, "SmallResUpdate", true));
        EXPECT_GT(barrierStart, frameGraphIndex(events, "BigResUpdate", true));
        EXPECT_EQ(barrierStart, 12);
    }
    EXPECT_TRUE(getFrameUpdateEndJob()->isDone());
}

TEST_F(FrameGraphTest, aPausedFrameAppliesTheQueuesButAgesNothing) {
    sources["tree"].growTime = 100000;
    sources["bush"].growTime = 100000;
    GameResourceSource* tree = place("tree", 10.0f, 10.0f);
    GameResourceSource* bush = place("bush", 12.0f, 10.0f);
    GameResourceSource* doomedTree = place("tree", 30.0f, 30.0f);
    GameResourceSource* doomedBush = place("bush", 32.0f, 30.0f);
    const ObjectUID doomedTreeUid = doomedTree->getUID(), doomedBushUid = doomedBush->getUID();
    map().removeResourceInstance(doomedTree, true, false, 0.0f);
    map().removeResourceInstance(doomedBush, true, false, 0.0f);
    map().addNewResource(D3DXVECTOR2(50.0f, 50.0f), "herb", 0, 0.0f);
    map().addNewGrowingResources();
    map().addNewResource(D3DXVECTOR2(40.0f, 20.0f), "rock", 1, 0.0f);
    map().addNewResource(D3DXVECTOR2(44.0f, 20.0f), "herb", 1, 0.0f);
    map().queueNewAnimal(makeAnimal(wildKind(), 20.0f, 20.0f));
    const unsigned phase = map().bigResourceGrid->visualCursor;

    frame(0);

    EXPECT_EQ(tree->getLifeTime(), 0u);
    EXPECT_EQ(bush->getLifeTime(), 0u);
    EXPECT_EQ(map().getGrowingResourceCount(), 1u);
    EXPECT_EQ(map().getWildAnimals().size(), 1u);
    EXPECT_EQ(map().bigResourceGrid->getResourceByUID(doomedTreeUid), nullptr);
    EXPECT_EQ(map().smallResourceGrid->getResourceByUID(doomedBushUid), nullptr);
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty());
    EXPECT_TRUE(map().getQueuedGridRemovals(true).empty());
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 2u);
    EXPECT_EQ(map().smallResourceGrid->getResourceCount(), 2u);
    EXPECT_EQ(map().bigResourceGrid->visualCursor, (phase + 1) % 8);
    EXPECT_EQ(map().getNewResourceSourceCount(), 0u);
}

TEST_F(FrameGraphTest, eachNewSourceReachesExactlyOneGridInItsFrame) {
    // A grown herb turns into a source in GrowResUpdate and joins the small grid in the same
    // frame; the listed sources of every class reach their own grid only.
    map().addNewResource(D3DXVECTOR2(50.0f, 50.0f), "herb", 0, 0.0f);
    map().addNewGrowingResources();
    const struct {
        const char* kind;
        bool small;
    } cases[] = {{"tree", false}, {"rock", false}, {"stump", false}, {"bush", true}, {"herb", true}};
    for (size_t i = 0; i < std::size(cases); ++i)
        map().addNewResource(D3DXVECTOR2(4.0f + 6.0f * static_cast<float>(i), 8.0f), cases[i].kind, 1, 0.0f);
    std::vector<ObjectUID> listed;
    for (const auto& record : map().getResourceSourcesNew())
        listed.push_back(record->getUID());
    ASSERT_EQ(listed.size(), std::size(cases));

    frame(1000);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const bool inSmall = map().smallResourceGrid->getResourceByUID(listed[i]) != nullptr;
        const bool inBig = map().bigResourceGrid->getResourceByUID(listed[i]) != nullptr;
        EXPECT_EQ(inSmall, cases[i].small) << cases[i].kind;
        EXPECT_EQ(inBig, !cases[i].small) << cases[i].kind;
    }
    EXPECT_EQ(map().getGrowingResourceCount(), 0u);
    EXPECT_EQ(map().smallResourceGrid->getResourceCount(), 3u);
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 3u);
    EXPECT_TRUE(map().getResourceSourcesNew().empty());
    for (const auto& source : map().bigResourceGrid->getResources())
        EXPECT_TRUE(source.getBrush().isValid());
}

TEST_F(FrameGraphTest, newObjectsOfTheCreatingJobsTakeIdsInTheGraphsOrderWhicheverRanFirst) {
    // GrowResUpdate turns a grown herb into a source while PlantCreate waits for it to end
    // before it plants a seedling: PlantCreate's seedling still comes first in the id order.
    ASSERT_GE(TaskManager::getInstance()->activeWorkers(), 2u);
    map().addNewResource(D3DXVECTOR2(50.0f, 50.0f), "herb", 0, 0.0f);
    map().addNewGrowingResources();
    std::mutex mutex;
    std::condition_variable grownChanged;
    bool grown = false;
    setFrameUpdateTrace([&](const char* name, bool done) {
        const std::string job = name;
        if (job == "GrowResUpdate" && done) {
            std::lock_guard<std::mutex> lock(mutex);
            grown = true;
            grownChanged.notify_all();
        } else if (job == "PlantCreate" && !done) {
            std::unique_lock<std::mutex> lock(mutex);
            grownChanged.wait(lock, [&] { return grown; });
            map().addNewResource(D3DXVECTOR2(20.0f, 20.0f), "herb", 0, 0.0f);
        }
    });

    frame(1000);

    ASSERT_EQ(map().smallResourceGrid->getResourceCount(), 1u);
    const ObjectUID grownUid = map().smallResourceGrid->getResources().front().getUID();
    map().addNewGrowingResources();
    ASSERT_EQ(map().getGrowingResources().size(), 1u);
    const ObjectUID seedlingUid = map().getGrowingResources().front()->getUID();
    EXPECT_NE(seedlingUid, 0u);
    EXPECT_EQ(grownUid, seedlingUid + 1);
    EXPECT_EQ(newObjectUID(), grownUid + 1);
}

TEST_F(FrameGraphTest, theForestryBonusScalesOnlyTheBigGridsGrowthStep) {
    sources["tree"].growTime = 100000;
    sources["bush"].growTime = 100000;
    const struct {
        float bonus;
        uint32_t step;
        uint32_t big;
    } cases[] = {{1.0f, 33, 33}, {1.5f, 33, 49}, {0.5f, 33, 16}, {2.0f, 0, 0}};
    for (const auto& c : cases) {
        map().setTechnologyValue(2, c.bonus);
        GameResourceSource* tree = place("tree", 10.0f, 10.0f);
        GameResourceSource* bush = place("bush", 12.0f, 10.0f);
        frame(c.step);
        EXPECT_EQ(tree->getLifeTime(), c.big) << c.bonus;
        EXPECT_EQ(bush->getLifeTime(), c.step) << c.bonus;
        map().removeResourceInstance(tree, true, false, 0.0f);
        map().removeResourceInstance(bush, true, false, 0.0f);
        frame(0);
    }
}

TEST(FrameGraphScaledStep, truncatesTheSinglePrecisionProduct) {
    const struct {
        uint32_t step;
        float bonus;
        uint32_t expected;
    } cases[] = {{33, 1.0f, 33}, {33, 1.5f, 49}, {16, 1.1f, 17}, {7, 0.0f, 0}, {7, -2.0f, 0},
                 {4000000000u, 2.0f, 4294967295u}};
    for (const auto& c : cases)
        EXPECT_EQ(scaledGrowthStep(c.step, c.bonus), c.expected) << c.step << " x " << c.bonus;
}

} // namespace
