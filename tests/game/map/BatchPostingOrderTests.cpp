// The order in which the step hands a batch to the task manager: a list's barrier and
// execution go before the update jobs, its plannings after them, so that on any number of
// workers a list's execution starts as soon as its own updates are done.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/BatchWork.h>
#include <game/map/UpdateLuaObjectsJob.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Notes each call with its list's letter in the shared record.
struct PostingRecord {
    std::mutex mutex;
    std::vector<std::string> events;
};

class PostingProbe {
public:
    PostingProbe(char list, PostingRecord* record) : list_(list), record_(record) {}
    void update(uint64_t, uint64_t) { note("update"); }
    void execTasks(uint64_t) { note("exec"); }
    void planTasks() { note("plan"); }

private:
    void note(const char* phase) {
        std::lock_guard<std::mutex> lock(record_->mutex);
        record_->events.push_back(std::string(1, list_) + " " + phase);
    }
    char list_;
    PostingRecord* record_;
};

using PostingList = std::vector<std::shared_ptr<PostingProbe>>;

PostingList postingList(char list, int count, PostingRecord& record) {
    PostingList out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::make_shared<PostingProbe>(list, &record));
    return out;
}

// The live-object batch of a citizen list, an empty stranger list and an animal list. Made
// whole, or (split) without the plannings first, which addPlans adds.
struct PostingBatch {
    PostingBatch(PostingRecord& record, unsigned workers, uint64_t sliceMs, bool split = false)
        : citizens(postingList('c', 2, record)), animals(postingList('a', 2, record)), workers(workers) {
        lists.push_back(makeLiveListUpdateJobs(citizens, counters[0], names[0], sliceMs, 0, workers));
        lists.push_back(makeLiveListUpdateJobs(strangers, counters[1], names[1], sliceMs, 0, workers));
        lists.push_back(makeLiveListUpdateJobs(animals, counters[2], names[2], sliceMs, 0, workers));
        if (!split)
            addPlans();
    }

    void addPlans() {
        addLiveListPlanJobs(lists[0], citizens, counters[0], names[0], workers);
        addLiveListPlanJobs(lists[1], strangers, counters[1], names[1], workers);
        addLiveListPlanJobs(lists[2], animals, counters[2], names[2], workers);
        jobs.clear();
        appendLiveListJobs(jobs, lists);
    }

    PostingList citizens, strangers, animals;
    unsigned workers;
    LiveListCounters counters[3];
    const LiveListNames names[3] = {{L"citizens: upd params", "Sync:citizens", L"citizens tasks exec", L"c plan"},
                                    {L"strangers: upd params", "Sync:strangers", L"strangers tasks exec", L"s plan"},
                                    {L"animals: upd params", "Sync:animals", L"animals tasks exec", L"a plan"}};
    std::vector<LiveListJobs> lists;
    std::vector<std::shared_ptr<AsyncJob>> jobs;
};

std::vector<std::string> postingNames(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
    std::vector<std::string> out;
    for (const auto& job : jobs)
        out.push_back(job->getName());
    return out;
}

// Only the first worker takes jobs while it lives, and the poster only waits: the jobs run
// one after another in the order the task manager hands them out.
class OneTakingWorker {
public:
    OneTakingWorker() { TaskManager::getInstance()->limitWorkers(1); }
    ~OneTakingWorker() { TaskManager::getInstance()->limitWorkers(0); }
};

TEST(BatchPostingOrder, barriersAndExecutionsGoFirstThenTheReadyJobsThenThePlannings) {
    PostingRecord record;
    PostingBatch batch(record, 2, 100);
    EXPECT_EQ(postingNames(batchPostingOrder(batch.jobs)),
              (std::vector<std::string>{"Sync:citizens", "Sync:animals", "citizens tasks exec", "animals tasks exec",
                                        "citizens: upd params", "citizens: upd params", "animals: upd params",
                                        "animals: upd params", "Sync:strangers", "c plan", "c plan", "a plan",
                                        "a plan"}));
    // A paused slice has update jobs only, and a batch without waiting jobs keeps its order.
    PostingBatch paused(record, 2, 0);
    EXPECT_EQ(batchPostingOrder(paused.jobs), paused.jobs);
    // The jobs posted before the plannings are made go in the same order.
    PostingBatch split(record, 2, 100, true);
    EXPECT_EQ(postingNames(liveListJobsAhead(split.lists)),
              (std::vector<std::string>{"Sync:citizens", "Sync:animals", "citizens tasks exec",
                                        "animals tasks exec", "citizens: upd params", "citizens: upd params",
                                        "animals: upd params", "animals: upd params", "Sync:strangers"}));
}

// The step posts a batch whole, or (the live objects) all but the plannings first and the
// plannings once made: either way in the whole batch's order.
TEST(BatchPostingOrder, onOneWorkerAListIsExecutedBeforeTheNextListIsUpdatedAndPlannedAfterAllUpdates) {
    // The script machine comes first: the step's batches read its debug flag.
    GameLuaMachine::getInstance();
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "plannings posted after the rest" : "whole batch");
        PostingRecord record;
        PostingBatch batch(record, TaskManager::getInstance()->workerCount, 100, split);
        {
            OneTakingWorker limit;
            size_t posted = 0;
            if (split) {
                posted = postLiveListJobsAhead(batch.lists);
                // The updates of two lists, three barriers and two executions.
                EXPECT_EQ(posted, 2u * batch.workers + 5u);
                batch.addPlans();
            }
            runJobsAndWait(batch.jobs, std::function<void()>(), posted);
        }
        EXPECT_EQ(record.events, (std::vector<std::string>{"c update", "c update", "c exec", "c exec",
                                                           "a update", "a update", "a exec", "a exec",
                                                           "c plan", "c plan", "a plan", "a plan"}));
    }
}

// Each object keeps what was done to it, in order, and the place of its execution among the
// executions of its list.
class OrderProbe {
public:
    explicit OrderProbe(std::atomic<int>* execTickets) : execTickets_(execTickets) {}
    void update(uint64_t sliceMs, uint64_t) { note("update " + std::to_string(sliceMs)); }
    void execTasks(uint64_t sliceMs) {
        note("exec " + std::to_string(sliceMs));
        execTicket = execTickets_->fetch_add(1);
    }
    void planTasks() { note("plan"); }

    std::vector<std::string> done;
    int execTicket = -1;

private:
    void note(const std::string& what) {
        if (busy_.exchange(true))
            done.push_back("overlap");
        done.push_back(what);
        busy_ = false;
    }
    std::atomic<int>* execTickets_;
    std::atomic<bool> busy_{false};
};

// What one batch did to its lists: per list, per object, its calls and its execution's place.
using BatchOutcome = std::vector<std::vector<std::pair<std::vector<std::string>, int>>>;

// The live-object batch of three lists of the given sizes, split by their work as the step
// splits them, run on this thread or handed to the workers.
BatchOutcome runLiveBatch(const std::vector<int>& sizes, bool onPoster, uint64_t sliceMs) {
    using List = std::vector<std::shared_ptr<OrderProbe>>;
    const unsigned workers = TaskManager::getInstance()->workerCount;
    std::atomic<int> tickets[3] = {{0}, {0}, {0}};
    std::vector<List> lists(3);
    LiveListCounters counters[3];
    const LiveListNames names[3] = {{L"citizens: upd params", "Sync:citizens", L"citizens tasks exec", L"c plan"},
                                    {L"strangers: upd params", "Sync:strangers", L"strangers tasks exec", L"s plan"},
                                    {L"animals: upd params", "Sync:animals", L"animals tasks exec", L"a plan"}};
    std::vector<LiveListJobs> made;
    for (size_t l = 0; l < 3; ++l) {
        for (int i = 0; i < sizes[l]; ++i)
            lists[l].push_back(std::make_shared<OrderProbe>(&tickets[l]));
        made.push_back(makeLiveListUpdateJobs(lists[l], counters[l], names[l], sliceMs, 16,
                                              batchJobCount(lists[l].size(), BatchWork::liveUpdateGrain, workers)));
        addLiveListPlanJobs(made[l], lists[l], counters[l], names[l],
                            batchJobCount(lists[l].size(), BatchWork::livePlanGrain, workers));
    }
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    appendLiveListJobs(jobs, made);
    runJobsAndWait(jobs, std::function<void()>(), 0, onPoster);
    BatchOutcome out(3);
    for (size_t l = 0; l < 3; ++l)
        for (const auto& probe : lists[l])
            out[l].emplace_back(probe->done, probe->execTicket);
    return out;
}

// A batch too small for a hand-over runs on the posting thread and does to every object what
// the workers do, in the same order: update, execution, planning, the executions of a list
// in list order; a batch of many objects split over the workers does the same.
TEST(BatchPostingOrder, aBatchRunOnThePosterDoesWhatTheWorkersDoInTheSameOrder) {
    GameLuaMachine::getInstance();
    for (const uint64_t sliceMs : {uint64_t(100), uint64_t(0)}) {
        SCOPED_TRACE("slice " + std::to_string(sliceMs));
        const std::vector<int> small{3, 0, 2};
        const BatchOutcome here = runLiveBatch(small, true, sliceMs);
        EXPECT_EQ(here, runLiveBatch(small, false, sliceMs));
        const std::vector<int> large{500, 7, 300};
        const BatchOutcome workers = runLiveBatch(large, false, sliceMs);
        for (size_t l = 0; l < 3; ++l) {
            for (size_t i = 0; i < workers[l].size(); ++i) {
                const std::vector<std::string> want =
                    sliceMs ? std::vector<std::string>{"update 100", "exec 100", "plan"}
                            : std::vector<std::string>{"update 0"};
                EXPECT_EQ(workers[l][i].first, want) << "list " << l << " object " << i;
                EXPECT_EQ(workers[l][i].second, sliceMs ? static_cast<int>(i) : -1) << "list " << l;
            }
        }
        EXPECT_EQ(here[0][2].first, workers[0][2].first);
    }
}

} // namespace
