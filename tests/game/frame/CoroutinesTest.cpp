// The between-frames coroutines: one resume per live entry and pass, ended and empty entries
// removed, entries appended during a pass reached in it, and bodies handed over by another
// thread built and run on the updating thread.
#include "game/frame/Coroutines.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

class CoroutinesTest : public ::testing::Test {
protected:
    void SetUp() override { clearCoroutines(); }
    void TearDown() override { clearCoroutines(); }

    // A body that records its name at each step and ends after steps.
    Coroutine::Body counting(const std::string& name, int steps) {
        auto left = std::make_shared<int>(steps);
        return [this, name, left] {
            trace.push_back(name);
            return --*left > 0;
        };
    }

    std::vector<std::string> trace;
};

TEST_F(CoroutinesTest, aPassResumesEachLiveEntryOnceAndRemovesTheEndedOnes) {
    appendCoroutine(counting("A", 3));
    appendCoroutine(Coroutine::Body());
    appendCoroutine(counting("C", 2));
    EXPECT_EQ(trace, (std::vector<std::string>{"A", "C"})) << "built: the first step runs at once";
    ASSERT_EQ(getCoroutines().size(), 3u);
    EXPECT_FALSE(getCoroutines()[1]->isLive());

    trace.clear();
    updateCoroutines();
    EXPECT_EQ(trace, (std::vector<std::string>{"A", "C"}));
    // C ended during its resume: it stays until the next pass, which does not resume it.
    ASSERT_EQ(getCoroutines().size(), 2u);
    EXPECT_FALSE(getCoroutines()[1]->isLive());

    trace.clear();
    updateCoroutines();
    EXPECT_EQ(trace, (std::vector<std::string>{"A"}));
    updateCoroutines();
    EXPECT_TRUE(getCoroutines().empty());
}

TEST_F(CoroutinesTest, anEntryAppendedDuringAPassIsReachedInTheSamePass) {
    bool started = false;
    appendCoroutine([&] {
        trace.push_back("parent");
        if (!started) {
            started = true;
            return true;
        }
        appendCoroutine(counting("child", 5));
        return false;
    });
    trace.clear();
    updateCoroutines();
    EXPECT_EQ(trace, (std::vector<std::string>{"parent", "child", "child"}));
}

TEST_F(CoroutinesTest, aBodyThatThrowsEndsItsCoroutineAndTheExceptionLeavesThePass) {
    int steps = 0;
    appendCoroutine([&steps]() -> bool {
        if (++steps == 2)
            throw std::runtime_error("broken");
        return true;
    });
    EXPECT_THROW(updateCoroutines(), std::runtime_error);
    EXPECT_FALSE(getCoroutines()[0]->isLive());
    updateCoroutines();
    EXPECT_TRUE(getCoroutines().empty());
}

TEST_F(CoroutinesTest, aBodyPostedFromAnotherThreadRunsOnTheUpdatingThread) {
    std::vector<std::thread::id> ranOn;
    std::thread producer([&ranOn] {
        postCoroutine([&ranOn] {
            ranOn.push_back(std::this_thread::get_id());
            return ranOn.size() < 2;
        });
    });
    producer.join();
    EXPECT_TRUE(ranOn.empty()) << "not built on the posting thread";
    EXPECT_EQ(postedCoroutineCount(), 1u);
    updateCoroutines();
    EXPECT_EQ(postedCoroutineCount(), 0u);
    ASSERT_EQ(ranOn.size(), 2u) << "built (first step) and resumed in the same pass";
    EXPECT_EQ(ranOn[0], std::this_thread::get_id());
    EXPECT_EQ(ranOn[1], std::this_thread::get_id());
}

} // namespace
