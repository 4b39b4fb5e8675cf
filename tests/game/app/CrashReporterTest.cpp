// The crash reporter: report files in "brakpad" after a stop or a fault, the mod tag and
// warning, the uploads and the binary task log.
#include "game/app/Brackenmoor.h"
#include "game/app/CrashReporter.h"
#include "game/actions/ActionController.h"
#include "game/actions/ActionDefault.h"
#include "game/buildings/ResourcePack.h"
#include "game/input/CameraScript.h"
#include "game/render/UndergrowthPatch.h"
#include "game/render/WorldRenderer.h"
#include "game/citizens/Human.h"
#include "game/config/AnimalConfig.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowOptions.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"
#include "game/script/GameLuaMachine.h"
#include "game/store/ModInfo.h"

#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <Navigation/NavigationErrorInfo.h>
#include <Navigation/PathObject.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <engine/lua/LuaMachine.h>

#include <plat/text.h>

#include <gmock/gmock.h>
#include <plat/testing/http.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <link.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace QNL;
using testsupport::logMessages;

namespace {

const std::string version = "1.1.4217.g0a1b2c3d";

using testsupport::readFile;

// The names of the files in "brakpad".
std::vector<std::string> reportFiles() {
    std::vector<std::string> names;
    if (fs::is_directory("brakpad"))
        for (const auto& entry : fs::directory_iterator("brakpad"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The dump id of the single report in "brakpad" with the given mod tag, or empty.
std::string reportId(const std::string& tag) {
    const std::regex name(std::regex_replace(version, std::regex("\\."), "\\.") +
                          "-([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})" + tag + "\\.dmp");
    for (const std::string& file : reportFiles()) {
        std::smatch match;
        if (std::regex_match(file, match, name))
            return match[1];
    }
    return std::string();
}

void prepareCrashingChild() {
    unsetenv("BRK_CRASH");
    QNL::openLogFile();
    initCrashHandler();
}

using plat::testing::HttpSink;

std::string uploadType(const std::string& request) {
    std::smatch match;
    if (std::regex_search(request, match, std::regex("name=\"type\"\r\n\r\n([a-z-]+)\r\n")))
        return match[1];
    return std::string();
}

TEST(CrashReport, aFailedGuardedStepLeavesTheReportFilesAndTheLogCopies) {
    std::ofstream("saveLog.log") << "save writer lines\n";
    EXPECT_EXIT(
        {
            prepareCrashingChild();
            guardedStep(QNL_HERE, "Test step", [] { throw std::runtime_error("broken on purpose"); });
        },
        testing::ExitedWithCode(128 + SIGABRT), "");

    const std::string id = reportId("-vanilla");
    ASSERT_FALSE(id.empty()) << ::testing::PrintToString(reportFiles());
    const std::string prefix = version + "-" + id + "-vanilla";
    // No upload address: every file stays; there is no GUI log to copy.
    EXPECT_EQ(reportFiles(), (std::vector<std::string>{prefix + ".SAVE.log", prefix + ".dmp", prefix + ".log",
                                                       prefix + ".tasksLog.log"}));
    const std::string dump = readFile("brakpad/" + prefix + ".dmp");
    EXPECT_EQ(dump.rfind("BRACKENMOOR-CRASH 1\n", 0), 0u);
    EXPECT_NE(dump.find("marker 0xDEADDEAD"), std::string::npos);
    EXPECT_EQ(readFile("brakpad/" + prefix + ".SAVE.log"), "save writer lines\n");
    EXPECT_EQ(readFile("brakpad/" + prefix + ".tasksLog.log"), readFile("tasks.log"));

    const std::vector<std::string> messages = logMessages();
    auto crash = std::find(messages.begin(), messages.end(), "<<<<<<<<<<<< APP CRASH >>>>>>>>>>>>");
    ASSERT_NE(crash, messages.end());
    // The failure line and "STOP", then what the report's first steps log, then the crash line.
    auto stop = std::find(messages.begin(), crash, "STOP");
    ASSERT_NE(stop, crash);
    ASSERT_NE(stop, messages.begin());
    EXPECT_NE((stop - 1)->find("broken on purpose"), std::string::npos) << *(stop - 1);
    ASSERT_NE(crash + 1, messages.end());
    EXPECT_EQ((crash + 1)->rfind("OBJECTS COUNTERS:\n\tworker:0\n\tanimal:0", 0), 0u) << *(crash + 1);
    // The map tasks' path records come before the level information.
    ASSERT_NE(crash + 2, messages.end());
    EXPECT_EQ((crash + 2)->rfind("\nGENERAL INFO:\n\tpaths task 0: start status: 0 path count: 0", 0), 0u)
        << *(crash + 2);
    EXPECT_NE(std::find(crash, messages.end(), "dump path=" + fs::current_path().string() + "/brakpad/" + prefix +
                                                   ".dmp"),
              messages.end());
    // The game log copy holds the lines up to the copy.
    EXPECT_NE(readFile("brakpad/" + prefix + ".log").find("\tdump path="), std::string::npos);
    // The process's memory in whole MiB: a running program holds some.
    auto memory = std::find_if(crash, messages.end(),
                               [](const std::string& m) { return m.rfind("APP mem: ", 0) == 0; });
    ASSERT_NE(memory, messages.end());
    EXPECT_GT(std::stoul(memory->substr(9)), 0u) << *memory;
    // The report makes the script machine first: its heap comes just before.
    EXPECT_EQ((memory - 1)->rfind("LUA mem [Shared lua: ", 0), 0u) << *(memory - 1);
}

TEST(CrashReport, aCrashWhileTheScriptStateIsLockedSkipsTheScriptMemoryAndEndsTheReport) {
    // The faulting thread holds the state lock and waits for the report, which must not wait
    // for it in turn.
    const std::vector<std::string> filesBefore = reportFiles();
    EXPECT_EXIT(
        {
            prepareCrashingChild();
            // The program's game object exists from its start; without a map the report would
            // make one, which registers it with the scripts.
            Game::instance();
            GameMap::destroyInstance();
            LuaMutexGuard lock(GameLuaMachine::getInstance()->getMainState());
            guardedStep(QNL_HERE, "Test step", [] { throw std::runtime_error("broken while scripting"); });
        },
        testing::ExitedWithCode(128 + SIGABRT), "");
    const std::vector<std::string> messages = logMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "LEVEL INFO: skipped, the script state is locked"),
              messages.end());
    auto memory = std::find_if(messages.begin(), messages.end(),
                               [](const std::string& m) { return m.rfind("APP mem: ", 0) == 0; });
    ASSERT_NE(memory, messages.end());
    EXPECT_EQ(*(memory - 1), "LUA mem [Shared lua: skipped, the script state is locked]");
    EXPECT_NE(std::find_if(memory, messages.end(), [](const std::string& m) { return m.rfind("dump path=", 0) == 0; }),
              messages.end());
    for (const std::string& name : reportFiles())
        if (std::find(filesBefore.begin(), filesBefore.end(), name) == filesBefore.end())
            fs::remove("brakpad/" + name);
}

TEST(CrashReport, objectCountersCountTheLiveCitizensAndAnimals) {
    auto counters = [] {
        const std::string text = crashDiagnosticsText();
        return text.substr(0, text.find("\n\tbuilding:"));
    };
    auto expected = [](uint64_t workers, uint64_t animals) {
        return "OBJECTS COUNTERS:\n\tworker:" + std::to_string(workers) + "\n\tanimal:" + std::to_string(animals);
    };
    const uint64_t workers = Human::liveCount.load();
    const uint64_t animals = Animal::liveCount.load();
    const AnimalConfig kind;
    {
        const auto citizen = std::make_shared<Human>();
        const auto deer = std::make_shared<Animal>(false, 5, &kind, "");
        const auto fox = std::make_shared<Animal>(true, 2, &kind, "");
        EXPECT_EQ(counters(), expected(workers + 1, animals + 2));
    }
    EXPECT_EQ(counters(), expected(workers, animals));
}

// Every object counter and list size of the report as label -> value.
std::map<std::string, std::string> reportedCounts() {
    const std::string text = crashDiagnosticsText();
    std::map<std::string, std::string> counts;
    const size_t end = text.find("\nNAVIGATION INFO:");
    for (size_t at = text.find("\n\t"); at < end; at = text.find("\n\t", at + 1)) {
        const size_t colon = text.find(':', at);
        counts[text.substr(at + 2, colon - at - 2)] = text.substr(colon + 1, text.find('\n', colon) - colon - 1);
    }
    return counts;
}

TEST(CrashReport, eachObjectCounterFollowsItsOwnLiveObjectsAndLists) {
    // What one object adds to: a tool comes with its input controller.
    struct Case {
        std::vector<std::string> labels;
        std::function<std::shared_ptr<void>()> make;
    };
    const std::vector<Case> cases = {
        {{"camera"}, [] { return std::make_shared<CameraScript>(); }},
        {{"action controller"}, [] { return std::make_shared<ActionControllerClick>(); }},
        {{"action", "action controller"}, [] { return std::make_shared<ActionDefault>(); }},
        {{"path object"}, [] { return std::make_shared<PathObject>(); }},
        {{"resource pack"}, [] { return std::make_shared<ResourcePack>(1, 1, false); }},
        {{"undergrowth patches"}, [] { return UndergrowthPatch::create(0, 0, 16, 64); }},
        {{"collection points"},
         [] {
             collectionPoints.push_back(7);
             return std::shared_ptr<void>(nullptr, [](void*) { collectionPoints.pop_back(); });
         }},
        {{"overlays"},
         [] {
             overlays["crash report test"];
             return std::shared_ptr<void>(nullptr, [](void*) { overlays.erase("crash report test"); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.front());
        const std::map<std::string, std::string> before = reportedCounts();
        std::map<std::string, std::string> expected = before;
        for (const std::string& label : c.labels) {
            ASSERT_EQ(before.count(label), 1u) << label;
            expected[label] = std::to_string(std::stoull(before.at(label)) + 1);
        }
        {
            const std::shared_ptr<void> one = c.make();
            EXPECT_EQ(reportedCounts(), expected);
        }
        EXPECT_EQ(reportedCounts(), before);
    }
}

TEST(CrashReport, navigationBlocksPrintTheUpdateRecordAndItsErrorSnapshot) {
    auto navigationText = [] {
        const std::string text = crashDiagnosticsText();
        const size_t from = text.find("\nNAVIGATION INFO:");
        return text.substr(from, text.find("\nGENERAL INFO:") - from);
    };
    const NavigationErrorInfo saved = navigationErrorInfo;
    navigationErrorInfo = NavigationErrorInfo();
    EXPECT_EQ(navigationText(), "\nNAVIGATION INFO:\n\tp clear isl status:0\n\tp update status:0\n\tlast island:0"
                                "\n\tupdate rect strong:0, 0 | 0, 0\n\tupdate rect strong l:0, 0 | 0, 0"
                                "\n\tupdate rect smooth:0, 0 | 0, 0\n\tupdate rect restore:0, 0 | 0, 0"
                                "\nNAVIGATION ERROR INFO:\n\tp error:0\n\tp update status:0"
                                "\n\tupdate rect strong:0, 0 | 0, 0\n\tupdate rect strong l:0, 0 | 0, 0"
                                "\n\tupdate rect smooth:0, 0 | 0, 0\n\tupdate rect restore:0, 0 | 0, 0"
                                "\n\tupdate rect error:0, 0 | 0, 0\n\tupdate n count error:0");
    // Every field lands under its own label; a rectangle prints minX, maxX | minY, maxY.
    NavigationErrorInfo& info = navigationErrorInfo;
    info.clearIslandsStatus = true;
    info.updateStatus = 402;
    info.lastIsland = 65535;
    info.updateRects[NavigationErrorInfo::rectStrongL] = QuadRect(7.1f, 17.1f, 13.9f, 23.9f);
    info.updateRects[NavigationErrorInfo::rectStrong] = QuadRect(7, 17, 14, 24);
    info.updateRects[NavigationErrorInfo::rectSmooth] = QuadRect(6, 16, 15, 25);
    info.updateRects[NavigationErrorInfo::rectRestore] = QuadRect(4, 16, 16, 32);
    info.errorBits = 0x30;
    info.errorStatus = 5;
    info.errorUpdateRects[NavigationErrorInfo::rectStrong] = QuadRect(-3, -3, 2, 1.5f);
    info.errorUpdateRects[NavigationErrorInfo::rectRestore] = QuadRect(1, 2, 3, 4);
    info.errorRect = QuadRect(0.5f, 1, 1, 1.5f);
    info.errorNeighborCount = 9;
    EXPECT_EQ(navigationText(), "\nNAVIGATION INFO:\n\tp clear isl status:1\n\tp update status:402"
                                "\n\tlast island:65535\n\tupdate rect strong:7, 14 | 17, 24"
                                "\n\tupdate rect strong l:7.1, 13.9 | 17.1, 23.9\n\tupdate rect smooth:6, 15 | 16, 25"
                                "\n\tupdate rect restore:4, 16 | 16, 32\nNAVIGATION ERROR INFO:\n\tp error:48"
                                "\n\tp update status:5\n\tupdate rect strong:-3, 2 | -3, 1.5"
                                "\n\tupdate rect strong l:0, 0 | 0, 0\n\tupdate rect smooth:0, 0 | 0, 0"
                                "\n\tupdate rect restore:1, 3 | 2, 4\n\tupdate rect error:0.5, 1 | 1, 1.5"
                                "\n\tupdate n count error:9");
    navigationErrorInfo = saved;
}

TEST(CrashReport, generalInfoShowsTheGameObjectAndTheLoop) {
    auto tail = [] {
        const std::string text = crashDiagnosticsText();
        return text.substr(text.find("\nGENERAL INFO:"));
    };
    EXPECT_EQ(tail(), "\nGENERAL INFO:\n\tconsole enabled:no\n\tprepare game:0\n\tlag comp:no\n\taction:no action"
                      "\n\tmode:0\n\tselection:0\n\tselection type:0\n\texit state:no\n\tbld remove:0"
                      "\n\tw follow:no\n\tw control:no");
    Game& game = Game::instance();
    const auto citizen = std::make_shared<Human>();
    game.workerFollow = citizen;
    game.setControlledCitizen(citizen);
    game.gameMode = GAME_MODE_SCRIPT;
    game.selectedObject = 4711;
    game.selectedObjectType = SELECTED_TREE;
    game.getActionManager().action = std::make_unique<ActionDefault>();
    prepareGameStage = 3;
    inputLagCompensation = true;
    exitRequested = true;
    EXPECT_EQ(tail(), "\nGENERAL INFO:\n\tconsole enabled:no\n\tprepare game:3\n\tlag comp:yes\n\taction:ActionDefault"
                      "\n\tmode:2\n\tselection:4711\n\tselection type:5\n\texit state:yes\n\tbld remove:0"
                      "\n\tw follow:yes\n\tw control:yes");
    exitRequested = false;
    inputLagCompensation = false;
    prepareGameStage = 0;
    game.getActionManager().clear();
    game.selectedObject = 0;
    game.selectedObjectType = SELECTED_NONE;
    game.gameMode = GAME_MODE_CITY;
    game.workerFollow.reset();
    game.setControlledCitizen(nullptr);
}

TEST(CrashReport, aSegmentationFaultGivesTheReportToo) {
    EXPECT_EXIT(
        {
            prepareCrashingChild();
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        },
        testing::ExitedWithCode(128 + SIGSEGV), "");
    const std::string id = reportId("-vanilla");
    ASSERT_FALSE(id.empty()) << ::testing::PrintToString(reportFiles());
    const std::string dump = readFile("brakpad/" + version + "-" + id + "-vanilla.dmp");
    EXPECT_NE(dump.find("signal 11"), std::string::npos) << dump;
    // The faulting thread's stack, walked from its signal context.
    EXPECT_EQ(dump.find("frames 0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("frames "), std::string::npos) << dump;
    EXPECT_TRUE(fs::exists("brakpad/" + version + "-" + id + "-vanilla.log"));
}

TEST(CrashReport, aFaultWhileTheLoaderLockIsHeldStillEndsWithTheReport) {
    // The stack walk needs the lock this thread holds inside dl_iterate_phdr's callback: the
    // report goes on without frames instead of hanging.
    EXPECT_EXIT(
        {
            prepareCrashingChild();
            dl_iterate_phdr(
                [](dl_phdr_info*, size_t, void*) -> int {
                    volatile int* nowhere = nullptr;
                    *nowhere = 1;
                    return 1;
                },
                nullptr);
        },
        testing::ExitedWithCode(128 + SIGSEGV), "");
    const std::string id = reportId("-vanilla");
    ASSERT_FALSE(id.empty()) << ::testing::PrintToString(reportFiles());
    const std::string dump = readFile("brakpad/" + version + "-" + id + "-vanilla.dmp");
    EXPECT_NE(dump.find("signal 11"), std::string::npos) << dump;
    EXPECT_NE(dump.find("frames 0\n"), std::string::npos) << dump;
}

// Faults on a thread that holds a lock which every report step could need.
void faultWhileFlushingAllStreams() {
    // The write runs with the stream list locked, as every flush of all streams does.
    cookie_io_functions_t io{};
    io.write = [](void*, const char*, size_t) -> ssize_t {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        return 0;
    };
    FILE* stream = fopencookie(nullptr, "w", io);
    std::fputc('x', stream);
    std::fflush(nullptr);
}

void faultWhileWritingTheLog() {
    QLOG(0) << "before the limit";
    // The next line's write passes the size limit; the signal arrives inside it, with the log lock held.
    struct sigaction action{};
    action.sa_handler = [](int) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);
        raise(SIGSEGV);
    };
    sigaction(SIGXFSZ, &action, nullptr);
    const rlimit limit{static_cast<rlim_t>(fs::file_size("log.log")), RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    QLOG(0) << "never written";
}

// The allocator's hooks exist only in the sanitizers' runtimes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SHELL_TEST_ALLOCATOR_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SHELL_TEST_ALLOCATOR_HOOKS 1
#endif
#endif

#ifdef SHELL_TEST_ALLOCATOR_HOOKS
#include <sanitizer/allocator_interface.h>

// The thread that "holds the allocator's lock": from then on every other thread that
// allocates or frees waits for good, as it would for that lock.
std::atomic<pid_t> allocatorHolder{0};

void waitForTheAllocator() {
    const pid_t holder = allocatorHolder.load(std::memory_order_relaxed);
    if (holder == 0 || holder == gettid())
        return;
    for (;;)
        pause();
}

void faultWhileHoldingTheAllocator() {
    // The game object, the script machine and the task manager exist in a running game; the
    // sanitizer's hooks see every allocation and release.
    Game::instance();
    GameLuaMachine::getInstance();
    TaskManager::getInstance();
    __sanitizer_install_malloc_and_free_hooks([](const volatile void*, size_t) { waitForTheAllocator(); },
                                              [](const volatile void*) { waitForTheAllocator(); });
    allocatorHolder = gettid();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

// A fault early in the start-up, before the game object and the script machine exist: the
// report must not make them while the allocator is held.
void faultBeforeTheGameWhileHoldingTheAllocator() {
    TaskManager::getInstance();
    __sanitizer_install_malloc_and_free_hooks([](const volatile void*, size_t) { waitForTheAllocator(); },
                                              [](const volatile void*) { waitForTheAllocator(); });
    allocatorHolder = gettid();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
#endif

// The report's own lines in order, each as the start or the end that tells what it is.
std::vector<std::string> reportSteps(const std::vector<std::string>& messages) {
    std::vector<std::string> steps;
    for (const std::string& message : messages) {
        for (const std::string start :
             {"<<<<<<<<<<<< APP CRASH >>>>>>>>>>>>", "OBJECTS COUNTERS:", "APP mem: ", "dump path="})
            if (message.rfind(start, 0) == 0)
                steps.push_back(start);
        for (const std::string end : {" sound sources", " sounds"})
            if (message.size() > end.size() && message.compare(message.size() - end.size(), end.size(), end) == 0)
                steps.push_back(end);
    }
    return steps;
}

struct HeldLock {
    const char* name;
    void (*fault)();
};

class CrashWithALockHeld : public testing::TestWithParam<HeldLock> {};

TEST_P(CrashWithALockHeld, stillGivesTheWholeReport) {
    if (!GetParam().fault)
        GTEST_SKIP() << "a held allocator is made through the sanitizers' allocator hooks, which this build has not";
    EXPECT_EXIT(
        {
            prepareCrashingChild();
            // A report that hangs until the fault's own limit (30 s) ends the child here.
            alarm(10);
            GetParam().fault();
        },
        testing::ExitedWithCode(128 + SIGSEGV), "");
    const std::string id = reportId("-vanilla");
    ASSERT_FALSE(id.empty()) << ::testing::PrintToString(reportFiles());
    const std::string prefix = version + "-" + id + "-vanilla";
    EXPECT_NE(readFile("brakpad/" + prefix + ".dmp").find("\nsignal 11 SIGSEGV\n"), std::string::npos);
    EXPECT_TRUE(fs::exists("brakpad/" + prefix + ".tasksLog.log"));
    const std::vector<std::string> messages = logMessages();
    EXPECT_EQ(reportSteps(messages), (std::vector<std::string>{"<<<<<<<<<<<< APP CRASH >>>>>>>>>>>>",
                                                               "OBJECTS COUNTERS:", "APP mem: ", " sound sources",
                                                               " sounds", "dump path="}));
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "never written"), messages.end());
    EXPECT_NE(readFile("brakpad/" + prefix + ".log").find("\tdump path="), std::string::npos);
}

const HeldLock heldLocks[] = {
    {"streamList", faultWhileFlushingAllStreams},
    {"log", faultWhileWritingTheLog},
#ifdef SHELL_TEST_ALLOCATOR_HOOKS
    {"allocator", faultWhileHoldingTheAllocator},
    {"allocatorBeforeTheGame", faultBeforeTheGameWhileHoldingTheAllocator},
#else
    {"allocator", nullptr},
    {"allocatorBeforeTheGame", nullptr},
#endif
};

INSTANTIATE_TEST_SUITE_P(Locks, CrashWithALockHeld, testing::ValuesIn(heldLocks),
                         [](const testing::TestParamInfo<HeldLock>& info) { return std::string(info.param.name); });

TEST(CrashReport, everyUploadThatSucceedsRemovesItsFile) {
    // The death test's child runs this body again: only the parent makes the server, and
    // the child finds its address in the environment it inherits.
    std::unique_ptr<HttpSink> sink;
    if (!getenv("SHELL_TEST_SINK_URL")) {
        sink = std::make_unique<HttpSink>(200, 3);
        setenv("SHELL_TEST_SINK_URL", sink->url().c_str(), 1);
    }
    EXPECT_EXIT(
        {
            setenv("BRK_CRASH_URL", getenv("SHELL_TEST_SINK_URL"), 1);
            prepareCrashingChild();
            stopProgram();
        },
        testing::ExitedWithCode(128 + SIGABRT), "");
    unsetenv("SHELL_TEST_SINK_URL");
    ASSERT_TRUE(sink);
    std::vector<std::string> types;
    for (const std::string& request : sink->requests())
        types.push_back(uploadType(request));
    EXPECT_EQ(types, (std::vector<std::string>{"tasks-log", "dump", "game-log"}));
    EXPECT_TRUE(reportFiles().empty()) << ::testing::PrintToString(reportFiles());
    EXPECT_TRUE(fs::exists("tasks.log"));
}

TEST(CrashReport, enabledModsTagTheFilesAndAreNamedInTheWarning) {
    for (const char* mod : {"good1", "good2", "good3", "old1", "old2"}) {
        fs::create_directories(std::string("mods/") + mod);
        std::ofstream(std::string("mods/") + mod + "/version.txt")
            << (std::string(mod).rfind("old", 0) == 0 ? "1.0.3000" : "1.1.4217");
        std::ofstream(std::string("mods/") + mod + "/localization.csv")
            << "shortCode,en\ntitle,Title of " << mod << "\n";
    }
    fs::create_directories("cfg");
    std::ofstream("cfg/localization.csv") << "shortCode,en\n";
    EXPECT_EXIT(
        {
            prepareCrashingChild();
            for (const char* mod : {"good1", "old1", "good2", "old2", "good3"})
                GameLuaMachine::getInstance()->mods.emplace_back(mod);
            stopProgram();
        },
        testing::ExitedWithCode(128 + SIGABRT),
        "If the crashes continue, try to disable the mods\\. You have 5 mods enabled\\.\n2 of them does not "
        "match current version of game and can be outdated:\n\nTitle of old1 \\(1\\.0\\.3000\\)\nTitle of old2 "
        "\\(1\\.0\\.3000\\)\n");
    EXPECT_FALSE(reportId("-mod5-2").empty()) << ::testing::PrintToString(reportFiles());
}

TEST(CrashReport, aCrashDuringTheShutdownShowsNoWarning) {
    fs::create_directories("mods/one");
    std::ofstream("mods/one/version.txt") << "1.1.4217";
    EXPECT_EXIT(
        {
            prepareCrashingChild();
            GameLuaMachine::getInstance()->mods.emplace_back("one");
            shutdownStarted = true;
            stopProgram();
        },
        testing::ExitedWithCode(128 + SIGABRT), testing::Not(testing::HasSubstr("MessageBox")));
    EXPECT_FALSE(reportId("-mod1").empty()) << ::testing::PrintToString(reportFiles());
}

TEST(CrashReport, aDumpThatCannotBeWrittenStillRunsEveryStepAndLeavesTheFaultToTheSystem) {
    // A file where the folder should be: no dump, no copies beside it.
    std::ofstream("brakpad") << "in the way";
    EXPECT_EXIT(
        {
            prepareCrashingChild();
            stopProgram();
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::vector<std::string> messages = logMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "<<<<<<<<<<<< APP CRASH >>>>>>>>>>>>"), messages.end());
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("dump path=", 0) == 0; }),
              1);
    // The path line tells that no dump is there.
    const std::string folder = "dump path=" + fs::current_path().string() + "/brakpad/" + version + "-";
    const std::string notWritten = "-vanilla.dmp (the dump could not be written)";
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [&](const std::string& m) {
                                return m.size() == folder.size() + 36 + notWritten.size() && m.rfind(folder, 0) == 0 &&
                                       m.compare(m.size() - notWritten.size(), notWritten.size(), notWritten) == 0;
                            }),
              1);
    EXPECT_TRUE(fs::exists("tasks.log"));
    EXPECT_TRUE(fs::is_regular_file("brakpad"));
}

TEST(CrashReport, modTagCountsModsAndOutdatedOnes) {
    const struct {
        size_t mods, outdated;
        const char* tag;
    } cases[] = {{0, 0, "-vanilla"}, {5, 0, "-mod5"}, {5, 2, "-mod5-2"}, {1, 1, "-mod1-1"}, {12, 0, "-mod12"}};
    for (const auto& c : cases)
        EXPECT_EQ(crashModTag(c.mods, c.outdated), c.tag) << c.mods << " " << c.outdated;
}

TEST(CrashReport, warningListsAtMostTheOutdatedModsItHasRoomFor) {
    fs::create_directories("cfg");
    std::ofstream("cfg/localization.csv") << "shortCode,en\n";
    const struct {
        int outdated;
        int listed;
        const char* tail;
    } cases[] = {{14, 14, ""}, {15, 10, "...and 5 others"}, {20, 10, "...and 10 others"}};
    for (const auto& c : cases) {
        std::vector<ModInfo> mods;
        mods.emplace_back("current");
        mods.back().gameVersion = "1.1.4217";
        for (int i = 0; i < c.outdated; ++i) {
            mods.emplace_back("m" + std::to_string(i));
            mods.back().gameVersion = "0.9";
        }
        const std::string text = plat::base::wideToUtf8(crashModsWarning(mods));
        EXPECT_EQ(text.rfind("If the crashes continue, try to disable the mods. You have " +
                                 std::to_string(c.outdated + 1) + " mods enabled.\n" + std::to_string(c.outdated) +
                                 " of them does not match current version of game and can be outdated:\n\n",
                             0),
                  0u)
            << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + c.listed);
        EXPECT_NE(text.find(" (0.9)\n"), std::string::npos);
        const std::string tail = c.tail;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
    std::vector<ModInfo> current;
    current.emplace_back("a");
    current.back().gameVersion = "1.1.4217";
    EXPECT_EQ(crashModsWarning(current), L"If the crashes continue, try to disable the mods. You have 1 mods enabled.\n");
}

TEST(CrashReport, modVersionTestMatchesOnlyTheGamesShortVersion) {
    const struct {
        const char* version;
        int result;
    } cases[] = {{"1.1.4217", 1}, {"1.1.4216", 0}, {"1.0.9999", 0}, {"1.1.4218", 2}, {"2.0", 2},
                 {"1.1", 4},      {"", 4},         {"1.x.4217", 4}, {"01.1.4217", 3}, {"1.1.4217.5", 3}};
    for (const auto& c : cases) {
        ModInfo mod("none");
        mod.gameVersion = c.version;
        EXPECT_EQ(mod.checkGameVersion(), c.result) << c.version;
    }
}

TEST(CrashReport, uploadsDeleteOnlyWhatTheServerTook) {
    const struct {
        int status;
        int result;
        bool stays;
    } cases[] = {{200, 2, false}, {404, 1, true}, {500, 0, true}};
    for (const auto& c : cases) {
        std::ofstream("report.log") << "lines";
        HttpSink sink(c.status, 1);
        setenv("BRK_CRASH_URL", sink.url().c_str(), 1);
        EXPECT_EQ(uploadCrashFile(L"game-log", L"report.log"), c.result) << c.status;
        EXPECT_EQ(fs::exists("report.log"), c.stays) << c.status;
        const std::vector<std::string> requests = sink.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NE(requests[0].find("name=\"version\"\r\n\r\n" + version + "\r\n"), std::string::npos);
        EXPECT_EQ(uploadType(requests[0]), "game-log");
        EXPECT_NE(requests[0].find("name=\"game-log\"; filename=\"report.log\""), std::string::npos);
    }
    unsetenv("BRK_CRASH_URL");
    EXPECT_EQ(uploadCrashFile(L"game-log", L"report.log"), 0);
    EXPECT_TRUE(fs::exists("report.log"));
}

TEST(CrashReport, taskLogHoldsTheHeaderAndEveryWorkersRing) {
    TaskManager* tasks = TaskManager::getInstance();
    writeTasksLog();
    const std::string bytes = readFile("tasks.log");
    ASSERT_GE(bytes.size(), 24u);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
        return v;
    };
    EXPECT_EQ(u32(0), 1u);
    EXPECT_NE(u32(4) | u32(8), 0u);
    EXPECT_EQ(u32(12), tasks->workerCount);
    EXPECT_EQ(u32(16), 1024u);
    EXPECT_EQ(u32(20), 40u);
    EXPECT_EQ(bytes.size(), 24u + size_t(tasks->workerCount) * 1024 * 40);
}

TEST(CrashReport, dumpFolderIsMadeOnceUnderTheStartFolder) {
    const std::wstring first = crashDumpFolder();
    EXPECT_EQ(first, plat::base::utf8ToWide(fs::current_path().string()) + L"/brakpad");
    fs::create_directories("elsewhere");
    fs::current_path("elsewhere");
    EXPECT_EQ(crashDumpFolder(), first);
    fs::current_path("..");
}

} // namespace
