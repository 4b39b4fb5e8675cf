// The exception handler (dumps, callbacks, endings) and the report sender.
#include <plat/crash.h>
#include <plat/text.h>
#include <plat/win.h>

#include <plat/testing/http.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool alwaysDump(void*, plat::crash::ExceptionInfo*, plat::crash::AssertionInfo*) { return true; }

// Records what the callback saw into "<folder>.callback.txt" and answers with the context.
// Without the C library's streams: a fault may come with their lock held.
bool recordDump(const wchar_t* folder, const wchar_t* id, void* context, plat::crash::ExceptionInfo* info,
                plat::crash::AssertionInfo* assertion, bool succeeded) {
    const std::string dir = plat::base::wideToUtf8(folder);
    const std::string dump = dir + "/" + plat::base::wideToUtf8(id) + ".dmp";
    std::ostringstream out;
    char marker[16];
    std::snprintf(marker, sizeof marker, "%08X", info->marker);
    out << "id " << plat::base::wideToUtf8(id) << "\nsignal " << info->signo << "\nmarker " << marker
        << "\nsucceeded " << succeeded << "\nexists " << fs::exists(dump) << "\nassertion "
        << (assertion != nullptr) << "\nthread " << (info->threadId != 0) << "\n";
    const std::string text = out.str();
    plat::crash::ReportFile((dir + ".callback.txt").c_str()).write(text.data(), text.size());
    return context != nullptr;
}

int handledContext = 1;

void crashBySegv() {
    int* volatile address = reinterpret_cast<int*>(uintptr_t(8));
    *address = 1;
}

// Faults inside a flush of all streams, which holds the lock every stream's opening takes.
void crashWhileFlushingAllStreams() {
    cookie_io_functions_t io{};
    io.write = [](void*, const char*, size_t) -> ssize_t {
        crashBySegv();
        return 0;
    };
    FILE* stream = fopencookie(nullptr, "w", io);
    std::fputc('x', stream);
    std::fflush(nullptr);
}

void startHandler(const std::string& folder, bool handled) {
    unsetenv("BRK_CRASH");
    fs::create_directories(folder);
    static plat::crash::ExceptionHandler* handler = nullptr;
    handler = new plat::crash::ExceptionHandler(plat::base::utf8ToWide(fs::absolute(folder).string()), alwaysDump,
                                                recordDump, handled ? &handledContext : nullptr,
                                                plat::crash::ExceptionHandler::HANDLER_ALL);
    if (!handler->installed())
        std::_Exit(99);
}

void workerThread() {
    plat::crash::prepareThread();
    plat::win::setThreadName(pthread_self(), "Crash test worker with a long name");
    crashBySegv();
}

struct Fault {
    const char* name;
    int signo;
    const char* marker;
    void (*trigger)();
};

class CrashDump : public ::testing::TestWithParam<Fault> {};

TEST_P(CrashDump, faultWritesADumpRunsTheCallbackAndEndsWith128PlusSignal) {
    const Fault fault = GetParam();
    const std::string folder = std::string("dumps-") + fault.name;
    EXPECT_EXIT(
        {
            startHandler(folder, true);
            fault.trigger();
        },
        ::testing::ExitedWithCode(128 + fault.signo), "");

    const std::string callback = readText(folder + ".callback.txt");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(callback, match, std::regex("id ([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\n")))
        << callback;
    const std::string id = match[1];
    EXPECT_NE(callback.find("signal " + std::to_string(fault.signo) + "\n"), std::string::npos) << callback;
    EXPECT_NE(callback.find(std::string("marker ") + fault.marker + "\n"), std::string::npos) << callback;
    EXPECT_NE(callback.find("succeeded 1\nexists 1\nassertion 0\nthread 1\n"), std::string::npos) << callback;

    const std::string dump = readText(folder + "/" + id + ".dmp");
    EXPECT_EQ(dump.rfind("BRACKENMOOR-CRASH 1\nid " + id + "\n", 0), 0u) << dump.substr(0, 200);
    EXPECT_NE(dump.find("\nsignal " + std::to_string(fault.signo) + " "), std::string::npos);
    EXPECT_NE(dump.find(std::string("\nmarker 0x") + fault.marker + "\n"), std::string::npos);
    // The frames name this program with offsets, and reach the trigger's caller.
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::regex frame("\nframe [0-9]+ 0x[0-9a-f]{16} " + std::regex_replace(self, std::regex("[.+]"), "\\$&") +
                     "\\+0x[0-9a-f]+");
    const auto frames = std::distance(std::sregex_iterator(dump.begin(), dump.end(), frame), std::sregex_iterator());
    EXPECT_GE(frames, 2) << dump.substr(0, 3000);
    EXPECT_NE(dump.find("\nthreads\n"), std::string::npos);
    EXPECT_NE(dump.find("\nmaps\n"), std::string::npos);
    EXPECT_NE(dump.find(self), dump.rfind(self)); // in the frames and in the maps
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashDump,
    ::testing::Values(Fault{"segv", SIGSEGV, "00000000", crashBySegv},
                      Fault{"segvWithTheStreamsLocked", SIGSEGV, "00000000", crashWhileFlushingAllStreams},
                      Fault{"stop", SIGABRT, "DEADDEAD",
                            [] { RaiseException(0xDEADDEAD, EXCEPTION_NONCONTINUABLE, 0, nullptr); }},
                      Fault{"terminate", SIGABRT, "00000000",
                            [] {
                                std::thread worker([] { throw std::runtime_error("unhandled"); });
                                worker.join();
                            }}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

TEST(CrashDump, faultingThreadIsNamedInTheDump) {
    fs::remove_all("dumps-named");
    EXPECT_EXIT(
        {
            startHandler("dumps-named", true);
            std::thread worker(workerThread);
            worker.join();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "");
    int dumps = 0;
    for (const auto& entry : fs::directory_iterator("dumps-named")) {
        ++dumps;
        EXPECT_TRUE(std::regex_search(readText(entry.path()),
                                      std::regex("\nthread [0-9]+ Crash test worker with a long name\n")));
    }
    EXPECT_EQ(dumps, 1);
}

// The sanitizers' allocation hooks; absent from a build without them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

std::atomic<long> allocationWatchedThread{0};

void endOnWatchedAllocation(const volatile void*, size_t) {
    if (allocationWatchedThread.load() == syscall(SYS_gettid))
        syscall(SYS_exit_group, 3);
}

// The faulting thread may have stopped inside the allocator, holding its lock: from the
// fault to the end of the process it allocates nothing (the report's threads may).
TEST(CrashDump, theFaultingThreadAllocatesNothingOnItsWayOut) {
    if (!__sanitizer_install_malloc_and_free_hooks)
        GTEST_SKIP() << "needs the sanitizers' allocation hooks";
    EXPECT_EXIT(
        {
            startHandler("dumps-no-allocation", true);
            // Both hooks, or none is taken.
            __sanitizer_install_malloc_and_free_hooks(endOnWatchedAllocation, [](const volatile void*) {});
            allocationWatchedThread = syscall(SYS_gettid);
            crashBySegv();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "");
}

TEST(CrashDump, aFaultSignalSentToTheProcessIsLeftToThreadsOutsideTheReport) {
    EXPECT_EXIT(
        {
            startHandler("dumps-sent", true);
            sigset_t segv;
            sigemptyset(&segv);
            sigaddset(&segv, SIGSEGV);
            pthread_sigmask(SIG_BLOCK, &segv, nullptr);
            kill(getpid(), SIGSEGV);
            // Only the report's own threads could take it; they must leave it to this one (the
            // pause gives them the time to take it, were they to).
            usleep(100000);
            timespec limit{};
            limit.tv_sec = 10;
            std::_Exit(sigtimedwait(&segv, nullptr, &limit) == SIGSEGV ? 42 : 1);
        },
        ::testing::ExitedWithCode(42), "");
}

TEST(CrashDump, callbackAnsweringFalseLeavesTheSignalToItsDefaultAction) {
    EXPECT_EXIT(
        {
            startHandler("dumps-unhandled", false);
            RaiseException(0xDEADDEAD, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(readText("dumps-unhandled.callback.txt").find("marker DEADDEAD\nsucceeded 1\n"), std::string::npos);
}

TEST(CrashDump, missingFolderGivesTheCallbackSucceededFalse) {
    EXPECT_EXIT(
        {
            startHandler("dumps-gone", true);
            fs::remove_all("dumps-gone");
            crashBySegv();
        },
        ::testing::ExitedWithCode(128 + SIGSEGV), "");
    EXPECT_NE(readText("dumps-gone.callback.txt").find("succeeded 0\nexists 0\n"), std::string::npos);
}

TEST(CrashDump, offSettingInstallsNothing) {
    setenv("BRK_CRASH", "off", 1);
    plat::crash::ExceptionHandler handler(L"dumps-off", alwaysDump, recordDump, nullptr,
                                          plat::crash::ExceptionHandler::HANDLER_ALL);
    EXPECT_FALSE(handler.installed());
    EXPECT_EXIT(RaiseException(0xDEADDEAD, 0, 0, nullptr), ::testing::KilledBySignal(SIGABRT), "");
}

TEST(CrashDump, handlerCanBeRemovedAgain) {
    struct sigaction before{};
    sigaction(SIGSEGV, nullptr, &before);
    unsetenv("BRK_CRASH");
    {
        plat::crash::ExceptionHandler handler(L"", nullptr, recordDump, nullptr,
                                              plat::crash::ExceptionHandler::HANDLER_ALL);
        EXPECT_TRUE(handler.installed());
    }
    setenv("BRK_CRASH", "off", 1);
    struct sigaction after{};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
}

TEST(ReportText, writesValuesAsADefaultTextStreamDoes) {
    auto streamed = [](auto value) {
        std::ostringstream out;
        out << value;
        return out.str();
    };
    auto fixed = [](auto value) {
        char storage[64];
        plat::crash::ReportText text(storage, sizeof storage);
        text << value;
        return std::string(text.c_str(), text.size());
    };
    const double doubles[] = {0.0, 0.5, -3.0, 1e6, 1234567.0, 1e-5, 123456.5, 2.0 / 3.0};
    for (double value : doubles)
        EXPECT_EQ(fixed(value), streamed(value)) << value;
    const float floats[] = {7.1f, 13.9f, 1.5f, -0.25f, 65535.9f};
    for (float value : floats)
        EXPECT_EQ(fixed(value), streamed(value)) << value;
    EXPECT_EQ(fixed(int32_t(-402)), "-402");
    EXPECT_EQ(fixed(std::numeric_limits<int64_t>::min()), streamed(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ(fixed(std::numeric_limits<uint64_t>::max()), streamed(std::numeric_limits<uint64_t>::max()));
    EXPECT_EQ(fixed(uint16_t(65535)), "65535");
    EXPECT_EQ(fixed(true) + fixed(false), "10");
    EXPECT_EQ(fixed(L"a\u00fc\u20ac\U0001F600"), "a\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80");
}

TEST(ReportText, cutsOffWhatDoesNotFit) {
    char storage[8];
    plat::crash::ReportText text(storage, sizeof storage);
    text << "0123" << 456u;
    EXPECT_TRUE(text.complete());
    text << "789";
    EXPECT_EQ(std::string(text.c_str()), "0123456");
    EXPECT_FALSE(text.complete());
    text.clear();
    EXPECT_EQ(text.size(), 0u);
    EXPECT_TRUE(text.complete());
}

using plat::testing::HttpSink;

class ReportSender : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("BRK_CRASH_URL"); }

    plat::crash::ReportResult send(const std::string& path) {
        plat::crash::ReportSender sender(L"");
        return sender.sendCrashReport(L"http://unused.invalid/crash_report.php",
                                      {{L"version", L"1.1.4217.g0a1b2c3d"}, {L"type", L"dump"}},
                                      {{L"dump", plat::base::utf8ToWide(path)}});
    }
};

TEST_F(ReportSender, postsTheFieldsAndTheFilePartAsAMultipartForm) {
    std::ofstream("report.dmp", std::ios::binary) << "BRACKENMOOR-CRASH 1\nbody\x01\x02";
    HttpSink sink(200);
    setenv("BRK_CRASH_URL", sink.url().c_str(), 1);
    EXPECT_EQ(send("report.dmp"), plat::crash::RESULT_SUCCEEDED);
    const std::vector<std::string> requests = sink.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.rfind("POST /crash_report.php HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("multipart/form-data; boundary="), std::string::npos);
    EXPECT_NE(request.find("Content-Disposition: form-data; name=\"version\"\r\n\r\n1.1.4217.g0a1b2c3d\r\n"),
              std::string::npos)
        << request;
    EXPECT_NE(request.find("Content-Disposition: form-data; name=\"type\"\r\n\r\ndump\r\n"), std::string::npos);
    EXPECT_NE(request.find("Content-Disposition: form-data; name=\"dump\"; filename=\"report.dmp\""),
              std::string::npos);
    EXPECT_NE(request.find(std::string("\r\n\r\nBRACKENMOOR-CRASH 1\nbody\x01\x02\r\n")), std::string::npos);
    EXPECT_TRUE(fs::exists("report.dmp")); // deleting it is the caller's business
}

TEST_F(ReportSender, statusGivesTheResult) {
    std::ofstream("report.dmp") << "x";
    const struct {
        int status;
        plat::crash::ReportResult result;
    } cases[] = {{200, plat::crash::RESULT_SUCCEEDED}, {204, plat::crash::RESULT_SUCCEEDED},
                 {404, plat::crash::RESULT_REJECTED},  {429, plat::crash::RESULT_REJECTED},
                 {500, plat::crash::RESULT_FAILED},    {302, plat::crash::RESULT_FAILED}};
    for (const auto& c : cases) {
        HttpSink sink(c.status);
        setenv("BRK_CRASH_URL", sink.url().c_str(), 1);
        EXPECT_EQ(send("report.dmp"), c.result) << c.status;
    }
}

TEST_F(ReportSender, failsWithoutATargetOrAServer) {
    std::ofstream("report.dmp") << "x";
    unsetenv("BRK_CRASH_URL");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(send("report.dmp"), plat::crash::RESULT_FAILED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    // A port that nobody listens on.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    setenv("BRK_CRASH_URL", ("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x").c_str(), 1);
    EXPECT_EQ(send("report.dmp"), plat::crash::RESULT_FAILED);
}

} // namespace
