#include "RenderTestSupport.h"

#include <boost/make_shared.hpp>

#include <engine/render/ProfilerStatistics.h>

#include <csignal>
#include <functional>

namespace {

using rendertest::logHas;

class ProfilerStatisticsTest : public rendertest::RenderTest {};

TEST_F(ProfilerStatisticsTest, InitBindsTheDeviceCreatesFourQueriesAndSizesTheHistory) {
    QNL::ProfilerStatistics stage;
    EXPECT_FALSE(stage.device());
    EXPECT_FALSE(stage.hasQueries());
    EXPECT_TRUE(stage.history().empty());
    EXPECT_EQ(stage.timeMs(), 0.0f);

    const int queriesBefore = plat::testing::gfx::liveObjects("ID3D11Query");
    stage.init(device());
    EXPECT_EQ(stage.device(), device());
    EXPECT_TRUE(stage.hasQueries());
    EXPECT_EQ(plat::testing::gfx::liveObjects("ID3D11Query"), queriesBefore + 4);
    EXPECT_EQ(stage.history().size(), 256u);
}

TEST_F(ProfilerStatisticsTest, ABeginEndPairCompletesAndResetFrameClearsItKeepingTheHistorySize) {
    QNL::ProfilerStatistics stage;
    stage.init(device());
    stage.begin(device());
    EXPECT_FALSE(stage.completed());
    stage.end(device());
    EXPECT_TRUE(stage.completed());
    stage.resetFrame(device());
    EXPECT_FALSE(stage.completed());
    EXPECT_EQ(stage.timeMs(), 0.0f);
    EXPECT_EQ(stage.stats().vsInvocations, 0u);
    EXPECT_EQ(stage.history().size(), 256u);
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
    EXPECT_EQ(device().use_count(), deviceUsers + 1);
    stage.reset();
    graphics().FreeUnusedResources();
    EXPECT_EQ(device().use_count(), deviceUsers);
    EXPECT_EQ(plat::testing::gfx::liveObjects("ID3D11Query"), queriesBefore);
    EXPECT_EQ(QNL::ProfilerStatistics::liveCount(), 0);
}

} // namespace
