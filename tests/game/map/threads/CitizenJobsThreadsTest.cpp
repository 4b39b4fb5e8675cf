// The citizens' update, execution and planning jobs on eight workers: scripted citizens queue
// their tasks from "surviveUpdate" and "noworkUpdate", the others plan their idling natively.
// Every citizen is executed and planned once per slice, no queue overflows, the script's
// counters match the passes that called it, and no task is lost or left behind.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/citizens/AiTask.h>
#include <game/map/UpdateLuaObjectsJob.h>

#include <atomic>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// "Scripted" queues its tasks through the script API and counts its calls; "Native" has no
// planning callbacks. The counters increment without a branch before them, so the script
// lock is never yielded half way.
const char* citizenJobsScript = R"(
    survives = 0
    noworks = 0
    Scripted = regMeta('Scripted', Human)
    Scripted.getFuncBitMask = function(self) return 3 end
    Scripted.init = function(self, data) end
    Scripted.onNewAge = function(self) end
    Scripted.update = function(self) end
    Scripted.surviveUpdate = function(self)
        survives = survives + 1
        -- Half of them queue nothing here: their idling follows in the next step.
        if math.floor(self:getUID() / 2) % 2 == 0 then
            self:addTaskPlayAnimation('stay', false)
            self:addTaskWait(300)
        end
    end
    Scripted.noworkUpdate = function(self)
        noworks = noworks + 1
        local p = self:getPos()
        self:addTaskWalkTo(D3DXVECTOR3(p.x + 1, 0, p.y), 'walk', 2, 10)
        self:addTaskPlayAnimation('stay', false)
        self:addTaskWait(200)
    end
    Native = regMeta('Native', Human)
    Native.getFuncBitMask = function(self) return 0 end
    Native.init = function(self, data) end
    Native.onNewAge = function(self) end
    Native.update = function(self) end
)";

// A citizen that counts its passes in plain members (two workers on one citizen show as a
// race) and the script calls its planning must have made.
class CitizenJobsProbe : public Human {
public:
    CitizenJobsProbe(const HumanConfig* config, std::atomic<int>& survives, std::atomic<int>& noworks)
        : Human(true, 20, config, "born"), survives_(survives), noworks_(noworks) {}

    void execTasks(uint64_t elapsedMs) override {
        if (execs != plans)
            ++faults;
        ++execs;
        Human::execTasks(elapsedMs);
        maxQueued = std::max(maxQueued, getTasksCount());
    }
    void planTasks() override {
        if (execs != plans + 1)
            ++faults;
        ++plans;
        // The script is asked only when nothing is queued: for its needs right after a chain,
        // else for its idling.
        if (!haveTasks() && (getLuaFuncMask() & luaSurviveUpdate)) {
            if (getTaskExecuted())
                ++survives_;
            else
                ++noworks_;
        }
        Human::planTasks();
        maxQueued = std::max(maxQueued, getTasksCount());
    }

    int execs = 0;
    int plans = 0;
    int faults = 0;
    uint32_t maxQueued = 0;

private:
    std::atomic<int>& survives_;
    std::atomic<int>& noworks_;
};

TaskManager& citizenJobsWorkers() {
    static TaskManager* manager = new TaskManager(8);
    return *manager;
}

class CitizenJobsThreadsTest : public LiveWorldTest {
protected:
    // Every worker runs the citizens' scripts on its own script thread state.
    CitizenJobsThreadsTest() : LiveWorldTest(citizenJobsScript, 9) {}

    int scriptInt(const char* name) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, name);
        const int value = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return value;
    }
};

TEST_F(CitizenJobsThreadsTest, eightWorkersExecuteAndPlanEveryCitizenOncePerSlice) {
    TaskManager& workers = citizenJobsWorkers();
    ASSERT_EQ(workers.workerCount, 8u);
    // Cold citizens plan fuel for their houses: the fuels must be known.
    ResourceCfgs& resources = *GameConfig::getInstance()->resourceCfgs;
    for (const char* fuel : {"coal", "firewood"}) {
        ResourceConfig config;
        config.name = fuel;
        config.weight = 2;
        config.warm = 50;
        resources.emplace(fuel, config);
    }
    HumanConfig scripted = walkerKind("Scripted");
    HumanConfig native = walkerKind("Native");
    std::vector<std::shared_ptr<LiveTestBuilding>> houses;
    for (int i = 0; i < 8; ++i)
        houses.push_back(makeHouse(6.0f + 7.0f * static_cast<float>(i), 30.0f));

    const uint64_t tasksBefore = AiTask::taskCounter.load();
    std::atomic<int> survives{0}, noworks{0};
    std::vector<std::shared_ptr<CitizenJobsProbe>> citizens;
    for (int i = 0; i < 200; ++i) {
        auto citizen = std::make_shared<CitizenJobsProbe>(i % 2 ? &scripted : &native, survives, noworks);
        ASSERT_TRUE(citizen->initFromConfig(
            D3DXVECTOR3(4.0f + static_cast<float>(i % 50), 0.0f, 8.0f + 10.0f * static_cast<float>(i / 50))));
        // Half the natives walk home now and then.
        if (i % 4 == 0)
            citizen->setHouse(houses[static_cast<size_t>(i / 4) % houses.size()].get());
        citizens.push_back(citizen);
    }

    LiveListCounters counters;
    const LiveListNames names{L"citizens: upd params", "Sync:citizens", L"citizens tasks exec",
                              L"citizens tasks plane"};
    constexpr int slices = 40;
    for (int s = 0; s < slices; ++s) {
        std::vector<std::shared_ptr<AsyncJob>> jobs;
        appendLiveListJobs(jobs, {makeLiveListJobs(citizens, counters, names, 250, 0, workers.workerCount)});
        workers.addTasks(jobs);
        waitJobsReverse(jobs);
        runAgentsSlice(250);
    }

    int scriptedQueued = 0;
    for (const auto& citizen : citizens) {
        EXPECT_EQ(citizen->execs, slices);
        EXPECT_EQ(citizen->plans, slices);
        EXPECT_EQ(citizen->faults, 0);
        EXPECT_LE(citizen->maxQueued, 39u);
        if (citizen->getLuaFuncMask() != 0)
            scriptedQueued += citizen->maxQueued != 0;
    }
    EXPECT_EQ(scriptedQueued, 100) << "every scripted citizen queued through the script";
    EXPECT_GT(survives.load(), 0);
    EXPECT_GT(noworks.load(), 0);
    EXPECT_EQ(scriptInt("survives"), survives.load());
    EXPECT_EQ(scriptInt("noworks"), noworks.load());

    for (const auto& citizen : citizens) {
        citizen->clearAllTasks();
        EXPECT_FALSE(citizen->haveTasks());
    }
    EXPECT_EQ(AiTask::taskCounter.load(), tasksBefore) << "every queued task given back";
}

} // namespace
