#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <plat/win.h>

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> readLogLines() {
    std::ifstream in("log.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string content = text.str();
    size_t start = 0;
    for (size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(content.substr(start, end - start));
    if (start != content.size())
        lines.push_back(content.substr(start) + "<no line feed>");
    return lines;
}

// Splits a log line into time, message and location, checking the fixed shape.
struct ParsedLine {
    std::string time, message, file;
    int line = 0;
};

ParsedLine parse(const std::string& text) {
    static const std::regex shape(R"(^(\d{4}-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\d{2} \d{2}:\d{2}:\d{2})\t([\s\S]*)\t\[([^\]|]+) \| (\d+)\] $)");
    std::smatch m;
    EXPECT_TRUE(std::regex_match(text, m, shape)) << text;
    if (m.empty())
        return {};
    return {m[1], m[3], m[4], std::stoi(m[5])};
}

struct BothKinds : std::runtime_error, boost::exception {
    BothKinds() : std::runtime_error("both") {}
};
struct PlainBoost : boost::exception {};
using Detail = boost::error_info<struct DetailTag, int>;
struct DerivedRuntime : std::runtime_error {
    DerivedRuntime() : std::runtime_error("derived") {}
};

template <class E>
std::string describe(const std::string& context, E thrown) {
    try {
        throw thrown;
    } catch (...) {
        return QNL::describeCurrentException(context);
    }
}

// The bare file name is found by the compiler, after either separator.
static_assert(QNL::sourceFileNameOffset("game/map\\GameMap.cpp") == 9, "");
static_assert(QNL::sourceFileNameOffset("Log.cpp") == 0, "");
constexpr const char* thisFileName = QNL_SOURCE_FILE;
static_assert(thisFileName[0] == 'L', "");

} // namespace

TEST(LogLine, hasTimeTabMessageTabFileAndLineThenLineFeed) {
    ASSERT_TRUE(QNL::openLogFile());
    int here = __LINE__ + 1;
    QLOG(0) << "count " << 42 << ' ' << true << ' ' << 1.0f / 3 << ' ' << reinterpret_cast<void*>(0xABCDEF);
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 1u);
    ParsedLine p = parse(lines[0]);
    EXPECT_EQ(p.message, "count 42 1 0.333333 0000000000ABCDEF");
    EXPECT_EQ(p.file, "LogTest.cpp");
    EXPECT_EQ(p.line, here);
}

namespace {
// A value whose own output fails the stream it is written to.
struct FailingValue {};
std::ostream& operator<<(std::ostream& out, const FailingValue&) {
    out.setstate(std::ios::failbit);
    return out;
}
} // namespace

// Values that would fail the message's stream (a null C string, a value whose output fails)
// still leave a whole line: the next statement's line starts on a line of its own.
TEST(LogLine, aValueThatFailsTheStreamLeavesTheLineWhole) {
    struct Case {
        const char* name;
        void (*statement)();
        std::string message;
    };
    static char* const nullText = nullptr;
    const Case cases[] = {
        {"null const C string", [] { QLOG(3) << "name [" << static_cast<const char*>(nullptr) << "] 7"; },
         "name [] 7"},
        {"null C string", [] { QLOG(3) << "name [" << nullText << "] 7"; }, "name [] 7"},
        {"failing value", [] { QLOG(3) << "name [" << FailingValue() << "] 7"; }, "name ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QNL::openLogFile());
        c.statement();
        QLOG(3) << "next";
        auto lines = readLogLines();
        ASSERT_EQ(lines.size(), 2u);
        ParsedLine p = parse(lines[0]);
        EXPECT_EQ(p.message, c.message);
        EXPECT_EQ(p.file, "LogTest.cpp");
        EXPECT_EQ(parse(lines[1]).message, "next");
    }
}

TEST(LogLine, aStatementMadeInAFixedBufferHasTheSameShapeAndIsCutAt16KiB) {
    ASSERT_TRUE(QNL::openLogFile());
    const std::string report = "OBJECTS COUNTERS:\n\tworker:3";
    QNL::writeLogStatement("CrashReporter.cpp", 77, report.data(), report.size());
    const std::string tooLong(20000, 'x');
    QNL::writeLogStatement("CrashReporter.cpp", 78, tooLong.data(), tooLong.size());
    std::ifstream in("log.log", std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t firstEnd = content.find("] \n") + 2;
    ASSERT_EQ(content.back(), '\n');
    const ParsedLine first = parse(content.substr(0, firstEnd));
    EXPECT_EQ(first.message, report);
    EXPECT_EQ(first.file, "CrashReporter.cpp");
    EXPECT_EQ(first.line, 77);
    // The long one after its time stamp (too long for the pattern's recursion).
    const std::string second = content.substr(firstEnd + 1);
    EXPECT_EQ(second.substr(second.find('\t')), "\t" + std::string(16384, 'x') + "\t[CrashReporter.cpp | 78] \n");
}

// A report beside a stopped thread stamps its lines without the C library's time-zone lock:
// the same text as the library's conversion, for dates across leap days, centuries and eras.
TEST(LogTimeStamp, madeWithoutTheLibraryMatchesItsConversion) {
    const std::time_t times[] = {0, -1, 951782400 /* 2000-02-29 */, 951868799, 4107542400 /* 2100-03-01 */,
                                 1798761599 /* 2026-12-31 23:59:59 */, -2208988800 /* 1900-01-01 */,
                                 253402300799 /* 9999-12-31 23:59:59 */, 1594717503};
    const long offsets[] = {0, 3600, -5 * 3600, 5 * 3600 + 1800, -12 * 3600};
    for (const std::time_t utc : times)
        for (const long offset : offsets) {
            const std::time_t shifted = utc + offset;
            std::tm parts{};
            ASSERT_NE(gmtime_r(&shifted, &parts), nullptr);
            char expected[64];
            static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            std::snprintf(expected, sizeof expected, "%04d-%s-%02d %02d:%02d:%02d", parts.tm_year + 1900,
                          months[parts.tm_mon], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
            char text[32];
            const size_t length = QNL::logTimeStampAt(utc, offset, text);
            EXPECT_EQ(std::string(text, length), expected) << utc << " at " << offset;
        }
    // Under a bounded log wait the stamp uses the offset an ordinary stamp found.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string ordinary = QNL::logTimeStamp();
        char text[32];
        size_t length = 0;
        {
            QNL::LogLockWait wait(100);
            length = QNL::logTimeStamp(text);
        }
        if (ordinary == QNL::logTimeStamp()) {
            EXPECT_EQ(std::string(text, length), ordinary);
            return;
        }
    }
    ADD_FAILURE() << "the clock turned a second at every attempt";
}

TEST(LogLine, everyLevelIsWrittenAndOpeningTruncates) {
    ASSERT_TRUE(QNL::openLogFile());
    QLOG(3) << "first run";
    ASSERT_TRUE(QNL::openLogFile());
    for (int level = 0; level <= 3; ++level)
        QLOG(level) << "level " << level;
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 4u);
    for (int level = 0; level <= 3; ++level)
        EXPECT_EQ(parse(lines[level]).message, "level " + std::to_string(level));
}

TEST(LogLine, isDroppedWhileTheFileCannotBeOpened) {
    std::filesystem::remove("log.log");
    std::filesystem::create_directory("log.log"); // a folder where the file should be
    EXPECT_FALSE(QNL::openLogFile());
    QLOG(3) << "lost";
    std::filesystem::remove("log.log");
    ASSERT_TRUE(QNL::openLogFile());
    QLOG(3) << "kept";
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(parse(lines[0]).message, "kept");
}

TEST(LogLine, linesOfManyThreadsNeverInterleave) {
    ASSERT_TRUE(QNL::openLogFile());
    constexpr int threads = 8, perThread = 500;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                QLOG(2) << "thread " << t << " line " << i << ' ' << std::string(64, char('a' + t));
        });
    for (auto& thread : pool)
        thread.join();
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), size_t(threads * perThread));
    std::vector<int> next(threads, 0);
    std::regex body(R"(thread (\d) line (\d+) ([a-h])+)");
    for (const auto& line : lines) {
        std::smatch m;
        std::string message = parse(line).message;
        ASSERT_TRUE(std::regex_match(message, m, body)) << message;
        int t = std::stoi(m[1]);
        EXPECT_EQ(std::stoi(m[2]), next[t]++); // each thread's lines stay in its order
    }
}

TEST(ExceptionText, namesTheMostDerivedListedStandardClass) {
    struct Case {
        std::string text;
        std::string expected;
    };
    auto text = [](const std::exception& e) { return QNL::makeExceptionText("Ctx", e); };
    std::vector<Case> cases = {
        {text(std::out_of_range("invalid vector<T> subscript")),
         "Exception at [Ctx=>out_of_range] reason:[invalid vector<T> subscript]"},
        {text(std::ios_base::failure("io")), "Exception at [Ctx=>ios_base::failure] reason:[io"},
        {text(std::system_error(std::make_error_code(std::errc::io_error), "sys")), "Ctx=>system_error]"},
        {text(std::filesystem::filesystem_error("fs", std::make_error_code(std::errc::io_error))),
         "Ctx=>system_error]"},
        {text(DerivedRuntime()), "Exception at [Ctx=>runtime_error] reason:[derived]"},
        {text(std::range_error("r")), "Ctx=>range_error]"},
        {text(std::invalid_argument("i")), "Ctx=>invalid_argument]"},
        {text(std::length_error("l")), "Ctx=>length_error]"},
        {text(std::logic_error("l")), "Ctx=>logic_error]"},
        {text(std::bad_array_new_length()), "Ctx=>bad_array_new_length]"},
        {text(std::bad_alloc()), "Ctx=>bad_alloc]"},
        {text(std::bad_cast()), "Ctx=>bad_cast]"},
        {text(std::bad_function_call()), "Ctx=>bad_function_call]"},
        {text(std::exception()), "Ctx=>exception]"},
    };
    for (const auto& c : cases)
        EXPECT_NE(c.text.find(c.expected), std::string::npos) << c.text << " lacks " << c.expected;
}

TEST(ExceptionText, formsWithAndWithoutContext) {
    EXPECT_EQ(describe("", std::bad_alloc()), "Exception at [bad_alloc] reason:[std::bad_alloc]");
    EXPECT_EQ(describe("GameMap.createBuilding", 7), "Unknown exception at [GameMap.createBuilding]");
    EXPECT_EQ(describe("", "literal"), "Unknown exception");
    EXPECT_EQ(describe("Step", BothKinds()), "Exception at [Step=>runtime_error] reason:[both]");
    EXPECT_EQ(describe("Step", plat::win::ComError(E_FAIL, L"Unspecified error")),
              "Exception at [Step=>_com_error] reason:[Unspecified error]");
    EXPECT_EQ(describe("", plat::win::ComError(E_FAIL, L"Unspecified error")),
              "Exception [_com_error] reason:[Unspecified error]");

    PlainBoost withDetail;
    withDetail << Detail(17);
    std::string boostText = describe("Step", withDetail);
    EXPECT_EQ(boostText.rfind("Exception at [Step=>boost::exception] reason:[", 0), 0u) << boostText;
    EXPECT_NE(boostText.find("17"), std::string::npos);
    EXPECT_EQ(boostText.back(), ']');
    EXPECT_EQ(describe("", PlainBoost()).rfind("Exception [boost::exception] reason:[", 0), 0u);
}

TEST(GuardedStep, reportsTheFailureThenStopAndStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QNL::guardedStep(QNL_HERE, "GameMap.update(Earthquake)",
                             [] { throw std::out_of_range("invalid vector<T> subscript"); });
            QLOG(3) << "after the step";
        },
        testing::KilledBySignal(SIGABRT), "");
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 2u);
    ParsedLine failure = parse(lines[0]), stop = parse(lines[1]);
    EXPECT_EQ(failure.message,
              "Exception at [GameMap.update(Earthquake)=>out_of_range] reason:[invalid vector<T> subscript]");
    EXPECT_EQ(stop.message, "STOP");
    EXPECT_EQ(failure.file, "LogTest.cpp");
    EXPECT_EQ(stop.line, failure.line);
}

TEST(GuardedStep, boostTextSpanningLinesStaysInsideOneRecord) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            PlainBoost e;
            e << Detail(5);
            QNL::guardedStep(QNL_HERE, "Multi", [&] { throw e; });
        },
        testing::KilledBySignal(SIGABRT), "");
    std::ifstream in("log.log", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t stop = content.rfind("\tSTOP\t[");
    ASSERT_NE(stop, std::string::npos);
    std::string record = content.substr(0, content.rfind('\n', stop) + 1);
    EXPECT_NE(record.find("=>boost::exception] reason:["), std::string::npos);
    EXPECT_EQ(record.substr(record.size() - 3), "] \n");
}

TEST(GuardedStep, nonStoppingFormLogsAndGoesOn) {
    ASSERT_TRUE(QNL::openLogFile());
    bool after = false;
    QNL::guardedStepNoStop(QNL_HERE, [] { throw std::runtime_error("bad escape"); });
    after = true;
    EXPECT_TRUE(after);
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(parse(lines[0]).message, "Exception at [runtime_error] reason:[bad escape]");
}

TEST(LogAndStop, writesOneLineWithoutStop) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QLOG_STOP << "No space for a new task";
        },
        testing::KilledBySignal(SIGABRT), "");
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(parse(lines[0]).message, "No space for a new task");
}
