#include "RenderTestSupport.h"

#include <boost/make_shared.hpp>

#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/render/ProfilerStatistics.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include <time.h>

namespace {

using rendertest::logHas;

class ProfilerStatisticsTest : public rendertest::RenderTest {};

// With the timing switch on; off again after each test.
class ProfilerTimingTest : public ProfilerStatisticsTest {
protected:
    void SetUp() override {
        ProfilerStatisticsTest::SetUp();
        EXPECT_FALSE(QNL::ProfilerStatistics::timingEnabled()); // off by default
        QNL::ProfilerStatistics::setTimingEnabled(true);
    }
    void TearDown() override {
        QNL::ProfilerStatistics::setTimingEnabled(false);
        ProfilerStatisticsTest::TearDown();
    }

    // A full-screen triangle over a 1024 x 1024 target with a pixel shader that loops.
    void drawSomeWork() {
        if (!vs) {
            vs = graphics().CreateVertexShader(R"(
float4 main(uint id : SV_VertexID) : SV_Position {
    float2 p = float2((id << 1) & 2, id & 2);
    return float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
})",
                                               "covering", "main", "vs_5_0");
            ps = graphics().CreatePixelShader(R"(
float4 main(float4 p : SV_Position) : SV_Target {
    float v = 0;
    for (int i = 0; i < 200; ++i)
        v = frac(v * 1.37 + sin(p.x * 0.01 + i) * cos(p.y * 0.01 - i));
    return float4(v, v, v, 1);
})",
                                              "busy", "main", "ps_5_0");
            target = graphics().CreateRenderTarget(1024, 1024, DXGI_FORMAT_R8G8B8A8_UNORM);
        }
        ASSERT_TRUE(vs && vs->get() && ps && ps->get() && target);
        ID3D11DeviceContext* context = device()->getContext();
        ID3D11RenderTargetView* view = target->getRenderTargetView();
        const D3D11_VIEWPORT viewport{0.0f, 0.0f, 1024.0f, 1024.0f, 0.0f, 1.0f};
        context->OMSetRenderTargets(1, &view, nullptr);
        context->RSSetViewports(1, &viewport);
        context->IASetInputLayout(nullptr);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vs->get(), nullptr, 0);
        context->PSSetShader(ps->get(), nullptr, 0);
        context->Draw(3, 0);
        context->OMSetRenderTargets(0, nullptr, nullptr);
    }

    QNL::RefPtr<QNL::VertexShader> vs;
    QNL::RefPtr<QNL::PixelShader> ps;
    QNL::RefPtr<QNL::Texture> target;
};

bool profilerStatsAllZero(const D3D11_QUERY_DATA_PIPELINE_STATISTICS& statistics) {
    const D3D11_QUERY_DATA_PIPELINE_STATISTICS zero{};
    return std::memcmp(&statistics, &zero, sizeof zero) == 0;
}

TEST_F(ProfilerStatisticsTest, InitBindsTheDeviceCreatesFourQueriesAndSizesTheHistory) {
    QNL::ProfilerStatistics stage;
    EXPECT_FALSE(stage.device());
    EXPECT_FALSE(stage.hasQueries());
    EXPECT_TRUE(stage.history().empty());
    EXPECT_EQ(stage.getTime(), 0.0f);

    const int queriesBefore = plat::testing::gfx::liveObjects("ID3D11Query");
    stage.init(device());
    EXPECT_EQ(stage.device(), device());
    EXPECT_TRUE(stage.hasQueries());
    EXPECT_EQ(plat::testing::gfx::liveObjects("ID3D11Query"), queriesBefore + 4);
    ASSERT_EQ(stage.history().size(), 256u);
    for (const QNL::ProfilerFrameRecord& record : stage.history()) {
        ASSERT_EQ(record.time, 0.0f);
        ASSERT_TRUE(profilerStatsAllZero(record.statistics));
    }
    // A second init replaces the queries rather than adding to them.
    stage.init(device());
    graphics().FreeUnusedResources();
    EXPECT_EQ(plat::testing::gfx::liveObjects("ID3D11Query"), queriesBefore + 4);
}

TEST_F(ProfilerStatisticsTest, BeginAndEndBracketAndResetFrameClearsTheMeasuredFlag) {
    QNL::ProfilerStatistics stage;
    stage.init(device());
    EXPECT_FALSE(stage.end(device())); // nothing open
    EXPECT_FALSE(stage.completed());
    stage.begin(device());
    stage.begin(device()); // harmless while open
    EXPECT_TRUE(stage.isOpen());
    EXPECT_TRUE(stage.end(device()));
    EXPECT_FALSE(stage.isOpen());
    EXPECT_TRUE(stage.completed());
    EXPECT_FALSE(stage.end(device()));
    EXPECT_TRUE(stage.completed());
    stage.resetFrame(device());
    EXPECT_FALSE(stage.completed());
}

TEST_F(ProfilerStatisticsTest, TheStagesIssueNoQueryAndKeepZeroTimesOverManyFrames) {
    plat::testing::gfx::clearJournal();
    QNL::ProfilerStatistics stage;
    stage.init(device());
    for (int frame = 0; frame < 300; ++frame) {
        stage.begin(device());
        stage.end(device());
        stage.resetFrame(device());
    }
    EXPECT_EQ(stage.getTime(), 0.0f);
    EXPECT_TRUE(profilerStatsAllZero(*stage.getResults()));
    EXPECT_EQ(stage.history().size(), 256u);
    EXPECT_TRUE(plat::testing::gfx::journal().empty()); // no Begin/End/GetData misuse either
}

TEST_F(ProfilerStatisticsTest, ResetFrameMovesTheHistoryOneRecordTowardsItsEnd) {
    QNL::ProfilerStatistics stage;
    stage.init(device());
    auto& history = const_cast<std::vector<QNL::ProfilerFrameRecord>&>(stage.history());
    for (size_t i = 0; i < history.size(); ++i)
        history[i].time = static_cast<float>(i + 1);
    stage.resetFrame(device());
    EXPECT_EQ(history[0].time, 1.0f); // record 0 keeps its content
    EXPECT_EQ(history[1].time, 1.0f);
    EXPECT_EQ(history[2].time, 2.0f);
    EXPECT_EQ(history[255].time, 255.0f); // the last record was overwritten

    // An init on a longer history cuts it to 256 and keeps the first records.
    history.resize(300);
    stage.init(device());
    EXPECT_EQ(stage.history().size(), 256u);
    EXPECT_EQ(stage.history()[2].time, 2.0f);
}

TEST_F(ProfilerStatisticsTest, TheTimeProfilerMeasuresASpanOfRealWorkWithOrderedTimestamps) {
    plat::testing::gfx::setLatency(0);
    plat::testing::gfx::clearJournal();
    QNL::RefPtr<QNL::GPUTimeProfiler> timer(new QNL::GPUTimeProfiler(device()));
    ASSERT_TRUE(timer->hasQueries());
    EXPECT_EQ(timer->getTime(), 0.0f);
    EXPECT_FALSE(timer->collect()); // nothing measured yet

    QNL::RefPtr<QNL::Texture> target = graphics().CreateRenderTarget(1024, 1024, DXGI_FORMAT_R8G8B8A8_UNORM);
    QNL::RefPtr<QNL::Texture> copy = graphics().CreateRenderTarget(1024, 1024, DXGI_FORMAT_R8G8B8A8_UNORM);
    ID3D11DeviceContext* context = device()->getContext();
    timer->begin();
    for (int i = 0; i < 8; ++i) {
        const FLOAT colour[4] = {i / 8.0f, 0.5f, 0.25f, 1.0f};
        context->ClearRenderTargetView(target->getRenderTargetView(), colour);
        context->CopyResource(copy->getResource(), target->getResource());
    }
    timer->end();
    ASSERT_TRUE(timer->collect());
    EXPECT_GT(timer->beginTimestamp(), 0u);
    EXPECT_GT(timer->endTimestamp(), timer->beginTimestamp());
    EXPECT_GT(timer->frequency(), 0u);
    EXPECT_GT(timer->getTime(), 0.0f);
    EXPECT_FLOAT_EQ(timer->getTime(), static_cast<float>((timer->endTimestamp() - timer->beginTimestamp()) * 1000.0 /
                                                         static_cast<double>(timer->frequency())));
    // A later span starts after the earlier one ended.
    const uint64_t firstEnd = timer->endTimestamp();
    timer->begin();
    context->ClearRenderTargetView(target->getRenderTargetView(), std::vector<FLOAT>(4, 0.0f).data());
    timer->end();
    ASSERT_TRUE(timer->collect());
    EXPECT_GE(timer->beginTimestamp(), firstEnd);
    EXPECT_TRUE(plat::testing::gfx::journal().empty());
}

TEST_F(ProfilerStatisticsTest, TheTimeProfilerWaitsForItsDataWithoutBlocking) {
    plat::testing::gfx::setLatency(1);
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    QNL::RefPtr<QNL::GPUTimeProfiler> timer(new QNL::GPUTimeProfiler(device()));
    timer->begin();
    timer->end();
    EXPECT_FALSE(timer->collect()); // the frame is not done yet
    EXPECT_EQ(timer->getTime(), 0.0f);
    view->present(0);
    EXPECT_TRUE(timer->collect());
    EXPECT_FALSE(timer->collect()); // read once
}

// As the frame does: passes bracketed, present, then the reset, which files the frame's GPU
// time as record 0; the next reset moves it on.
TEST_F(ProfilerTimingTest, WithTimingOnAStageAroundADrawGetsItsGpuTimeAtTheReset) {
    plat::testing::gfx::clearJournal();
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    QNL::ProfilerStatistics frame, pass, idle;
    for (QNL::ProfilerStatistics* stage : {&frame, &pass, &idle})
        stage->init(device());

    frame.begin(device());
    pass.begin(device());
    drawSomeWork();
    pass.end(device());
    frame.end(device());
    view->present(0);
    for (QNL::ProfilerStatistics* stage : {&frame, &pass, &idle})
        stage->resetFrame(device());
    const float first = pass.history()[0].time;
    EXPECT_GT(first, 0.0f);
    EXPECT_EQ(first, pass.timeProfiler()->getTime());
    EXPECT_GE(frame.history()[0].time, first); // the frame's span holds the pass's
    EXPECT_EQ(idle.history()[0].time, 0.0f);   // not bracketed: no time
    for (QNL::ProfilerStatistics* stage : {&frame, &pass, &idle}) {
        EXPECT_EQ(stage->getTime(), 0.0f); // this frame's record starts at zero again
        EXPECT_FALSE(stage->completed());
        EXPECT_EQ(stage->history()[1].time, 0.0f);
    }

    // A frame without the pass: its record is 0 and the measured one moves to record 1.
    frame.begin(device());
    frame.end(device());
    view->present(0);
    frame.resetFrame(device());
    pass.resetFrame(device());
    EXPECT_EQ(pass.history()[0].time, 0.0f);
    EXPECT_EQ(pass.history()[1].time, first);
    EXPECT_GT(frame.history()[0].time, 0.0f);

    // Switched off, the reset is the plain one again: record 0 keeps its content.
    QNL::ProfilerStatistics::setTimingEnabled(false);
    pass.begin(device());
    drawSomeWork();
    pass.end(device());
    view->present(0);
    pass.resetFrame(device());
    EXPECT_EQ(pass.history()[0].time, 0.0f);
    EXPECT_EQ(pass.history()[2].time, first);
    EXPECT_TRUE(plat::testing::gfx::journal().empty()) << plat::testing::gfx::journal().front();
}

// The spans' processor time of the calling thread, their wall time and the device's draws
// add up over the frame's spans; a sleep inside a span counts in the wall time only, and
// what happens outside the spans in none.
TEST_F(ProfilerTimingTest, AStageAddsUpItsSpansProcessorAndWallTimeAndDraws) {
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    QNL::ProfilerStatistics stage, idle;
    stage.init(device());
    idle.init(device());
    const auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
    };
    const auto spin = [&threadCpuMs](double ms) {
        const double until = threadCpuMs() + ms;
        while (threadCpuMs() < until) {
        }
    };
    drawSomeWork(); // the shaders for the device's draws below
    // Rasterised now, and the counted draws cover one pixel: a rasteriser working on the
    // calling thread (no worker threads) adds nothing to the spans' processor time.
    ID3D11DeviceContext* context = device()->getContext();
    context->Flush();
    const D3D11_VIEWPORT onePixel{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    context->RSSetViewports(1, &onePixel);
    for (int span = 0; span < 2; ++span) {
        stage.begin(device());
        spin(15.0);
        device()->draw(3);
        device()->draw(3);
        stage.end(device());
        spin(40.0); // between the spans
        device()->draw(3);
    }
    stage.begin(device());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    stage.end(device());
    view->present(0);
    stage.resetFrame(device());
    idle.resetFrame(device());
    const QNL::ProfilerFrameRecord& record = stage.history()[0];
    EXPECT_GE(record.submitTime, 30.0f);
    // Not the spin between the spans (that would make 110 or more), nor the sleep; the room
    // above the spans' 30 is the draws' and the stage's own work, which a loaded machine slows.
    EXPECT_LT(record.submitTime, 100.0f);
    EXPECT_GE(record.wallTime, 90.0f);   // both spins and the sleep
    EXPECT_EQ(record.draws, 4);
    EXPECT_EQ(idle.history()[0].submitTime, 0.0f);
    EXPECT_EQ(idle.history()[0].wallTime, 0.0f);
    EXPECT_EQ(idle.history()[0].draws, 0);
    EXPECT_EQ(stage.history()[1].submitTime, 0.0f); // the record before: none
}

// A span switched off while open is still closed; data not there yet at the reset gives
// the frame 0 rather than an earlier frame's time, and a later frame measures again.
TEST_F(ProfilerTimingTest, ASpanIsClosedWhenTimingGoesOffAndLateDataGivesNoStaleTime) {
    plat::testing::gfx::clearJournal();
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    QNL::ProfilerStatistics stage;
    stage.init(device());

    stage.begin(device());
    drawSomeWork();
    QNL::ProfilerStatistics::setTimingEnabled(false);
    EXPECT_TRUE(stage.end(device()));
    QNL::ProfilerStatistics::setTimingEnabled(true);
    view->present(0);
    stage.resetFrame(device());
    EXPECT_GT(stage.history()[0].time, 0.0f); // the span was closed and measured

    plat::testing::gfx::setLatency(2);
    stage.begin(device());
    drawSomeWork();
    stage.end(device());
    view->present(0);
    stage.resetFrame(device()); // one present: not done yet
    EXPECT_EQ(stage.history()[0].time, 0.0f);

    plat::testing::gfx::setLatency(1);
    stage.begin(device());
    drawSomeWork();
    stage.end(device());
    view->present(0);
    stage.resetFrame(device());
    EXPECT_GT(stage.history()[0].time, 0.0f);
    EXPECT_TRUE(plat::testing::gfx::journal().empty()) << plat::testing::gfx::journal().front();
}

TEST_F(ProfilerStatisticsTest, AnyOtherDeviceThanTheBoundOneStops) {
    using Call = std::function<void(QNL::ProfilerStatistics&, const boost::shared_ptr<QNL::RenderDevice>&)>;
    const Call calls[] = {
        [](QNL::ProfilerStatistics& s, const boost::shared_ptr<QNL::RenderDevice>& d) { s.begin(d); },
        [](QNL::ProfilerStatistics& s, const boost::shared_ptr<QNL::RenderDevice>& d) { s.end(d); },
        [](QNL::ProfilerStatistics& s, const boost::shared_ptr<QNL::RenderDevice>& d) { s.resetFrame(d); },
    };
    for (const Call& call : calls) {
        for (bool nullDevice : {false, true}) {
            EXPECT_EXIT(
                {
                    QNL::openLogFile();
                    QNL::ProfilerStatistics stage;
                    stage.init(QNL::Graphics::getInstance()->getDevice(0));
                    auto other = nullDevice ? boost::shared_ptr<QNL::RenderDevice>()
                                            : boost::make_shared<QNL::RenderDevice>(nullptr, "other");
                    call(stage, other);
                },
                ::testing::KilledBySignal(SIGABRT), "");
            EXPECT_TRUE(logHas("Incorrect device!"));
        }
    }
}

TEST_F(ProfilerStatisticsTest, DeletingAStageReleasesItsQueriesAndItsDeviceShare) {
    const int queriesBefore = plat::testing::gfx::liveObjects("ID3D11Query");
    const long deviceUsers = device().use_count();
    auto stage = std::make_unique<QNL::ProfilerStatistics>();
    stage->init(device());
    EXPECT_EQ(device().use_count(), deviceUsers + 2); // the stage's and its time profiler's
    stage.reset();
    graphics().FreeUnusedResources();
    EXPECT_EQ(device().use_count(), deviceUsers);
    EXPECT_EQ(plat::testing::gfx::liveObjects("ID3D11Query"), queriesBefore);
    EXPECT_EQ(QNL::ProfilerStatistics::liveCount(), 0);
}

} // namespace
