// The crash reporter: installs the crash kit's handler, and at a fault or a stop writes the
// game's state into the log, renames the dump after the build and the mods, copies the logs
// beside it into "brakpad" and uploads every file. The report allocates nothing itself (the
// crashed thread may hold the allocator's lock): what must allocate runs on a helper thread
// made at installation, which the report waits for only a bounded time.
#pragma once

#include "game/store/ModInfo.h"

#include <plat/crash.h>

#include <string>
#include <vector>

namespace QNL {

// Sent with every upload; heads the names of the files left in the dump folder.
extern const char* const crashBuildVersion;

// Makes and creates the dump folder and installs the handler, which is never removed.
plat::crash::ExceptionHandler* initCrashHandler();
extern plat::crash::ExceptionHandler* crashHandler;
// The working directory at first use + "/brakpad".
const std::wstring& crashDumpFolder();
// The kit's dump callback; returns succeeded.
bool onCrashDump(const wchar_t* dumpFolder, const wchar_t* dumpId, void* context,
                 plat::crash::ExceptionInfo* exceptionInfo, plat::crash::AssertionInfo* assertionInfo,
                 bool succeeded);
// Posts one file with its type; deletes it when the upload succeeded. Returns the kit's result.
int uploadCrashFile(const std::wstring& type, const std::wstring& path);
// The same for the report: the upload, which allocates, runs on the report's helper thread
// within the sender's time limit; without BRK_CRASH_URL it fails at once.
int uploadCrashFile(const char* type, const char* path);
// Writes "tasks.log" from the task manager's worker records.
void writeTasksLog();

// "-vanilla", "-mod<N>" or "-mod<N>-<K>" for N enabled mods of which K are outdated.
std::string crashModTag(size_t modCount, size_t outdatedCount);
void writeCrashModTag(plat::crash::ReportText& out, size_t modCount, size_t outdatedCount);
// The warning shown when mods are enabled; titles are looked up through the localization.
std::wstring crashModsWarning(const std::vector<ModInfo>& mods);
// The state block the reporter logs at a crash.
std::string crashDiagnosticsText();

} // namespace QNL
