// The real game program, started in the test's working folder with the built packs: the
// start-up, frames and the shutdown in their order, the early exits and their codes, and the
// shutdown on SIGINT and SIGTERM.
#include "tests/support/LogMessages.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::logMessages;

// Links the built packs and the sounds into the working folder.
void provideGameData() {
    for (const auto& entry : fs::directory_iterator(BRK_PACKS_DIR))
        fs::create_symlink(entry.path(), entry.path().filename());
    if (fs::exists(BRK_SOUNDS_DIR))
        fs::create_directory_symlink(BRK_SOUNDS_DIR, "sounds");
}

pid_t startGame(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    const pid_t child = fork();
    if (child == 0) {
        // As a terminal or a service manager starts it: SIGINT and SIGTERM at their defaults.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        for (const std::string& setting : environment)
            putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> argv{const_cast<char*>(BRK_GAME_BINARY)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(BRK_GAME_BINARY, argv.data());
        _exit(127);
    }
    return child;
}

// The exit status as the process gives it (0..255), or -1000 - signal when it died by one.
int waitGame(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the game did not end within 60 s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
}

int runGame(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    return waitGame(startGame(args, environment));
}

// The names of the files in the crash-report folder.
std::vector<std::string> reportFiles() {
    std::vector<std::string> names;
    if (fs::exists("brakpad"))
        for (const auto& entry : fs::directory_iterator("brakpad"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool anyEndsWith(const std::vector<std::string>& names, const std::string& tail) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    });
}

size_t indexOf(const std::vector<std::string>& lines, const std::string& text, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == text)
            return i;
    return std::string::npos;
}

bool contains(const std::vector<std::string>& lines, const std::string& text) {
    return indexOf(lines, text) != std::string::npos;
}

// Each line is found after the one before it.
void expectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const std::string& text : expected) {
        const size_t found = indexOf(lines, text, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: \"" << text << "\"";
        at = found + 1;
    }
}

// False once the process has ended (it stays a zombie until it is waited for).
bool running(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Waits (at most 30 s) until the log holds the line; false if the game ended without it.
bool waitForLine(pid_t game, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!contains(logMessages(), text)) {
        if (!running(game) || std::chrono::steady_clock::now() > deadline)
            return contains(logMessages(), text);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

size_t countOf(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

// The shutdown as closing the window runs it, from the quit message to its last line.
const std::vector<std::string> shutdownLines = {"start!!!",
                                                "Deinit input",
                                                "EXIT >> WM_DESTROY[PostQuitMessage]",
                                                "Deinit GameMap",
                                                "Deinit window manager",
                                                "cleanUpRender",
                                                "cleanUp Graphics",
                                                "Deinit finished"};

class GameRun : public ::testing::Test {
protected:
    void SetUp() override { provideGameData(); }
};

} // namespace

TEST_F(GameRun, startsRunsFramesAndShutsDownInOrderOnAClosedWindow) {
    EXPECT_EQ(runGame({}, {"BRK_AUTOQUIT_FRAMES=5"}), 0);
    const std::vector<std::string> lines = logMessages();
    expectInOrder(lines, {"read packs:", "Start init steam", "Share buffer size: 58720256",
                          "Game version 1.1.4217.g0a1b2c3d", "init time", "start!!!", "DEFAULT SHEME COMPLETE",
                          "activate window", "Deinit input", "EXIT >> WM_DESTROY[PostQuitMessage]",
                          "Deinit GameMap", "Deinit window manager", "cleanUpRender", "cleanUp Graphics",
                          "Deinit finished"});
    EXPECT_FALSE(contains(lines, "STOP"));
    EXPECT_FALSE(contains(lines, "DEBUG MODE ENABLED!"));
    EXPECT_FALSE(contains(lines, "waiting for SaveJob"));

    // The size report: 41 lines, the material scheme as the 7th and the 23rd.
    std::vector<std::string> sizes;
    for (const std::string& line : lines)
        if (line.rfind("sizeof(", 0) == 0)
            sizes.push_back(line.substr(0, line.find(')') + 1));
    ASSERT_EQ(sizes.size(), 41u);
    EXPECT_EQ(sizes[6], "sizeof(MaterialSheme)");
    EXPECT_EQ(sizes[22], "sizeof(MaterialSheme)");
    EXPECT_EQ(sizes[0], "sizeof(VertexShader)");
    EXPECT_EQ(sizes[40], "sizeof(QuadTreeOptimized)");
}

TEST_F(GameRun, switchesAreFoundAnywhereAndLoggedDebugFirst) {
    EXPECT_EQ(runGame({"-console", "-debugger"}, {"BRK_AUTOQUIT_FRAMES=1"}), 0);
    expectInOrder(logMessages(), {"DEBUG MODE ENABLED!", "CONSOLE ENABLED!", "read packs:"});
}

TEST_F(GameRun, aPackThatCannotBeMountedEndsTheStartWithZero) {
    fs::remove("cfg.pak");
    std::ofstream("cfg.pak", std::ios::binary) << "PK\x03\x04 not a pack";
    EXPECT_EQ(runGame({}, {"BRK_AUTOQUIT_FRAMES=1"}), 0);
    const std::vector<std::string> lines = logMessages();
    EXPECT_TRUE(contains(lines, "\tCan't load [cfg.pak]"));
    EXPECT_FALSE(contains(lines, "start!!!"));
    EXPECT_FALSE(contains(lines, "Deinit finished"));
}

TEST_F(GameRun, earlyExitsGiveTheirCodesAndRunNoShutdown) {
    struct Case {
        const char* fault;
        int exitCode;
        const char* line;
    };
    const Case cases[] = {
        {"BRK_FAULTS=CreateWindowExW=8", 0, nullptr},
        {"BRK_FAULTS=D3D11CreateDevice=0x80004005", 0, nullptr},
        {"BRK_FAULTS=DirectInput8Create=0x80004005", 255, "initInput FAILED!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(runGame({}, {c.fault, "BRK_AUTOQUIT_FRAMES=1"}), c.exitCode);
        const std::vector<std::string> lines = logMessages();
        EXPECT_FALSE(contains(lines, "start!!!"));
        EXPECT_FALSE(contains(lines, "Deinit finished"));
        if (c.line) {
            EXPECT_TRUE(contains(lines, c.line));
        }
    }
}

TEST_F(GameRun, aFailedGuardedStepStopsWithTheReportAndCopiesOfTheLogs) {
    // Without its GUI data the first pass cannot load the scheme.
    fs::remove("gui.pak");
    EXPECT_EQ(runGame({}, {"BRK_CRASH=on", "BRK_AUTOQUIT_FRAMES=3"}), 128 + SIGABRT);
    const std::vector<std::string> lines = logMessages();
    const size_t stop = indexOf(lines, "STOP");
    ASSERT_NE(stop, std::string::npos);
    EXPECT_NE(lines[stop - 1].find("initBase(GUI init)"), std::string::npos) << lines[stop - 1];
    // The dump and, under the same name, the copies of the game's log and the task log.
    const std::vector<std::string> files = reportFiles();
    const auto dump = std::find_if(files.begin(), files.end(),
                                   [](const std::string& name) { return anyEndsWith({name}, ".dmp"); });
    ASSERT_NE(dump, files.end());
    const std::string prefix = dump->substr(0, dump->size() - 4);
    EXPECT_TRUE(contains(files, prefix + ".log"));
    EXPECT_TRUE(contains(files, prefix + ".tasksLog.log"));
    EXPECT_FALSE(contains(lines, "Deinit finished"));
}

TEST_F(GameRun, aSegmentationFaultGivesTheReport) {
    const pid_t game = startGame({}, {"BRK_CRASH=on"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!contains(logMessages(), "activate window") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(game, SIGSEGV);
    EXPECT_EQ(waitGame(game), 128 + SIGSEGV);
    EXPECT_TRUE(anyEndsWith(reportFiles(), ".dmp"));
}

TEST_F(GameRun, sigintAndSigtermCloseTheGameAsClosingItsWindowDoes) {
    for (const int signo : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signo == SIGINT ? "SIGINT" : "SIGTERM");
        fs::remove("log.log"); // the previous run's "start!!!" must not count
        const pid_t game = startGame({}, {});
        ASSERT_TRUE(waitForLine(game, "start!!!")) << "the main loop did not start";
        ASSERT_EQ(kill(game, signo), 0);
        EXPECT_EQ(waitGame(game), 0);
        const std::vector<std::string> lines = logMessages();
        expectInOrder(lines, shutdownLines);
        EXPECT_FALSE(contains(lines, "STOP"));
    }
}

TEST_F(GameRun, signalsWhileShuttingDownChangeNothing) {
    const pid_t game = startGame({}, {});
    ASSERT_TRUE(waitForLine(game, "start!!!")) << "the main loop did not start";
    // A second Ctrl+C at once, then more once the shutdown has begun (or is over: until it is
    // waited for, the ended game keeps its process id).
    ASSERT_EQ(kill(game, SIGINT), 0);
    ASSERT_EQ(kill(game, SIGINT), 0);
    waitForLine(game, "Deinit input");
    for (const int signo : {SIGTERM, SIGINT, SIGTERM})
        EXPECT_EQ(kill(game, signo), 0);
    EXPECT_EQ(waitGame(game), 0);
    const std::vector<std::string> lines = logMessages();
    expectInOrder(lines, shutdownLines);
    EXPECT_EQ(countOf(lines, "Deinit input"), 1u);
    EXPECT_EQ(countOf(lines, "Deinit finished"), 1u);
    EXPECT_FALSE(contains(lines, "STOP"));
}
