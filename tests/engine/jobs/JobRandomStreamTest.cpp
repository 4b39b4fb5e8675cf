// Random numbers drawn in jobs: a job made inside a random scope, and each element of a batch
// made there, draws the same numbers whichever thread runs it, in whatever order, and however
// many jobs the batch is split into.
#include "JobTestSupport.h"

#include <engine/core/RandomScope.h>
#include <engine/core/RandomStream.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace jobtest;

namespace {

constexpr uint64_t simulationSeed = 77;
constexpr unsigned elements = 300;
constexpr unsigned drawsPerElement = 3;

struct Drawn {
    std::vector<int> draws;
};

// Each element draws a few numbers.
class DrawJob : public QNL::BaseUpdateJob<Drawn*, QNL::AsyncJob> {
public:
    using BaseUpdateJob::BaseUpdateJob;
    void Run() override {
        runBatch("DrawJob.Run", [](Drawn* drawn) {
            for (unsigned i = 0; i < drawsPerElement; ++i)
                drawn->draws.push_back(QNL::randomNumber());
        });
    }
};

// The draws of every element of a batch made in a scope of the fixed seed, split into the
// given number of jobs: posted to the workers, or run on this thread in reverse order.
std::vector<std::vector<int>> drawBatch(unsigned jobs, bool posted) {
    std::vector<Drawn> drawn(elements);
    std::vector<Drawn*> items;
    for (Drawn& d : drawn)
        items.push_back(&d);
    std::atomic<int32_t> index{0};
    JobList list;
    {
        QNL::RandomStream simulation(simulationSeed);
        const QNL::RandomScope scope(simulation);
        for (unsigned i = 0; i < jobs; ++i)
            list.push_back(std::make_shared<DrawJob>(&index, elements, items.data(), 0, 0, L"draws"));
    }
    if (posted) {
        QNL::TaskManager::getInstance()->addTasks(list);
        QNL::waitJobsReverse(list);
    } else {
        for (auto job = list.rbegin(); job != list.rend(); ++job)
            (*job)->execute();
    }
    std::vector<std::vector<int>> out;
    for (const Drawn& d : drawn)
        out.push_back(d.draws);
    return out;
}

TEST(JobRandomStream, ABatchsElementsDrawTheSameHoweverTheBatchIsSplitAndRun) {
    const std::vector<std::vector<int>> alone = drawBatch(1, false);
    ASSERT_EQ(alone.size(), elements);
    // Not one stream for all: the elements' draws differ.
    EXPECT_NE(alone[0], alone[1]);
    struct Case {
        unsigned jobs;
        bool posted;
    };
    for (const Case c : {Case{1, true}, Case{3, false}, Case{8, true}, Case{16, true}})
        EXPECT_EQ(drawBatch(c.jobs, c.posted), alone) << c.jobs << " jobs, posted " << c.posted;
}

TEST(JobRandomStream, JobsMadeInAScopeDrawTheirOwnNumbersOnAnyThreadWhileOthersDraw) {
    // Two jobs of different names made at the same point, run on the workers while this
    // thread and other jobs made outside any scope draw from the shared generator.
    const auto run = [](bool posted) {
        std::vector<int> first, second;
        JobList list;
        {
            QNL::RandomStream simulation(simulationSeed);
            const QNL::RandomScope scope(simulation);
            list.push_back(std::make_shared<LambdaJob>("first", [&first] {
                for (int i = 0; i < 50; ++i)
                    first.push_back(QNL::randomNumber());
            }));
            list.push_back(std::make_shared<LambdaJob>("second", [&second] {
                for (int i = 0; i < 50; ++i)
                    second.push_back(QNL::randomNumber());
            }));
        }
        JobList noise;
        for (int i = 0; i < 4; ++i)
            noise.push_back(std::make_shared<LambdaJob>("noise", [] {
                for (int k = 0; k < 1000; ++k)
                    (void)QNL::randomNumber();
            }));
        QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
        if (posted) {
            tasks->addTasks(noise);
            tasks->addTasks(list);
        } else {
            for (const JobPtr& job : list)
                job->execute();
        }
        for (int k = 0; k < 1000; ++k)
            (void)std::rand();
        if (posted) {
            QNL::waitJobsReverse(list);
            QNL::waitJobsReverse(noise);
        }
        return std::make_pair(first, second);
    };
    const auto here = run(false);
    EXPECT_NE(here.first, here.second);
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(run(true), here) << "round " << round;
}

TEST(JobRandomStream, OutsideEveryScopeTheSharedGeneratorDraws) {
    std::srand(5);
    const int expected = std::rand();
    std::srand(5);
    EXPECT_EQ(QNL::randomNumber(), expected);
    // A scope's stream serves only inside it, and the stream that was current comes back.
    QNL::RandomStream outer(1), inner(2);
    const QNL::RandomScope outerScope(outer);
    QNL::RandomStream outerCopy = outer;
    {
        const QNL::RandomScope innerScope(inner);
        EXPECT_EQ(QNL::RandomStream::current(), &inner);
    }
    EXPECT_EQ(QNL::RandomStream::current(), &outer);
    EXPECT_EQ(QNL::randomNumber(), outerCopy.next());
}

} // namespace
