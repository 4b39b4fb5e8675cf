// The save writer started on its own: its command line, and runs while no game is there.
#include "SaverTestSupport.h"

#include <plat/testing/Isolation.h>
#include <plat/text.h>
#include <plat/win.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

using namespace savertest;

namespace {

// Runs the save writer with the shell words given and returns its exit code.
int runSaver(const std::string& words) {
    const int status = std::system(("./BrackenmoorSaver " + words + " >/dev/null 2>&1").c_str());
    return (status & 0x7f) == 0 ? (status >> 8) & 0xff : -1;
}

} // namespace

TEST(SaverCommandLine, badArgumentsAndRunsWithoutAGameAreLoggedAndExitWithOne) {
    prepareWorkFolder();
    struct Case {
        std::string words;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"", {"Argument count: 1", "Bad arguments!"}},
        {"a b", {"Argument count: 3", "Bad arguments!"}},
        {"a b c d e", {"Argument count: 6", "Bad arguments!"}},
        {"- 256 0",
         {"Argument count: 4", "START SAVE", "ERROR! function: OpenEvent process, error: 2", "SAVE FAILED"}},
        {"save//slot.lvl",
         {"Argument count: 2", "START LOAD", "ERROR! function: OpenEvent process, error: 2", "LOAD FAILED"}},
        {"-slot 1a 3", {"Argument count: 4", "ERROR: can't convert [1a] to an unsigned number"}},
        // The user-map count is converted before the land size.
        {"-slot 1a x3", {"Argument count: 4", "ERROR: can't convert [x3] to an unsigned number"}},
        {"-slot 256 -1", {"Argument count: 4", "ERROR: can't convert [-1] to an unsigned number"}},
        {"-slot 4294967296 0",
         {"Argument count: 4", "ERROR: can't convert [4294967296] to an unsigned number"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runSaver(c.words), 1) << c.words;
        // Each run truncates the log of the one before.
        EXPECT_EQ(logMessages(), c.log) << c.words;
    }
}

TEST(SaverCommandLine, eventsWithoutTheMappingFailTheOpenAtTheMappingAndAreSetAtTheEnd) {
    prepareWorkFolder();
    HANDLE process = CreateEventW(nullptr, FALSE, FALSE, L"S_SHARE_EVENT_PROCESS");
    HANDLE terminate = CreateEventW(nullptr, FALSE, FALSE, L"S_SHARE_EVENT_TERMINATE");
    ASSERT_TRUE(process && terminate);
    EXPECT_EQ(runSaver("save//slot.lvl"), 1);
    EXPECT_EQ(logMessages(),
              (std::vector<std::string>{"Argument count: 2", "START LOAD",
                                        "ERROR! , function: OpenFileMapping, error: 2", "LOAD FAILED"}));
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(terminate, 0), WAIT_OBJECT_0);
    CloseHandle(process);
    CloseHandle(terminate);
}

TEST(SaverLink, killProcessByNameEndsEveryRunningCopyOfTheProgram) {
    // A program of a name no other test uses, so that parallel tests keep their save writers.
    const std::string name = "stale" + std::to_string(GetCurrentProcessId());
    fs::copy_file(fs::path(plat::testing::executableFolder()) / "args_echo", name);
    fs::permissions(name, fs::perms::owner_exec, fs::perm_options::add);
    const std::wstring program = plat::base::utf8ToWide(name) + L".exe";
    for (int copy = 0; copy < 2; ++copy)
        ASSERT_GT(reinterpret_cast<uintptr_t>(
                      ShellExecuteW(nullptr, L"open", program.c_str(), L"--wait", nullptr, SW_HIDE)),
                  32u);
    const auto running = [&program] {
        int found = 0;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
        PROCESSENTRY32W entry;
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            found += program == entry.szExeFile;
        CloseHandle(snapshot);
        return found;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(running(), 2);
    killProcessByName(program);
    EXPECT_EQ(running(), 0);
}

TEST(SaverLink, killProcessByNameLeavesAWriterThatAnotherProcessStarted) {
    const std::string name = "other" + std::to_string(GetCurrentProcessId());
    fs::copy_file(fs::path(plat::testing::executableFolder()) / "args_echo", name);
    fs::permissions(name, fs::perms::owner_exec, fs::perm_options::add);
    const std::wstring program = plat::base::utf8ToWide(name) + L".exe";
    // Another game's copy: started through a shell that ends at once, so it is not our child.
    ASSERT_EQ(std::system(("sh -c './" + name + " --wait >/dev/null 2>&1 & echo $! > other.pid'").c_str()), 0);
    pid_t other = 0;
    std::ifstream("other.pid") >> other;
    ASSERT_GT(other, 0);
    ASSERT_GT(reinterpret_cast<uintptr_t>(ShellExecuteW(nullptr, L"open", program.c_str(), L"--wait", nullptr, SW_HIDE)),
              32u);
    const auto running = [&program](bool ours) {
        int found = 0;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
        PROCESSENTRY32W entry;
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            found += program == entry.szExeFile && (entry.th32ParentProcessID == GetCurrentProcessId()) == ours;
        CloseHandle(snapshot);
        return found;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((running(true) < 1 || running(false) < 1) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(running(true), 1);
    ASSERT_EQ(running(false), 1);
    killProcessByName(program);
    EXPECT_EQ(running(true), 0);
    EXPECT_EQ(running(false), 1);
    kill(other, SIGKILL);
}
