// Marker spans: nothing without BRK_TRACE_FILE; with it, Chrome trace-event JSON, also
// written by itself when the process exits.
#include <plat/testing/clock.h>
#include <plat/testing/config.h>
#include <plat/trace.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

class Trace : public ::testing::Test {
protected:
    void TearDown() override {
        plat::testing::resetConfig();
        plat::misc::resetTrace();
    }
};

} // namespace

TEST_F(Trace, SpansDoNothingWithoutATraceFile) {
    plat::testing::setConfig("BRK_TRACE_FILE", "");
    plat::misc::resetTrace();
    plat::misc::MarkerSeries series;
    { plat::misc::Span span(series, "LoadSkeleton"); }
    series.writeFlag("flag");
    EXPECT_FALSE(plat::misc::writeTrace());
}

TEST_F(Trace, SpansBecomeCompleteEventsWithTheirDurations) {
    plat::testing::ManualClock clock(10);
    plat::testing::setConfig("BRK_TRACE_FILE", "trace.json");
    plat::misc::resetTrace();
    plat::misc::MarkerSeries series;
    plat::misc::MarkerSeries named("anim \"main\"");
    {
        plat::misc::Span outer(series, "updateSkeletons");
        clock.advance(2);
        {
            plat::misc::Span inner(named, "AM:updateSkeletons");
            clock.advanceNanoseconds(1500);
        }
        named.writeFlag("mark");
    }
    std::thread other([&] { plat::misc::Span span(series, "drawSkeletons"); });
    other.join();
    ASSERT_TRUE(plat::misc::writeTrace());
    const std::string json = readFile("trace.json");
    EXPECT_EQ(json.rfind("{\"traceEvents\":[", 0), 0u) << json;
    EXPECT_NE(json.find("\"displayTimeUnit\":\"ms\"}"), std::string::npos);
    EXPECT_EQ(count(json, "\"ph\":\"X\""), 3u);
    EXPECT_EQ(count(json, "\"ph\":\"i\""), 1u);
    // Inner ends first; times are microseconds of the layer clock.
    EXPECT_NE(json.find("{\"name\":\"AM:updateSkeletons\",\"cat\":\"anim \\\"main\\\"\",\"ph\":\"X\","
                        "\"ts\":12000.000,\"dur\":1.500,"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"name\":\"updateSkeletons\",\"cat\":\"\",\"ph\":\"X\",\"ts\":10000.000,\"dur\":2001.500,"),
              std::string::npos)
        << json;
    EXPECT_LT(json.find("AM:updateSkeletons"), json.find("\"updateSkeletons\""));
    EXPECT_NE(json.find("drawSkeletons"), std::string::npos);
}

TEST_F(Trace, TheTraceIsWrittenAtExit) {
    EXPECT_EXIT(
        {
            plat::testing::setConfig("BRK_TRACE_FILE", "exit-trace.json");
            plat::misc::resetTrace();
            plat::misc::MarkerSeries series;
            { plat::misc::Span span(series, "LoadAnimation"); }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string json = readFile("exit-trace.json");
    EXPECT_NE(json.find("\"name\":\"LoadAnimation\""), std::string::npos) << json;
}
