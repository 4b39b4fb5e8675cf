// Processes: hidden start of a program, the command line and its splitting, process
// snapshots and termination.
//
// ShellExecuteW resolves "X.exe" against the working directory (or "X" when "X.exe" does
// not exist), splits the parameters by the CommandLineToArgvW rules into the child's argv
// and hands the parameter text verbatim to the child in BRK_WIN_CMDLINE. Children start
// with standard input and output on /dev/null and are reaped by the layer, so none is left
// as a zombie.
#pragma once

#include "plat/win/types.h"

#include <cstdint>
#include <string>

using LPWSTR = wchar_t*;
using HLOCAL = void*;

// ShellExecuteW results at or below 32 are errors.
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_NOASSOC = 31;

// Starts file with the "open" operation (or a null operation). The directory, when given,
// becomes the child's working directory; the show command is ignored (nothing shows).
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCommand);

// Splits a command line by the Windows rules. The first token is the program: it ends at the
// first blank, or at its closing quote, without backslash processing. Further arguments are
// separated by blanks (space, tab) outside quotes; 2n backslashes before a quote give n
// backslashes and the quote toggles quoting; 2n+1 backslashes before a quote give n
// backslashes and a literal quote; other backslashes are literal. An empty command line
// gives the path of the running program. The array is released with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argCount);
HLOCAL LocalFree(HLOCAL memory);

// The whole command line of this process: the program, a blank and the arguments.
LPWSTR GetCommandLineW();
DWORD GetCurrentProcessId();

// Process snapshots.
inline constexpr DWORD MAX_PATH = 260;
inline constexpr DWORD TH32CS_SNAPHEAPLIST = 0x1;
inline constexpr DWORD TH32CS_SNAPPROCESS = 0x2;
inline constexpr DWORD TH32CS_SNAPTHREAD = 0x4;
inline constexpr DWORD TH32CS_SNAPMODULE = 0x8;
inline constexpr DWORD TH32CS_SNAPALL = 0xF;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_BAD_LENGTH = 24;

// One running process. szExeFile is the base name of its program, with ".exe" appended
// when the name has no extension. dwSize must be sizeof(PROCESSENTRY32W) before the first read.
struct PROCESSENTRY32W {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    uintptr_t th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    wchar_t szExeFile[MAX_PATH];
};

// Takes a snapshot of the running processes (any flags; processes are always listed).
// INVALID_HANDLE_VALUE on failure. Close it with CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry);

inline constexpr DWORD PROCESS_TERMINATE = 0x0001;

// NULL with ERROR_INVALID_PARAMETER for a process that does not exist, ERROR_ACCESS_DENIED
// for one that may not be signalled.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// Kills the process (the exit code cannot be chosen: it ends by signal 9). Returns once the
// process has ended (a child of this process: once it has been reaped), or after 5 s.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

namespace plat::win {

// Records the program path and the rest of the command line for GetCommandLineW; main()
// calls it. Without it GetCommandLineW rebuilds the line from the process's arguments.
void recordCommandLine(const std::string& programPath, const std::wstring& arguments);

} // namespace plat::win
