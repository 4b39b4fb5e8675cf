// The map's live-object batches on eight workers: every object is updated, executed and
// planned exactly once per slice, in that order, never by two workers at once; and the
// creation queues filled from many threads while the map merges them: every queued object
// lands exactly once.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/ConfigDifficult.h>
#include <game/map/UpdateLuaObjectsJob.h>

#include <atomic>
#include <set>
#include <thread>
#include <tuple>

using namespace QNL;
using namespace QNL::livetest;

namespace {

std::atomic<int> mapThreadsFaults{0};

// Counts its calls; plain counters, so that two workers on one object show as a race.
class MapThreadsProbe {
public:
    void update(uint64_t sliceMs, uint64_t) {
        enter();
        if (updates - idleSlices != execs || execs != plans)
            ++mapThreadsFaults;
        ++updates;
        if (sliceMs == 0)
            ++idleSlices;
        leave();
    }
    void execTasks(uint64_t) {
        enter();
        if (updates != execs + 1 + idleSlices || execs != plans)
            ++mapThreadsFaults;
        ++execs;
        execTicket = nextExecTicket++;
        leave();
    }
    void planTasks() {
        enter();
        if (execs != plans + 1)
            ++mapThreadsFaults;
        ++plans;
        leave();
    }

    int updates = 0;
    int execs = 0;
    int plans = 0;
    int idleSlices = 0;
    // The place of the last execution among all executions.
    int execTicket = -1;
    static std::atomic<int> nextExecTicket;
    std::atomic<int> overlaps{0};

private:
    void enter() {
        if (busy_.exchange(true))
            ++overlaps;
    }
    void leave() { busy_ = false; }
    std::atomic<bool> busy_{false};
};

std::atomic<int> MapThreadsProbe::nextExecTicket{0};

TaskManager& mapThreadsWorkers() {
    static TaskManager* manager = new TaskManager(8);
    return *manager;
}

// Without or with the poster running the jobs no worker has taken yet; posted in the batch's
// own order or in the order in which the step posts its batches; whole, or (as the step posts
// the live objects) all but the plannings first and the plannings once made.
class MapBatchThreads : public ::testing::TestWithParam<std::tuple<bool, bool, bool>> {};

TEST_P(MapBatchThreads, everyObjectIsUpdatedExecutedAndPlannedOncePerSliceOnEightWorkers) {
    mapThreadsFaults = 0;
    using List = std::vector<std::shared_ptr<MapThreadsProbe>>;
    List citizens, strangers, animals;
    for (int i = 0; i < 600; ++i)
        citizens.push_back(std::make_shared<MapThreadsProbe>());
    for (int i = 0; i < 5; ++i)
        strangers.push_back(std::make_shared<MapThreadsProbe>());
    for (int i = 0; i < 300; ++i)
        animals.push_back(std::make_shared<MapThreadsProbe>());
    LiveListCounters counters[3];
    const LiveListNames names[3] = {
        {L"citizens: upd params", "Sync:citizens", L"citizens tasks exec", L"citizens tasks plane"},
        {L"strangers: upd params", "Sync:strangers", L"strangers tasks exec", L"strangers tasks plane"},
        {L"animals: upd params", "Sync:animals", L"animals tasks exec", L"animals tasks plane"}};
    TaskManager& workers = mapThreadsWorkers();
    ASSERT_EQ(workers.workerCount, 8u);
    const int slices = 120;
    int idle = 0;
    for (int s = 0; s < slices; ++s) {
        // Every tenth slice is paused: update only.
        const uint64_t sliceMs = s % 10 == 9 ? 0 : 40;
        idle += sliceMs == 0;
        const bool split = std::get<2>(GetParam());
        std::vector<LiveListJobs> lists;
        lists.push_back(
            makeLiveListUpdateJobs(citizens, counters[0], names[0], sliceMs, 40, workers.workerCount));
        lists.push_back(
            makeLiveListUpdateJobs(strangers, counters[1], names[1], sliceMs, 40, workers.workerCount));
        lists.push_back(
            makeLiveListUpdateJobs(animals, counters[2], names[2], sliceMs, 40, workers.workerCount));
        size_t ahead = 0;
        if (split) {
            const std::vector<std::shared_ptr<AsyncJob>> first = liveListJobsAhead(lists);
            workers.addTasks(first);
            ahead = first.size();
        }
        addLiveListPlanJobs(lists[0], citizens, counters[0], names[0], workers.workerCount);
        addLiveListPlanJobs(lists[1], strangers, counters[1], names[1], workers.workerCount);
        addLiveListPlanJobs(lists[2], animals, counters[2], names[2], workers.workerCount);
        std::vector<std::shared_ptr<AsyncJob>> jobs;
        appendLiveListJobs(jobs, lists);
        const size_t expected = sliceMs ? 3 * 8 + 3 + 3 + 3 * 8 : 3 * 8;
        ASSERT_EQ(jobs.size(), expected);
        const std::vector<std::shared_ptr<AsyncJob>> rest(jobs.begin() + static_cast<ptrdiff_t>(ahead),
                                                          jobs.end());
        if (!rest.empty())
            workers.addTasks(std::get<1>(GetParam()) ? batchPostingOrder(rest) : rest);
        if (std::get<0>(GetParam()))
            workers.runTasksAndWait(jobs);
        else
            waitJobsReverse(jobs);
    }
    for (const List* list : {&citizens, &strangers, &animals}) {
        for (const auto& probe : *list) {
            EXPECT_EQ(probe->updates, slices);
            EXPECT_EQ(probe->execs, slices - idle);
            EXPECT_EQ(probe->plans, slices - idle);
            EXPECT_EQ(probe->overlaps.load(), 0);
        }
        // One job executes a list, in list order.
        for (size_t i = 1; i < list->size(); ++i)
            EXPECT_LT((*list)[i - 1]->execTicket, (*list)[i]->execTicket) << "object " << i;
    }
    EXPECT_EQ(mapThreadsFaults.load(), 0) << "an execution before its update or a plan before its execution";
    // The jobs claim runs of 600 / 64 = 9 citizens: 67 claims take all 600, and each of the
    // 8 instances ends on one claim past the end.
    EXPECT_EQ(counters[0].update.load(), (67 + 8) * 9);
}

// The step's own ways last: its poster helps and it posts in the step's order, whole or split.
INSTANTIATE_TEST_SUITE_P(Posters, MapBatchThreads,
                         ::testing::Values(std::make_tuple(false, false, false),
                                           std::make_tuple(true, false, false),
                                           std::make_tuple(true, true, false),
                                           std::make_tuple(true, true, true)));

TEST(MapBatchLists, anEmptyListHasItsBarrierButNoOtherJob) {
    std::vector<std::shared_ptr<MapThreadsProbe>> empty;
    LiveListCounters counters;
    const LiveListJobs jobs = makeLiveListJobs(
        empty, counters, LiveListNames{L"citizens: upd params", "Sync:citizens", L"x", L"y"}, 100, 0, 8);
    EXPECT_TRUE(jobs.update.empty());
    ASSERT_NE(jobs.sync, nullptr);
    EXPECT_TRUE(jobs.sync->isReady());
    EXPECT_EQ(jobs.exec, nullptr);
    EXPECT_TRUE(jobs.plan.empty());
}

class MapQueueThreadsTest : public LiveWorldTest {
protected:
    MapQueueThreadsTest() {
        animals["grazer"] = grazer;
        GameConfig::getInstance()->animalCfgs = &animals;
    }
    ~MapQueueThreadsTest() override { GameConfig::getInstance()->animalCfgs = nullptr; }

    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
    AnimalCfgs animals;
};

TEST_F(MapQueueThreadsTest, objectsQueuedFromManyThreadsLandExactlyOnce) {
    GameMap* map = GameMap::getInstance();
    const int threads = 8;
    const int perThread = 12;
    std::vector<std::vector<std::shared_ptr<Animal>>> spawned(threads);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            spawned[t].push_back(makeAnimal(grazer, 2.0f + static_cast<float>(i), 2.0f + static_cast<float>(t)));
    std::atomic<int> running{threads};
    std::vector<std::thread> producers;
    for (int t = 0; t < threads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                map->createLiveObjectOnUpdate(1, "grazer", i % 2 == 0, 3, D3DXVECTOR3(30.0f, 0.0f, 30.0f), 0, false);
                map->queueNewAnimal(spawned[t][i]);
            }
            --running;
        });
    }
    while (running.load() != 0)
        map->addNewLiveObjects();
    for (std::thread& producer : producers)
        producer.join();
    map->addNewLiveObjects();
    EXPECT_EQ(map->pendingLiveObjectCount(), 0u);

    const auto& list = map->getDomesticAnimals();
    ASSERT_EQ(list.size(), static_cast<size_t>(2 * threads * perThread));
    std::set<uint32_t> uids;
    for (const auto& animal : list)
        uids.insert(animal->getUID());
    EXPECT_EQ(uids.size(), list.size()) << "an object landed twice";
    for (const auto& group : spawned)
        for (const auto& animal : group)
            EXPECT_EQ(map->getAnimal(animal->getUID()), animal.get());
    int announced = 0;
    for (const GameEvent& e : EventSystem::getInstance()->takeAll())
        announced += e.id == 32;
    EXPECT_EQ(announced, 2 * threads * perThread);
}

} // namespace
