// Processes: command-line splitting, hidden start, snapshots and termination.
#include <plat/testing/Isolation.h>
#include <plat/text.h>
#include <plat/win.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::wstring> split(const wchar_t* line) {
    int count = -1;
    LPWSTR* args = CommandLineToArgvW(line, &count);
    std::vector<std::wstring> result;
    if (!args)
        return result;
    for (int i = 0; i < count; ++i)
        result.push_back(args[i]);
    EXPECT_EQ(args[count], nullptr);
    LocalFree(args);
    return result;
}

// The processes named name that this process started.
std::vector<DWORD> ownChildren(const std::wstring& name) {
    std::vector<DWORD> pids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.szExeFile == name && entry.th32ParentProcessID == GetCurrentProcessId())
            pids.push_back(entry.th32ProcessID);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    CloseHandle(snapshot);
    return pids;
}

template <class Condition> bool waitUntil(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<std::string> echoedLines() {
    std::ifstream in("args_echo.out");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

void linkHelper() {
    fs::create_symlink(fs::path(plat::testing::executableFolder()) / "args_echo", "args_echo");
}

// "<pid> <process group> <session>" as the signal probe wrote them.
struct ProcessIds {
    long pid = 0, group = 0, session = 0;
};

ProcessIds readIds(const std::string& path) {
    ProcessIds ids;
    std::ifstream(path) >> ids.pid >> ids.group >> ids.session;
    return ids;
}

// Runs a helper program to its end (at most 30 s); its exit code, or -1000 - signal.
int runHelper(const std::vector<std::string>& args) {
    const std::string program = plat::testing::executableFolder() + "/" + args[0];
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << args[0] << " did not end within 30 s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
}

} // namespace

TEST(Processes, commandLinesSplitByTheWindowsRules) {
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> args;
    };
    const Case cases[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"prog - 256 0", {L"prog", L"-", L"256", L"0"}},
        {L"prog -save 256 3", {L"prog", L"-save", L"256", L"3"}},
        {L"\"C:\\Program Files\\x.exe\" a", {L"C:\\Program Files\\x.exe", L"a"}},
        {L"C:\\dir\\\"x y", {L"C:\\dir\\\"x", L"y"}},
        {L"prog \"a b\" c", {L"prog", L"a b", L"c"}},
        {L"prog a\"b c\"d e", {L"prog", L"ab cd", L"e"}},
        {L"prog a\\\\\"b c\" d", {L"prog", L"a\\b c", L"d"}},
        {L"prog a\\\\\\\"b", {L"prog", L"a\\\"b"}},
        {L"prog a\\\\b c\\", {L"prog", L"a\\\\b", L"c\\"}},
        {L"prog \"\" x", {L"prog", L"", L"x"}},
        {L"prog \t a \t\t b  ", {L"prog", L"a", L"b"}},
        {L"prog save//my save.lvl", {L"prog", L"save//my", L"save.lvl"}},
        {L"prog \"unclosed arg", {L"prog", L"unclosed arg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.line), c.args) << plat::base::wideToUtf8(c.line);

    const std::vector<std::wstring> empty = split(L"");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(fs::path(empty[0]), fs::canonical("/proc/self/exe"));

    int count = 0;
    EXPECT_EQ(CommandLineToArgvW(L"x", nullptr), nullptr);
    LPWSTR* self = CommandLineToArgvW(nullptr, &count);
    EXPECT_NE(self, nullptr);
    EXPECT_EQ(count, 1);
    LocalFree(self);
}

TEST(Processes, theCommandLineOfThisProcessStartsWithItsProgram) {
    const std::vector<std::wstring> args = split(GetCommandLineW());
    ASSERT_FALSE(args.empty());
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    EXPECT_EQ(args[0], plat::base::utf8ToWide(first));

    plat::win::recordCommandLine("/opt/my game/BrackenmoorSaver", L"-slot 1 256 0");
    EXPECT_EQ(std::wstring(GetCommandLineW()), L"\"/opt/my game/BrackenmoorSaver\" -slot 1 256 0");
    EXPECT_EQ(split(GetCommandLineW()),
              (std::vector<std::wstring>{L"/opt/my game/BrackenmoorSaver", L"-slot", L"1", L"256", L"0"}));
}

TEST(Processes, shellExecuteRunsTheProgramHiddenWithItsExactCommandLine) {
    linkHelper();
    const wchar_t* params = L"-my save 256 \"quoted arg\" a\\\\\"b c\"";
    HINSTANCE started = ShellExecuteW(nullptr, L"open", L"args_echo.exe", params, nullptr, SW_HIDE);
    EXPECT_GT(reinterpret_cast<uintptr_t>(started), 32u);
    ASSERT_TRUE(waitUntil([] { return fs::exists("args_echo.out"); }));
    EXPECT_EQ(echoedLines(), (std::vector<std::string>{plat::base::wideToUtf8(params), "-my", "save", "256",
                                                       "quoted arg", "a\\b c"}));
    EXPECT_TRUE(waitUntil([] { return ownChildren(L"args_echo.exe").empty(); }));
}

TEST(Processes, shellExecuteReportsAMissingProgram) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(
                  ShellExecuteW(nullptr, L"open", L"NoSuchProgram.exe", L"", nullptr, SW_HIDE)),
              uintptr_t(SE_ERR_FNF));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(
                  ShellExecuteW(nullptr, L"open", L"NoSuchProgram", nullptr, nullptr, SW_HIDE)),
              uintptr_t(SE_ERR_FNF));
}

TEST(Processes, snapshotListsTheChildAsExeAndTerminateEndsItWithoutAZombie) {
    linkHelper();
    ASSERT_GT(reinterpret_cast<uintptr_t>(
                  ShellExecuteW(nullptr, L"open", L"args_echo.exe", L"--wait", nullptr, SW_HIDE)),
              32u);
    ASSERT_TRUE(waitUntil([] { return fs::exists("args_echo.out"); }));
    const std::vector<DWORD> children = ownChildren(L"args_echo.exe");
    ASSERT_EQ(children.size(), 1u);

    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, children[0]);
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(TerminateProcess(process, 9));
    EXPECT_TRUE(CloseHandle(process));
    // Reaped by the time TerminateProcess returns: no process and no zombie is left.
    EXPECT_TRUE(ownChildren(L"args_echo.exe").empty());
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(children[0])));
}

// Ctrl+C in a terminal sends SIGINT to the whole foreground process group. A child started
// by ShellExecuteW (the save writer) runs in its own session, so it never gets it and ends
// by its own rules; its starter still gets the signal.
TEST(Processes, aSigintToTheStartersProcessGroupDoesNotReachTheStartedChild) {
    const std::string folder = fs::current_path().string();
    EXPECT_EQ(runHelper({"signal_probe", "leader", folder}), 0)
        << "3 start failed, 4 child not ready, 5 leader missed its signal, 6 the child was ended";
    EXPECT_TRUE(fs::exists("child.done"));
    const ProcessIds leader = readIds("leader.ids");
    const ProcessIds child = readIds("child.ready");
    ASSERT_NE(leader.pid, 0);
    ASSERT_NE(child.pid, 0);
    EXPECT_EQ(leader.group, leader.pid);
    EXPECT_NE(child.group, leader.group);
    EXPECT_EQ(child.session, child.pid);
    EXPECT_NE(child.session, leader.session);
}

TEST(Processes, snapshotAndOpenProcessRefuseBadRequests) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry;
    entry.dwSize = 100;
    EXPECT_FALSE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
    entry.dwSize = sizeof(entry);
    bool foundSelf = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        foundSelf |= entry.th32ProcessID == GetCurrentProcessId();
    EXPECT_TRUE(foundSelf);
    CloseHandle(snapshot);

    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, 0x3FFFFFF0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
