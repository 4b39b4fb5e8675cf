// A new game's first in-game frames in a real SDL window on an X server (Xvfb in CI), set up
// as the start-up sets it up: the presented frames show the lit world under the HUD as they
// do headless. One captured frame is kept beside the test report. Skipped without a display.
#include "tests/game/app/InGameFrameFixture.h"

#include <plat/testing/config.h>
#include <plat/testing/window.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class InGameFrameXvfb : public windowtest::InGameFrameTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        plat::testing::setConfig("BRK_WINDOW", "sdl");
        InGameFrameTest::SetUp();
        ASSERT_STREQ(plat::win::windowBackend(), "sdl");
    }
    void TearDown() override {
        if (!IsSkipped())
            InGameFrameTest::TearDown();
    }

    // The newest captured frame beside the test report, where it outlives the working folder.
    static void keepLastCaptureBesideTheReport(const std::string& name) {
        const std::string report = ::testing::GTEST_FLAG(output);
        if (report.rfind("xml:", 0) != 0)
            return;
        std::filesystem::path last;
        for (const auto& entry : std::filesystem::directory_iterator("captures"))
            if (last.empty() || entry.path().filename() > last.filename())
                last = entry.path();
        ASSERT_FALSE(last.empty());
        const std::filesystem::path xml(report.substr(4));
        std::error_code ignored;
        std::filesystem::copy_file(last, xml.parent_path() / (xml.stem().string() + "-" + name),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
};

TEST_F(InGameFrameXvfb, aNewGamesFirstFramesInTheWindowShowTheLitWorldUnderTheHud) {
    startNewGame(64);
    checkTheLitWorldUnderTheHud();
    keepLastCaptureBesideTheReport("in-game-frame.png");
}

} // namespace
