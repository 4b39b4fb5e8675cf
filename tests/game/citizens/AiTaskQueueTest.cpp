// The task base and the queue: what a step of the owner does with finished, failed and
// running tasks, the queue's limits, the common save keys, the repeated task sound and the
// number conversions of the save code.
#include "game/app/Brackenmoor.h"
#include "game/app/SoundEngine.h"
#include "game/citizens/AiTask.h"
#include "game/citizens/AiTaskQueue.h"
#include "game/citizens/TaskFactory.h"
#include "game/citizens/TaskWait.h"
#include "game/config/AnimalConfig.h"
#include "game/world/Animal.h"

#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <engine/core/Log.h>

#include <plat/sound.h>
#include <plat/testing/audio.h>
#include <plat/testing/clock.h>
#include <plat/testing/config.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;

namespace {

// What a probe task answers at each of its steps.
enum QueueProbeStep { PROBE_RUNS, PROBE_FINISHES, PROBE_FAILS };

// Notes every step's ms and its own destruction in the shared record.
struct QueueProbeRecord {
    std::vector<std::string> events;
};

class QueueProbeTask : public AiTask {
public:
    QueueProbeTask(LiveObject* owner, std::string name, QueueProbeStep answer, QueueProbeRecord* record)
        : AiTask(owner, std::string()), name_(std::move(name)), answer_(answer), record_(record) {}
    ~QueueProbeTask() override {
        if (record_)
            record_->events.push_back("~" + name_);
    }
    std::string getTypeName() const override { return "QueueProbeTask"; }
    std::string getDescription() const override { return "probe " + name_; }
    void doTask(uint64_t ms) override {
        if (record_)
            record_->events.push_back(name_ + ":" + std::to_string(ms));
        if (answer_ == PROBE_FINISHES)
            finished = true;
        else if (answer_ == PROBE_FAILS)
            fail();
    }
    void setFlags(bool isFinished, bool isFailed) {
        finished = isFinished;
        failed = isFailed;
    }
    void setNumbers(uint64_t total, int64_t countdown) {
        totalTime = total;
        soundCountdown = countdown;
    }

private:
    std::string name_;
    QueueProbeStep answer_;
    QueueProbeRecord* record_;
};

const AnimalConfig queueOwnerKind{};

std::string queueNodeText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

TEST(AiTaskQueueStep, finishedTasksLeaveAndFailedTasksEmptyTheQueue) {
    const struct {
        const char* name;
        std::vector<QueueProbeStep> answers;
        std::vector<std::string> events;
        uint32_t left;
    } cases[] = {
        {"a running task stays", {PROBE_RUNS, PROBE_FINISHES}, {"a:40"}, 2},
        {"finished tasks let the next run with 0 ms",
         {PROBE_FINISHES, PROBE_FINISHES, PROBE_RUNS},
         {"a:40", "~a", "b:0", "~b", "c:0"},
         1},
        {"a failed front drops every task, front first",
         {PROBE_FAILS, PROBE_RUNS, PROBE_RUNS},
         {"a:40", "~a", "~b", "~c"},
         0},
        {"a failure after a finish drops the rest",
         {PROBE_FINISHES, PROBE_FAILS, PROBE_RUNS},
         {"a:40", "~a", "b:0", "~b", "~c"},
         0},
        {"the last finished task leaves an empty queue", {PROBE_FINISHES}, {"a:40", "~a"}, 0},
    };
    for (const auto& c : cases) {
        QueueProbeRecord record;
        {
            Animal owner(false, 0, &queueOwnerKind, "");
            std::string name = "a";
            for (QueueProbeStep answer : c.answers) {
                owner.addTask(new QueueProbeTask(&owner, name, answer, &record));
                ++name[0];
            }
            EXPECT_TRUE(owner.haveQueuedTasks()) << c.name;
            owner.execCurrTask(40);
            EXPECT_EQ(record.events, c.events) << c.name;
            EXPECT_EQ(owner.getTasksCount(), c.left) << c.name;
            // The lock-free answer follows the step's changes.
            EXPECT_EQ(owner.haveQueuedTasks(), c.left != 0) << c.name;
            record.events.clear();
        }
        // The owner's queue destroys what is left, front first.
        std::vector<std::string> rest;
        for (uint32_t i = 0; i < c.left; ++i)
            rest.push_back(std::string("~") + static_cast<char>('a' + c.answers.size() - c.left + i));
        EXPECT_EQ(record.events, rest) << c.name;
    }
}

TEST(AiTaskQueueStep, theTaskCounterFollowsTheTasks) {
    const uint64_t before = AiTask::taskCounter;
    {
        AiTaskQueue queue;
        for (int i = 0; i < 3; ++i)
            queue.push(std::shared_ptr<AiTask>(new TaskWait(nullptr, 5)));
        EXPECT_EQ(AiTask::taskCounter, before + 3);
        queue.pop();
        EXPECT_EQ(AiTask::taskCounter, before + 2);
    }
    EXPECT_EQ(AiTask::taskCounter, before);
}

TEST(AiTaskQueueLimits, thirtyNineTasksFitAndTheFortiethIsListedAndRefused) {
    openLogFile();
    // The record outlives the queue, whose tasks note their destruction in it.
    QueueProbeRecord record;
    AiTaskQueue queue;
    for (int i = 0; i < 39; ++i)
        queue.push(std::make_shared<QueueProbeTask>(nullptr, std::to_string(i), PROBE_RUNS, &record));
    EXPECT_EQ(queue.count(), 39u);
    queue.push(std::make_shared<QueueProbeTask>(nullptr, "39", PROBE_RUNS, &record));
    EXPECT_EQ(queue.count(), 39u);
    EXPECT_EQ(queue.at(38)->getDescription(), "probe 38");
    EXPECT_TRUE(testsupport::logHas("Too many AI tasks"));
    // Every task was listed, from the front.
    const std::vector<std::string> messages = testsupport::logMessages();
    std::vector<std::string> listed;
    for (const std::string& message : messages)
        if (message.rfind("AiTask [", 0) == 0)
            listed.push_back(message);
    ASSERT_EQ(listed.size(), 40u);
    EXPECT_EQ(listed.front(), "AiTask [probe 0]");
    EXPECT_EQ(listed.back(), "AiTask [probe 39]");
}

TEST(AiTaskQueueLimits, takingTheFrontHandsItOverWithoutEndingItAndAnEmptyTakeStops) {
    QueueProbeRecord record;
    AiTaskQueue queue;
    for (const char* name : {"a", "b", "c"})
        queue.push(std::make_shared<QueueProbeTask>(nullptr, name, PROBE_RUNS, &record));
    std::shared_ptr<AiTask> taken = queue.takeFront();
    EXPECT_TRUE(record.events.empty());
    ASSERT_EQ(queue.count(), 2u);
    EXPECT_EQ(queue.front()->getDescription(), "probe b");
    EXPECT_EQ(queue.at(1)->getDescription(), "probe c");
    EXPECT_EQ(queue.at(2), nullptr);
    taken.reset();
    EXPECT_EQ(record.events, std::vector<std::string>{"~a"});
    queue.clear();
    EXPECT_STOPS_LOGGING(queue.takeFront(), "No tasks to pop");
}

TEST(AiTaskQueueLimits, poppingTheOnlyTaskEmptiesTheQueueAndAnEmptyPopStops) {
    AiTaskQueue queue;
    queue.push(std::shared_ptr<AiTask>(new TaskWait(nullptr, 1)));
    queue.pop();
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_EQ(queue.front(), nullptr);
    EXPECT_STOPS_LOGGING(queue.pop(), "No tasks to pop");
}

TEST(AiTaskSave, commonKeysAreWrittenOnlyWhenTheyDifferAndReadBackUnchanged) {
    const struct {
        const char* name;
        bool finished, failed;
        const char* sound;
        uint64_t total;
        int64_t countdown;
        const char* text;
    } cases[] = {
        {"a fresh task", false, false, "", 0, AiTask::noSoundCountdown,
         "<t0 name=\"QueueProbeTask\" tt=\"0\" sct=\"16777215\"/>"},
        {"finished with a sound", true, false, "sounds/saw.wav", 12, 0,
         "<t0 name=\"QueueProbeTask\" fi=\"true\" sp=\"sounds/saw.wav\" tt=\"12\" sct=\"0\"/>"},
        {"failed at the extremes", false, true, "", std::numeric_limits<uint64_t>::max(), -250,
         "<t0 name=\"QueueProbeTask\" fa=\"true\" tt=\"18446744073709551615\" sct=\"-250\"/>"},
    };
    for (const auto& c : cases) {
        QueueProbeTask task(nullptr, "x", PROBE_RUNS, nullptr);
        task.setFlags(c.finished, c.failed);
        task.setNumbers(c.total, c.countdown);
        if (*c.sound)
            task.setSound(c.sound);
        task.setNumbers(c.total, c.countdown);
        pugi::xml_document document;
        pugi::xml_node node = document.append_child("t0");
        task.save(node);
        EXPECT_EQ(queueNodeText(node), c.text) << c.name;

        QueueProbeTask loaded(nullptr, "y", PROBE_RUNS, nullptr);
        loaded.load(node);
        EXPECT_EQ(loaded.isFinished(), c.finished) << c.name;
        EXPECT_EQ(loaded.isFailed(), c.failed) << c.name;
        EXPECT_EQ(loaded.getSoundFile(), c.sound) << c.name;
        EXPECT_EQ(loaded.getTotalTime(), c.total) << c.name;
        EXPECT_EQ(loaded.getSoundCountdown(), c.countdown) << c.name;
    }
}

TEST(AiTaskSave, missingOrBadKeysReadAsDefaults) {
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("t0");
    node.append_attribute("fi").set_value("Yes");
    node.append_attribute("fa").set_value("no");
    node.append_attribute("tt").set_value("twelve");
    QueueProbeTask task(nullptr, "x", PROBE_RUNS, nullptr);
    task.setNumbers(5, 5);
    task.load(node);
    EXPECT_TRUE(task.isFinished());
    EXPECT_FALSE(task.isFailed());
    EXPECT_EQ(task.getTotalTime(), 0u);
    EXPECT_EQ(task.getSoundCountdown(), 0);
    EXPECT_EQ(task.getSoundFile(), "");
}

TEST(AiTaskSave, theQueueWritesItsTasksFromTheFront) {
    AiTaskQueue queue;
    pugi::xml_document document;
    pugi::xml_node empty = document.append_child("l_o");
    queue.save(empty);
    EXPECT_EQ(queueNodeText(empty), "<l_o><tsks/></l_o>");

    queue.push(std::shared_ptr<AiTask>(new TaskWait(nullptr, 7)));
    queue.push(std::shared_ptr<AiTask>(new TaskWait(nullptr, 9)));
    pugi::xml_node live = document.append_child("l_o");
    queue.save(live);
    const pugi::xml_node tasks = live.child("tsks");
    EXPECT_EQ(std::string(tasks.child("t0").attribute("time").as_string()), "7");
    EXPECT_EQ(std::string(tasks.child("t1").attribute("time").as_string()), "9");
    EXPECT_FALSE(tasks.child("t2"));
}

TEST(AiTaskSave, aTaskSavedFinishedLeavesAfterItsFirstStepAfterLoading) {
    Animal owner(false, 0, &queueOwnerKind, "");
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("t0");
    {
        TaskWait waiting(&owner, 100000);
        waiting.save(node);
    }
    node.attribute("tt").set_value("99999");
    node.append_attribute("fi").set_value("true");
    std::shared_ptr<AiTask> task = loadAiTask(node, &owner, 8);
    ASSERT_NE(task, nullptr);
    owner.addTaskShared(task);
    owner.addTaskWait(100000);
    owner.execCurrTask(0);
    EXPECT_EQ(owner.getTasksCount(), 1u);
}

TEST(AiTaskSave, anUnknownTaskNameIsLoggedAndGivesNoTask) {
    openLogFile();
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("t0");
    node.append_attribute("name").set_value("TaskUnheardOf");
    EXPECT_EQ(loadAiTask(node, nullptr, 8), nullptr);
    EXPECT_TRUE(testsupport::logHas("ERROR! cant load task TaskUnheardOf"));
    // Older saves keep the name in "task_name".
    pugi::xml_node old = document.append_child("t1");
    old.append_attribute("task_name").set_value("TaskWait");
    EXPECT_NE(loadAiTask(old, nullptr, 7), nullptr);
    EXPECT_EQ(loadAiTask(old, nullptr, 8), nullptr);
}

TEST(AiTaskNumbers, wideTextConversions) {
    const struct {
        const wchar_t* text;
        uint64_t value;
    } parsed[] = {
        {L"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {L"42 and more", 42},
        {L"", 0},
        {L"none", 0},
    };
    for (const auto& c : parsed)
        EXPECT_EQ(parseUInt64W(c.text), c.value);
    EXPECT_EQ(uint64ToWString(std::numeric_limits<uint64_t>::max()), L"18446744073709551615");
    EXPECT_EQ(int64ToWString(-9223372036854775807LL - 1), L"-9223372036854775808");
    EXPECT_EQ(int64ToWString(0), L"0");
}

class AiTaskSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        plat::testing::setConfig("BRK_AUDIO", "silent");
        openLogFile();
        std::filesystem::create_directories("sounds");
        plat::testing::audio::writeToneWav("sounds/task.wav", 22050, 200, 440.0);
        soundVolume = 1.0f;
    }
    void TearDown() override {
        SoundEngine::destroyInstance();
        plat::testing::resetConfig();
    }

    plat::testing::ManualClock clock;
};

TEST_F(AiTaskSoundTest, aTaskWithoutSoundStaysSilent) {
    ASSERT_TRUE(SoundEngine::getInstance()->hasDevice());
    Animal owner(false, 0, &queueOwnerKind, "");
    QueueProbeTask task(&owner, "quiet", PROBE_RUNS, nullptr);
    task.setNumbers(0, 0);
    for (int i = 0; i < 5; ++i)
        task.execute(100);
    EXPECT_FALSE(task.hasSound());
    EXPECT_EQ(task.getSoundCountdown(), -500);
    EXPECT_EQ(task.getTotalTime(), 500u);
}

TEST_F(AiTaskSoundTest, aSetSoundStartsAtTheNextStepAndRepeatsAfterEachPlay) {
    ASSERT_TRUE(SoundEngine::getInstance()->hasDevice());
    Animal owner(false, 0, &queueOwnerKind, "");
    QueueProbeTask task(&owner, "saw", PROBE_RUNS, nullptr);
    task.setSound("sounds/task.wav");
    task.execute(0);
    ASSERT_TRUE(task.hasSound());
    // The countdown is the play length.
    EXPECT_EQ(task.getSoundCountdown(), 200);
    const uint64_t soundsBefore = static_cast<uint64_t>(playingSoundCount.load());
    task.execute(150);
    EXPECT_EQ(task.getSoundCountdown(), 50);
    plat::testing::audio::advance(clock, 300);
    task.execute(60);
    // The first play ended: the next one started and the countdown is full again.
    EXPECT_EQ(static_cast<uint64_t>(playingSoundCount.load()), soundsBefore + 1);
    EXPECT_EQ(task.getSoundCountdown(), 200);
}

TEST_F(AiTaskSoundTest, aSoundThatCannotPlayLeavesTheTaskSilent) {
    ASSERT_TRUE(SoundEngine::getInstance()->hasDevice());
    Animal owner(false, 0, &queueOwnerKind, "");
    QueueProbeTask task(&owner, "missing", PROBE_RUNS, nullptr);
    task.setSound("sounds/missing.wav");
    task.execute(10);
    EXPECT_FALSE(task.hasSound());
    EXPECT_EQ(task.getSoundCountdown(), -10);
    task.execute(10);
    EXPECT_FALSE(task.hasSound());
}

} // namespace
