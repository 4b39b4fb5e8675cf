// Processes: ShellExecuteW, the command line, snapshots from /proc, OpenProcess and
// TerminateProcess.
#include "plat/win/shell.h"

#include "plat/text.h"
#include "plat/win/ipc.h"
#include "win/Handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace plat::win {

namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Splits text into arguments by the Windows rules; with programFirst the first token is
// read by the program-name rule.
std::vector<std::wstring> splitArguments(const std::wstring& text, bool programFirst) {
    std::vector<std::wstring> args;
    size_t i = 0;
    const size_t n = text.size();
    if (programFirst) {
        std::wstring program;
        if (i < n && text[i] == L'"') {
            ++i;
            while (i < n && text[i] != L'"')
                program.push_back(text[i++]);
            if (i < n)
                ++i;
        } else {
            while (i < n && !isBlank(text[i]))
                program.push_back(text[i++]);
        }
        args.push_back(program);
    }
    for (;;) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        std::wstring arg;
        bool quoted = false;
        while (i < n && (quoted || !isBlank(text[i]))) {
            if (text[i] == L'\\') {
                size_t backslashes = 0;
                while (i < n && text[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < n && text[i] == L'"') {
                    arg.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        arg.push_back(L'"');
                        ++i;
                    }
                } else {
                    arg.append(backslashes, L'\\');
                }
                continue;
            }
            if (text[i] == L'"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(text[i++]);
        }
        args.push_back(arg);
    }
    return args;
}

// Quotes one argument so that the Windows rules give it back unchanged.
std::wstring quoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::string selfExecutable() {
    char path[4096];
    ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
    return len > 0 ? std::string(path, static_cast<size_t>(len)) : std::string();
}

// --- the command line -------------------------------------------------------------------

std::mutex commandLineLock;
std::wstring* recordedCommandLine = nullptr;

std::wstring commandLineFromProc() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring line;
    size_t start = 0;
    bool first = true;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        if (!first)
            line.push_back(L' ');
        line += quoteArgument(base::utf8ToWide(all.substr(start, end - start)));
        first = false;
        start = end + 1;
    }
    return line;
}

// --- children and their reaping ---------------------------------------------------------

// Children started here that have not been reaped yet; each has a detached thread that
// waits for exactly that child (never for any child, which would steal other waits).
struct Children {
    std::mutex lock;
    std::condition_variable reaped;
    std::set<pid_t> running;
};

Children& children() {
    static Children* all = new Children;
    return *all;
}

void reapLater(pid_t pid) {
    {
        std::lock_guard<std::mutex> guard(children().lock);
        children().running.insert(pid);
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> guard(children().lock);
        children().running.erase(pid);
        children().reaped.notify_all();
    }).detach();
}

// Waits until a child started here has been reaped; false when it is no child of ours.
bool waitUntilReaped(pid_t pid, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(children().lock);
    if (!children().running.count(pid))
        return false;
    children().reaped.wait_for(guard, limit, [pid] { return !children().running.count(pid); });
    return true;
}

// --- /proc ---------------------------------------------------------------------------------

struct ProcStat {
    char state = '?';
    pid_t parent = 0;
    long threads = 0;
    std::string comm;
};

bool readProcStat(pid_t pid, ProcStat& stat) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return false;
    size_t open = text.find('(');
    size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    stat.comm = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field)
        fields.push_back(field);
    // fields[0] is the state (stat field 3), fields[1] the parent, fields[17] the threads.
    if (fields.size() < 18)
        return false;
    stat.state = fields[0][0];
    stat.parent = static_cast<pid_t>(std::atol(fields[1].c_str()));
    stat.threads = std::atol(fields[17].c_str());
    return true;
}

std::string programName(pid_t pid, const std::string& comm) {
    char path[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t len = readlink(link.c_str(), path, sizeof path - 1);
    std::string name;
    if (len > 0) {
        name.assign(path, static_cast<size_t>(len));
        const std::string deleted = " (deleted)";
        if (name.size() > deleted.size() &&
            name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
            name.resize(name.size() - deleted.size());
        name = name.substr(name.rfind('/') + 1);
    } else {
        name = comm;
    }
    if (name.find('.') == std::string::npos)
        name += ".exe";
    return name;
}

struct Snapshot : Object {
    std::vector<PROCESSENTRY32W> entries;
    size_t next = 0;
};

struct Process : Object {
    pid_t pid = 0;
    int pidfd = -1;
    ~Process() override {
        if (pidfd >= 0)
            close(pidfd);
    }
};

bool processEnded(pid_t pid) {
    ProcStat stat;
    return !readProcStat(pid, stat) || stat.state == 'Z' || stat.state == 'X';
}

BOOL readEntry(HANDLE snapshot, PROCESSENTRY32W* entry, bool first) {
    auto shot = findHandleAs<Snapshot>(snapshot);
    if (!shot)
        return FALSE;
    if (!entry || entry->dwSize != sizeof(PROCESSENTRY32W)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (first)
        shot->next = 0;
    if (shot->next >= shot->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *entry = shot->entries[shot->next++];
    return TRUE;
}

} // namespace

void recordCommandLine(const std::string& programPath, const std::wstring& arguments) {
    std::wstring line = quoteArgument(base::utf8ToWide(programPath));
    if (!arguments.empty())
        line += L" " + arguments;
    std::lock_guard<std::mutex> guard(commandLineLock);
    if (!recordedCommandLine)
        recordedCommandLine = new std::wstring;
    *recordedCommandLine = line;
}

} // namespace plat::win

using namespace plat::win;

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int) {
    auto result = [](int code) { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(code)); };
    if (operation && std::wstring(operation) != L"open")
        return result(SE_ERR_NOASSOC);
    if (!file || !*file)
        return result(SE_ERR_FNF);

    std::string path = plat::base::wideToUtf8(file);
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string exe = ".exe";
        if (path.size() <= exe.size() || path.compare(path.size() - exe.size(), exe.size(), exe) != 0)
            return result(SE_ERR_FNF);
        path.resize(path.size() - exe.size());
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return result(SE_ERR_FNF);
    }
    if (path.find('/') == std::string::npos)
        path = "./" + path;
    // The program runs from the directory given, but is found from ours.
    if (path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }

    const std::wstring params = parameters ? parameters : L"";
    std::vector<std::string> argStore{path};
    for (const std::wstring& arg : splitArguments(params, false))
        argStore.push_back(plat::base::wideToUtf8(arg));
    std::vector<char*> argv;
    for (std::string& arg : argStore)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** env = environ; *env; ++env)
        if (std::strncmp(*env, "BRK_WIN_CMDLINE=", 16) != 0)
            envStore.push_back(*env);
    envStore.push_back("BRK_WIN_CMDLINE=" + plat::base::wideToUtf8(params));
    std::vector<char*> envp;
    for (std::string& entry : envStore)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    std::string workDir = directory && *directory ? plat::base::wideToUtf8(directory) : std::string();
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigmask(&attributes, &noneBlocked);
    // Its own session: no signal of the terminal (Ctrl+C, Ctrl+Z, hang-up) and no signal
    // sent to this process's group reaches the child. It stays our child: reaped, waited for
    // and terminated as before.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    int err = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (err != 0) {
        setLastErrorFromErrno(err);
        return result(err == ENOENT ? SE_ERR_FNF : SE_ERR_ACCESSDENIED);
    }
    reapLater(pid);
    return result(42);
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argCount) {
    if (!argCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> args;
    if (!commandLine || !*commandLine)
        args.push_back(plat::base::utf8ToWide(selfExecutable()));
    else
        args = splitArguments(commandLine, true);

    // One block: the pointer array, then the strings, so that one LocalFree releases all.
    size_t chars = 0;
    for (const std::wstring& arg : args)
        chars += arg.size() + 1;
    const size_t pointers = (args.size() + 1) * sizeof(LPWSTR);
    auto* block = static_cast<unsigned char*>(std::malloc(pointers + chars * sizeof(wchar_t)));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto** table = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<wchar_t*>(block + pointers);
    for (size_t i = 0; i < args.size(); ++i) {
        table[i] = text;
        std::wmemcpy(text, args[i].c_str(), args[i].size() + 1);
        text += args[i].size() + 1;
    }
    table[args.size()] = nullptr;
    *argCount = static_cast<int>(args.size());
    return table;
}

HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

LPWSTR GetCommandLineW() {
    std::lock_guard<std::mutex> guard(commandLineLock);
    if (!recordedCommandLine)
        recordedCommandLine = new std::wstring(commandLineFromProc());
    return recordedCommandLine->data();
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

HANDLE CreateToolhelp32Snapshot(DWORD, DWORD) {
    DIR* proc = opendir("/proc");
    if (!proc) {
        setLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    auto shot = std::make_shared<Snapshot>();
    while (dirent* item = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(item->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        ProcStat stat;
        // Gone meanwhile, or ended and waiting to be reaped: not a running process.
        if (!readProcStat(static_cast<pid_t>(pid), stat) || stat.state == 'Z' || stat.state == 'X')
            continue;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(PROCESSENTRY32W);
        entry.th32ProcessID = static_cast<DWORD>(pid);
        entry.cntThreads = static_cast<DWORD>(stat.threads);
        entry.th32ParentProcessID = static_cast<DWORD>(stat.parent);
        std::wstring name = plat::base::utf8ToWide(programName(static_cast<pid_t>(pid), stat.comm));
        name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
        std::wmemcpy(entry.szExeFile, name.c_str(), name.size() + 1);
        shot->entries.push_back(entry);
    }
    closedir(proc);
    return addHandle(shot);
}

BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry) {
    return readEntry(snapshot, entry, true);
}

BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry) {
    return readEntry(snapshot, entry, false);
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    const pid_t pid = static_cast<pid_t>(processId);
    if (pid <= 0 || kill(pid, 0) != 0) {
        SetLastError(pid > 0 && errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto process = std::make_shared<Process>();
    process->pid = pid;
#ifdef SYS_pidfd_open
    process->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    return addHandle(process);
}

BOOL TerminateProcess(HANDLE handle, UINT) {
    auto process = findHandleAs<Process>(handle);
    if (!process)
        return FALSE;
    int sent = -1;
#ifdef SYS_pidfd_send_signal
    if (process->pidfd >= 0)
        sent = static_cast<int>(syscall(SYS_pidfd_send_signal, process->pidfd, SIGKILL, nullptr, 0));
    else
#endif
        sent = kill(process->pid, SIGKILL);
    if (sent != 0) {
        // A process that has ended already counts as terminated.
        if (errno == ESRCH)
            return TRUE;
        setLastErrorFromErrno(errno);
        return FALSE;
    }
    const auto limit = std::chrono::milliseconds(5000);
    if (waitUntilReaped(process->pid, limit))
        return TRUE;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!processEnded(process->pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TRUE;
}
