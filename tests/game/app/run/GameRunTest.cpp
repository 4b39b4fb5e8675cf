// The real game program, started in the test's working folder with the built packs: the
// start-up, frames and the shutdown in their order, the early exits and their codes, and the
// shutdown on SIGINT, SIGTERM and SIGHUP.
#include "game/app/Brackenmoor.h"
#include "tests/support/DamagedPacks.h"
#include "tests/support/LogMessages.h"
#include "tests/support/MenuScreen.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <plat/d3d11.h>
#include <plat/texload.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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

// Standard error goes to the file when one is named.
pid_t startGame(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const char* errorFile = nullptr) {
    const pid_t child = fork();
    if (child == 0) {
        // As a terminal or a service manager starts it: the close signals at their defaults.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        if (errorFile) {
            const int fd = open(errorFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
                _exit(126);
        }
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

// The file's text without its last line end.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Each thread of a process as the system sees it: name, state, where it sleeps, its
// blocked and pending signals; then the last lines of the game's log.
std::string describeGame(pid_t pid) {
    std::string text;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        const std::string dir = task.path().string();
        const std::string name = fileText(dir + "/comm");
        const std::string stat = fileText(dir + "/stat");
        const size_t close = stat.rfind(')');
        text += task.path().filename().string() + " " + name + " " +
                (close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "?") +
                " wchan=" + fileText(dir + "/wchan") + " syscall=" + fileText(dir + "/syscall");
        std::istringstream status(fileText(dir + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigBlk", 0) == 0 || line.rfind("SigPnd", 0) == 0 || line.rfind("ShdPnd", 0) == 0)
                text += " " + line;
        text += "\n";
    }
    const std::vector<std::string> lines = logMessages();
    for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
        text += "log: " + lines[i] + "\n";
    return text;
}

// The exit status as the process gives it (0..255), or -1000 - signal when it died by one.
int waitGame(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            const std::string threads = describeGame(child);
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the game did not end within 60 s; its threads and log then:\n" << threads;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
}

int runGame(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
            const char* errorFile = nullptr) {
    return waitGame(startGame(args, environment, errorFile));
}

void relinkBuiltPack(const std::string& pack) {
    fs::remove(pack);
    fs::create_symlink(fs::path(BRK_PACKS_DIR) / pack, pack);
}

// Replaces the linked pack by a damaged copy of it.
void damageGamePack(const std::string& pack, const std::string& entry,
                    const testsupport::PackDamage& damage) {
    fs::remove(pack);
    testsupport::copyBuiltPack(pack, pack);
    plat::testing::vfs::damagePack(pack, entry, damage);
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
    const std::string text = fileText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Waits (at most 30 s) until the log holds the line; false if the game ended without it.
// A start under the sanitizers on a busy machine can take a minute.
bool waitForLine(pid_t game, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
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
    // The offline store starts, the mods are synced, and the first pump brings the statistics.
    expectInOrder(lines, {"Start init steam", "Steam initialized", "Start sync mods", "Sync mods ended",
                          "Received stats and achievements from Steam"});
    EXPECT_FALSE(contains(lines, "STOP"));
    EXPECT_FALSE(contains(lines, "DEBUG MODE ENABLED!"));
    EXPECT_FALSE(contains(lines, "waiting for SaveJob"));
    // The graphics root: made at start-up, counted, swept and emptied at shutdown.
    expectInOrder(lines, {"Game version 1.1.4217.g0a1b2c3d", "Engine started [Engine 2.1.0a1b2c3.0a1b2c3-mod]",
                          "ENUM VIDEO ADAPTERS", "Device Created: D3D_FEATURE_LEVEL_11_0", "DefaultStates created",
                          "GRinit finished", "init time", "EXIT >> WM_DESTROY[PostQuitMessage]",
                          "Engine objects total:", "cleanUpRender", "FreeUnusedResources:", "cleanUp Graphics",
                          "Deinit finished"});

    // The size report: 41 lines, the material scheme as the 7th and the 23rd.
    // The names no type of the engine bears report 0; every other type its size.
    std::vector<std::string> sizes;
    std::vector<std::string> zero;
    for (const std::string& line : lines)
        if (line.rfind("sizeof(", 0) == 0) {
            sizes.push_back(line.substr(0, line.find(')') + 1));
            if (line.size() > 4 && line.compare(line.size() - 4, 4, " = 0") == 0)
                zero.push_back(line.substr(7, line.find(')') - 7));
        }
    ASSERT_EQ(sizes.size(), 41u);
    EXPECT_EQ(sizes[6], "sizeof(MaterialSheme)");
    EXPECT_EQ(sizes[22], "sizeof(MaterialSheme)");
    EXPECT_EQ(sizes[0], "sizeof(VertexShader)");
    EXPECT_EQ(sizes[40], "sizeof(QuadTreeOptimized)");
    EXPECT_EQ(zero, (std::vector<std::string>{"SubMeshVertexInFile", "RealMeshVertex", "BrushesBlock", "BasicBrush",
                                              "SceneBrush", "Culler", "ROPTransform", "ROPCode", "RenderQueueMesh",
                                              "RenderQueueProxy"}));
}

// A window that opens larger than the desktop (a size stored on a larger one, or with the
// frame round a client of the desktop's size) is fitted at start-up, not left hanging off it.
// A window system keeps the size asked for (the model without one fits new windows itself).
TEST_F(GameRun, aWindowOpenedLargerThanTheDesktopIsFittedAtStartUp) {
    EXPECT_EQ(runGame({}, {"BRK_AUTOQUIT_FRAMES=5", "BRK_WINDOW=sdl", "SDL_VIDEODRIVER=dummy"}), 0);
    const std::vector<std::string> lines = logMessages();
    // SDL's display without a screen is 1024 x 768; the frame takes 16 x 39 of the window.
    expectInOrder(lines, {"start!!!", "[GRAPHIC CHANGE] window to bigger, resize from [1280x720] to [1024x720]",
                          "[GRAPHIC CHANGE] change cache size from 1264x681 to 1008x681"});
}

// The RGBA pixels (red lowest) of a PNG file, decoded by the texture loader on a device of
// its own; empty when it cannot be read.
std::vector<uint32_t> gamerunPngPixels(const std::string& png, UINT& width, UINT& height) {
    std::vector<uint32_t> pixels;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    D3D_FEATURE_LEVEL level{};
    const D3D_FEATURE_LEVEL wanted = D3D_FEATURE_LEVEL_11_0;
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &wanted, 1, D3D11_SDK_VERSION,
                                 &device, &level, &context)))
        return pixels;
    ID3D11Resource* texture = nullptr;
    ID3D11Texture2D* staging = nullptr;
    if (SUCCEEDED(DirectX::CreateWICTextureFromMemory(device, reinterpret_cast<const uint8_t*>(png.data()),
                                                      png.size(), &texture, nullptr))) {
        D3D11_TEXTURE2D_DESC description{};
        static_cast<ID3D11Texture2D*>(texture)->GetDesc(&description);
        width = description.Width;
        height = description.Height;
        description.Usage = D3D11_USAGE_STAGING;
        description.BindFlags = 0;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        description.MipLevels = 1;
        description.MiscFlags = 0;
        if (SUCCEEDED(device->CreateTexture2D(&description, nullptr, &staging))) {
            context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
                pixels.resize(size_t(width) * height);
                for (UINT row = 0; row < height; ++row)
                    std::memcpy(&pixels[size_t(row) * width],
                                static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch, width * 4);
                context->Unmap(staging, 0);
            }
            staging->Release();
        }
        texture->Release();
    }
    context->Release();
    device->Release();
    return pixels;
}

TEST_F(GameRun, theHeadlessGameDrawsOnTheDeviceAndCapturesEachPresentedFrame) {
    EXPECT_EQ(runGame({}, {"BRK_AUTOQUIT_FRAMES=3", "BRK_D3D_CAPTURE=captures"}), 0);
    const std::vector<std::string> lines = logMessages();
    expectInOrder(lines, {"ENUM VIDEO ADAPTERS", "VideoAdapter [Brackenmoor Headless Adapter]",
                          "\tDedicatedVideoMemory: 2048 Mb", "\tversion=65536, 0",
                          "Adapter [Brackenmoor Headless Adapter] is autoselected",
                          "Device Created: D3D_FEATURE_LEVEL_11_0",
                          "Threading support: DriverConcurrentCreates=YES, DriverCommandLists=NO", "GRinit finished"});
    for (const char* name : {"captures/frame-00000.png", "captures/frame-00001.png", "captures/frame-00002.png"}) {
        SCOPED_TRACE(name);
        const std::string png = testsupport::readFile(name);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        // IHDR: a frame of the window's size.
        const auto word = [&](size_t at) {
            return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                   uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
        };
        EXPECT_GT(word(16), 0u);
        EXPECT_GT(word(20), 0u);
    }
    // The start shows the menu: its frame spans 35% to 65% of the width and 15% to 85% of
    // the height of the view, on the menu screen's clear colour.
    UINT width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        gamerunPngPixels(testsupport::readFile("captures/frame-00002.png"), width, height);
    ASSERT_FALSE(pixels.empty());
    const auto lit = [&](double x, double y) {
        return !testsupport::isMenuClearColour(pixels[size_t(y * height) * width + size_t(x * width)]);
    };
    EXPECT_TRUE(lit(0.5, 0.5));
    EXPECT_TRUE(lit(0.37, 0.2));
    EXPECT_FALSE(lit(0.2, 0.5));
    EXPECT_FALSE(lit(0.8, 0.5));
    EXPECT_FALSE(lit(0.5, 0.05));
}

TEST_F(GameRun, switchesAreFoundAnywhereAndLoggedDebugFirst) {
    EXPECT_EQ(runGame({"-console", "-debugger"}, {"BRK_AUTOQUIT_FRAMES=1"}), 0);
    expectInOrder(logMessages(), {"DEBUG MODE ENABLED!", "CONSOLE ENABLED!", "read packs:"});
}

TEST_F(GameRun, aPackThatCannotBeMountedEndsTheStartWithACodeAndAMessageNamingIt) {
    // The start ends at the pack, before any window: no later pack is looked at.
    const struct {
        const char* pack;
        const char* entry;
    } packs[] = {{"scripts.pak", "gameconfig/world.lua"}, {"gui.pak", "bkm.scheme"}, {"cfg.pak", "tips.csv"}};
    size_t n = 0;
    for (const auto& damage : testsupport::packDamages()) {
        if (damage.mounts)
            continue;
        const auto& [pack, entry] = packs[n++ % std::size(packs)];
        const std::string name = pack;
        SCOPED_TRACE(std::string(damage.what) + " in " + name);
        for (const auto& each : packs)
            relinkBuiltPack(each.pack);
        damageGamePack(name, entry, damage);
        EXPECT_EQ(runGame({}, {"BRK_AUTOQUIT_FRAMES=1"}, "stderr.txt"), QNL::unusablePackExitCode);
        EXPECT_NE(QNL::unusablePackExitCode, 0);
        const std::string errors = testsupport::readFile("stderr.txt");
        EXPECT_NE(errors.find("The data pack " + name +
                              " is damaged or cannot be read, so the game cannot start. "
                              "Please reinstall the game to restore " +
                              name + "."),
                  std::string::npos)
            << errors;
        const std::vector<std::string> lines = logMessages();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "\tCan't load [" + name + "]");
        EXPECT_FALSE(contains(lines, "\tprocessing pack msm.pak msm"));
    }
    EXPECT_GE(n, std::size(packs));
}

TEST_F(GameRun, aDamagedGuiEntryStopsTheStartAsAMissingOneAndItsLineNamesPackAndEntry) {
    for (const auto& damage : testsupport::packDamages()) {
        if (!damage.mounts)
            continue;
        SCOPED_TRACE(damage.what);
        damageGamePack("gui.pak", "bkm.scheme", damage);
        EXPECT_EQ(runGame({}, {"BRK_AUTOQUIT_FRAMES=3"}), -1000 - SIGABRT);
        const std::vector<std::string> lines = logMessages();
        expectInOrder(lines, {"start!!!",
                              testsupport::unreadableEntryLine("/GUI/bkm.scheme", "gui.pak", "bkm.scheme"),
                              "file [/GUI/bkm.scheme] NOT FOUND!", "STOP"});
        // The GUI start shows the library's parse error and goes on; the first window stops.
        const size_t stop = indexOf(lines, "STOP");
        ASSERT_NE(stop, std::string::npos);
        EXPECT_NE(lines[stop - 1].find("initBase(WindowManager creat windows)"), std::string::npos)
            << lines[stop - 1];
    }
}

TEST_F(GameRun, earlyExitsGiveTheirCodesAndRunNoShutdown) {
    struct Case {
        const char* fault;
        int exitCode;
        const char* line;
    };
    const Case cases[] = {
        {"BRK_FAULTS=CreateWindowExW=8", 0, nullptr},
        {"BRK_FAULTS=D3D11CreateDevice=0x80004005", 0, "D3D11CreateDevice failed!"},
        // A machine without an OpenGL 4.5 context has no device either.
        {"BRK_FAULTS=eglCreateContext=0x3009", 0, "D3D11CreateDevice failed!"},
        {"BRK_FAULTS=DirectInput8Create=0x80004005", 255, "initInput FAILED!"},
    };
    // Mesa's software driver allocates a block once inside eglInitialize; after a failed
    // context eglTerminate unloads the driver, which leaves that block unreachable to the
    // leak check of a sanitizer build. That case runs without the leak check.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string noLeakCheck = std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> environment{c.fault, "BRK_AUTOQUIT_FRAMES=1"};
        if (std::strstr(c.fault, "eglCreateContext"))
            environment.push_back(noLeakCheck);
        EXPECT_EQ(runGame({}, environment), c.exitCode);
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
    EXPECT_TRUE(contains(lines, "file [/GUI/bkm.scheme] NOT FOUND!"));
    EXPECT_NE(lines[stop - 1].find("initBase(WindowManager creat windows)"), std::string::npos) << lines[stop - 1];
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
    // The report handler is in place once the window is up.
    const bool started = waitForLine(game, "activate window");
    kill(game, SIGSEGV);
    EXPECT_EQ(waitGame(game), 128 + SIGSEGV);
    ASSERT_TRUE(started) << "the game did not reach its window";
    EXPECT_TRUE(anyEndsWith(reportFiles(), ".dmp"));
}

TEST_F(GameRun, sigintSigtermAndSighupCloseTheGameAsClosingItsWindowDoes) {
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo);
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
