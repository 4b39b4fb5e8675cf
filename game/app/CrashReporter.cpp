#include "game/app/CrashReporter.h"

#include "game/citizens/AiTask.h"
#include "game/citizens/Human.h"
#include "game/buildings/Building.h"

#include "game/app/AppSwitches.h"
#include "game/app/Brackenmoor.h"
#include "game/frame/EventSystem.h"
#include "game/script/GameLuaMachine.h"
#include "game/map/GameMap.h"
#include "game/script/ShareToScripts.h"
#include "game/app/SoundEngine.h"
#include "game/app/WndFunc.h"
#include "game/buildings/BuildingGround.h"
#include "game/actions/Action.h"
#include "game/actions/ActionController.h"
#include "game/buildings/ResourceGroup.h"
#include "game/buildings/ResourcePack.h"
#include "game/input/CameraBase.h"
#include "game/render/UndergrowthLayer.h"
#include "game/render/UndergrowthPatch.h"
#include "game/render/WorldRenderer.h"
#include "game/frame/GameFlow.h"
#include "game/ui/WindowOptions.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"
#include "game/terrain/BuildingBaseCell.h"
#include "game/terrain/CollisionModel.h"
#include "game/world/BaseObject.h"
#include "game/world/DebugInfo.h"
#include "game/world/IconsObject.h"
#include "game/world/ResourceOut.h"

#include <Navigation/NavigationErrorInfo.h>
#include <Navigation/PathObject.h>
#include <Navigation/QuadTreePath.h>
#include <engine/core/LockWithin.h>
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/jobs/TaskManager.h>
#include <engine/lua/LuaMachine.h>

#include <plat/text.h>
#include <plat/win.h>

#include <limits.h>
#include <stdio.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace QNL {

const char* const crashBuildVersion = "1.1.4217.g0a1b2c3d";

namespace {

namespace fs = std::filesystem;
using plat::crash::ReportText;

std::wstring widen(const std::string& text) { return plat::base::utf8ToWide(text); }
std::string narrow(const std::wstring& text) { return plat::base::wideToUtf8(text); }

// The version test passes only for the game's own short version text; compared in place, as
// the report must not allocate.
bool isOutdated(const ModInfo& mod) { return std::strcmp(mod.gameVersion.c_str(), gameVersionText) != 0; }

size_t countOutdated(const std::vector<ModInfo>& mods) {
    size_t outdated = 0;
    for (const ModInfo& mod : mods)
        outdated += isOutdated(mod) ? 1 : 0;
    return outdated;
}

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// A rectangle of the navigation update as its four stored numbers n1..n4 (minX, minY, maxX,
// maxY): "n1, n3 | n2, n4".
struct UpdateRect {
    const QuadRect& r;
};

ReportText& operator<<(ReportText& out, const UpdateRect& rect) {
    return out << rect.r.minX << ", " << rect.r.maxX << " | " << rect.r.minY << ", " << rect.r.maxY;
}

template <class T> void item(ReportText& out, const char* label, const T& value) {
    out << "\n\t" << label << ":" << value;
}

// A signed live count as the report's unsigned 64-bit value.
uint64_t counted(int64_t count) {
    return static_cast<uint64_t>(count);
}

bool alwaysDump(void*, plat::crash::ExceptionInfo*, plat::crash::AssertionInfo*) { return true; }

// The crashed thread waits for the report and may hold a lock that the report needs (the
// script state's): the report waits this long for such a lock, then skips what needs it.
constexpr std::chrono::milliseconds lockedSectionWait{200};

// How long the report waits for a step that has to allocate or lock (in other parts of the
// game): it may need the allocator's lock, which the crashed thread may hold for good. The
// slowest such step waits twice for a lock.
constexpr int asideStepWaitMs = 1000;

// Made at installation; runs the report's steps that cannot avoid the allocator.
plat::crash::ReportHelper* reportHelper = nullptr;

// Runs Work on the report's helper within the step wait (or here when there is none, as for
// a report made without the installed handler). False when it did not come back.
template <void (*Work)()> bool runAside(int waitMs = asideStepWaitMs) {
    auto step = [](void*) {
        LogLockWait logLockWait(lockedSectionWait.count());
        Work();
    };
    if (!reportHelper) {
        step(nullptr);
        return true;
    }
    return reportHelper->run(step, nullptr, waitMs);
}

// The report's own lines, made in fixed buffers.
void reportLine(uint64_t level, const char* file, int line, const ReportText& text) {
    if (getLogLevel() <= level)
        writeLogStatement(file, line, text.c_str(), text.size());
}

// The source name of the reporter's own lines.
constexpr const char* reportSource = "MyBreakPad";

#define REPORT_LOG(level, text) reportLine(level, reportSource, __LINE__, text)

// Whether the object registry's lock is free within the wait (it is let go at once: a live
// thread that takes it meanwhile holds it only briefly).
bool objectRegistryFree() {
    if (!lockWithin([] { return objectRegistryMutex.try_lock(); }, lockedSectionWait))
        return false;
    objectRegistryMutex.unlock();
    return true;
}

// The map's level lines. Making a missing map takes the object registry's lock and registers
// the map with the scripts under the state lock; the report takes either only within its wait.
void logLevelInfo() {
    if (GameMap::hasInstance()) {
        GameMap::getInstance()->printLevelInfo();
        return;
    }
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    if (L && !lockStateWithin(L, lockedSectionWait)) {
        QLOG_AS(reportSource, 0) << "LEVEL INFO: skipped, the script state is locked";
        return;
    }
    if (objectRegistryFree())
        GameMap::getInstance()->printLevelInfo();
    else
        QLOG_AS(reportSource, 0) << "LEVEL INFO: skipped, the object registry is locked";
    if (L)
        luamutex_unlock_ex(L);
}

void logScriptMemory() { logLuaMemoryUsage(lockedSectionWait); }
void takeScriptMachine() { GameLuaMachine::getInstance(); }
void takeSoundEngine() { SoundEngine::getInstance(); }
void printGraphicsStatistics() { Graphics::getInstance()->PrintStatistics(); }

// What the report's aside steps hand back; static, so that a step that comes back late
// still writes into live memory.
TaskManager* takenTaskManager = nullptr;
char toolName[256];
std::wstring* modsWarning = nullptr;

void takeTaskManager() { takenTaskManager = TaskManager::getInstance(); }

// The class name of the current tool, or "no action".
void copyToolName(char (&name)[256]) {
    const Action* tool = Game::instance().getActionManager().getAction();
    const std::string text = tool ? tool->getClassName() : std::string("no action");
    const size_t length = std::min(text.size(), sizeof name - 1);
    std::memcpy(name, text.data(), length);
    name[length] = '\0';
}

void takeToolName() { copyToolName(toolName); }

void makeModsWarning() {
    modsWarning = new std::wstring(crashModsWarning(GameLuaMachine::getInstance()->mods));
}

void showModsWarning() { MessageBoxW(nullptr, modsWarning->c_str(), nullptr, MB_OK); }

// The state block; the tool's name is taken by the caller. Without a game object (a fault
// early in the start-up) its lines show the values of a new one.
void writeDiagnostics(ReportText& out, const char* tool, const Game* game) {
    // Read as it stands, without a lock: the updating thread may be writing it.
    const NavigationErrorInfo& navigation = navigationErrorInfo;
    using Rects = NavigationErrorInfo;
    out << "OBJECTS COUNTERS:";
    item(out, "worker", Human::liveCount.load());
    item(out, "animal", Animal::liveCount.load());
    item(out, "building", Building::buildingCounter.load());
    item(out, "task", AiTask::taskCounter.load());
    item(out, "icons object", static_cast<uint64_t>(IconsObject::liveCount.load()));
    item(out, "collision", static_cast<uint64_t>(CollisionModel::liveCount.load()));
    item(out, "event queue", queuedEventCount.load());
    item(out, "camera", CameraBase::liveCount.load());
    item(out, "building ways cell", BuildingBaseCell::liveCount.load());
    item(out, "building ground", BuildingGround::groundCounter.load());
    item(out, "action controller", ActionController::liveCount());
    item(out, "action", Action::liveCount());
    item(out, "resource out", static_cast<uint64_t>(ResourceOut::getLiveCount()));
    item(out, "path object", counted(PathObject::liveCount.load()));
    item(out, "qt path", counted(QuadTreePath::liveCount.load()));
    item(out, "resource pack", counted(ResourcePack::getLiveCount()));
    item(out, "resource groups", counted(ResourceGroup::getLiveCount()));
    item(out, "undergrowth patches", counted(undergrowthPatchCount.load()));
    item(out, "undergrowth layer", counted(undergrowthLayerCount.load()));
    out << "\nOBJECTS SIZE:";
    item(out, "collection points", static_cast<uint64_t>(collectionPoints.size()));
    item(out, "overlays", static_cast<uint64_t>(overlays.size()));
    out << "\nNAVIGATION INFO:";
    item(out, "p clear isl status", navigation.clearIslandsStatus);
    item(out, "p update status", navigation.updateStatus);
    item(out, "last island", navigation.lastIsland);
    item(out, "update rect strong", UpdateRect{navigation.updateRects[Rects::rectStrong]});
    item(out, "update rect strong l", UpdateRect{navigation.updateRects[Rects::rectStrongL]});
    item(out, "update rect smooth", UpdateRect{navigation.updateRects[Rects::rectSmooth]});
    item(out, "update rect restore", UpdateRect{navigation.updateRects[Rects::rectRestore]});
    out << "\nNAVIGATION ERROR INFO:";
    item(out, "p error", navigation.errorBits);
    item(out, "p update status", navigation.errorStatus);
    item(out, "update rect strong", UpdateRect{navigation.errorUpdateRects[Rects::rectStrong]});
    item(out, "update rect strong l", UpdateRect{navigation.errorUpdateRects[Rects::rectStrongL]});
    item(out, "update rect smooth", UpdateRect{navigation.errorUpdateRects[Rects::rectSmooth]});
    item(out, "update rect restore", UpdateRect{navigation.errorUpdateRects[Rects::rectRestore]});
    item(out, "update rect error", UpdateRect{navigation.errorRect});
    item(out, "update n count error", navigation.errorNeighborCount);
    out << "\nGENERAL INFO:";
    item(out, "console enabled", yesNo(consoleEnabled));
    item(out, "prepare game", prepareGameStage.load());
    item(out, "lag comp", yesNo(inputLagCompensation));
    item(out, "action", tool);
    item(out, "mode", game ? game->gameMode : 0);
    item(out, "selection", game ? game->selectedObject : ObjectUID{0});
    item(out, "selection type", game ? game->selectedObjectType : int32_t{SELECTED_NONE});
    item(out, "exit state", yesNo(exitRequested));
    item(out, "bld remove", GameMap::hasInstance() ? GameMap::getInstance()->getBuildingsRemovingCount() : 0);
    item(out, "w follow", yesNo(game && game->getWorkerFollow() != nullptr));
    item(out, "w control", yesNo(game && game->getWorkerControlled() != nullptr));
}

constexpr size_t diagnosticsSize = 16384;
char reportDiagnostics[diagnosticsSize];

// The UTF-8 path of one of the report's files: the prefix + the suffix.
struct ReportPath {
    char storage[PATH_MAX];
    ReportText text{storage, sizeof storage};
};

void copyAndUpload(const char* from, const char* to, const char* type) {
    if (plat::crash::ReportFile::copy(from, to))
        uploadCrashFile(type, to);
}

void writeTasksLogOf(TaskManager* tasks) {
    uint64_t now = 0;
    unsigned workers = 0;
    unsigned recordsPerWorker = 0;
    const uint8_t* records = tasks->copyTasks(now, workers, recordsPerWorker);
    // Written without the C library's streams, whose lock the faulting thread may hold.
    plat::crash::ReportFile out("tasks.log");
    if (!out.isOpen())
        return;
    const uint32_t recordSize = 40;
    char header[24];
    char* at = header;
    auto put = [&at](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            *at++ = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(1, 4);
    put(now, 8);
    put(workers, 4);
    put(recordsPerWorker, 4);
    put(recordSize, 4);
    out.write(header, sizeof header);
    if (records)
        out.write(records, size_t(workers) * recordsPerWorker * recordSize);
}

} // namespace

// Never destroyed: a crash while the program exits still needs it.
const std::wstring& crashDumpFolder() {
    static const std::wstring* folder = [] {
        std::error_code error;
        return new std::wstring(widen(fs::current_path(error).string()) + L"/brakpad");
    }();
    return *folder;
}

// Never destroyed: it has to answer a crash until the process has ended.
plat::crash::ExceptionHandler* crashHandler = nullptr;

plat::crash::ExceptionHandler* initCrashHandler() {
    const std::wstring& folder = crashDumpFolder();
    std::error_code error;
    fs::create_directory(fs::path(narrow(folder)), error);
    if (!reportHelper)
        reportHelper = new plat::crash::ReportHelper();
    crashHandler = new plat::crash::ExceptionHandler(folder, alwaysDump, onCrashDump, nullptr,
                                                     plat::crash::ExceptionHandler::HANDLER_ALL,
                                                     plat::crash::ExceptionHandler::DUMP_NORMAL);
    return crashHandler;
}

int uploadCrashFile(const std::wstring& type, const std::wstring& path) {
    std::map<std::wstring, std::wstring> parameters{{L"version", widen(crashBuildVersion)}, {L"type", type}};
    std::map<std::wstring, std::wstring> files{{type, path}};
    plat::crash::ReportSender sender(L"");
    std::wstring answer;
    const int result = sender.sendCrashReport(L"/crash_report.php", parameters, files, &answer);
    if (result == plat::crash::RESULT_SUCCEEDED) {
        std::error_code error;
        fs::remove(fs::path(narrow(path)), error);
    }
    return result;
}

namespace {

// The sender's own time limit and a margin.
constexpr int uploadWaitMs = 35000;

// One upload handed to the report's helper. Static: a step left running past its wait still
// finds it (later steps are skipped until it comes back).
struct AsideUpload {
    char type[32];
    char path[PATH_MAX];
    int result;
} asideUpload;

} // namespace

int uploadCrashFile(const char* type, const char* path) {
    // Without a target the sender fails at once: nothing to hand over.
    const char* target = getenv("BRK_CRASH_URL");
    if (!target || !*target)
        return plat::crash::RESULT_FAILED;
    ReportText(asideUpload.type, sizeof asideUpload.type) << type;
    ReportText(asideUpload.path, sizeof asideUpload.path) << path;
    asideUpload.result = plat::crash::RESULT_FAILED;
    // The sender allocates: it runs on the helper, which the report waits for only as long
    // as the sender's own limit.
    auto step = [](void* data) {
        AsideUpload& upload = *static_cast<AsideUpload*>(data);
        upload.result = uploadCrashFile(widen(upload.type), widen(upload.path));
    };
    if (!reportHelper) {
        step(&asideUpload);
        return asideUpload.result;
    }
    return reportHelper->run(step, &asideUpload, uploadWaitMs) ? asideUpload.result : plat::crash::RESULT_FAILED;
}

void writeTasksLog() { writeTasksLogOf(TaskManager::getInstance()); }

std::string crashModTag(size_t modCount, size_t outdatedCount) {
    char storage[48];
    ReportText tag(storage, sizeof storage);
    writeCrashModTag(tag, modCount, outdatedCount);
    return tag.c_str();
}

void writeCrashModTag(ReportText& out, size_t modCount, size_t outdatedCount) {
    if (modCount == 0) {
        out << "-vanilla";
        return;
    }
    out << "-mod" << modCount;
    if (outdatedCount > 0)
        out << "-" << outdatedCount;
}

std::wstring crashModsWarning(const std::vector<ModInfo>& mods) {
    const size_t outdated = countOutdated(mods);
    std::wostringstream text;
    text << L"If the crashes continue, try to disable the mods. You have " << mods.size() << L" mods enabled.\n";
    if (outdated == 0)
        return text.str();
    text << outdated << L" of them does not match current version of game and can be outdated:\n\n";
    const size_t limit = outdated < 15 ? 15 : 10;
    size_t written = 0;
    for (const ModInfo& mod : mods) {
        if (!isOutdated(mod))
            continue;
        if (written == limit)
            break;
        text << widen(localize("@" + mod.id + ":title@")) << L" (" << widen(mod.gameVersion) << L")\n";
        ++written;
    }
    if (written < outdated)
        text << L"...and " << (outdated - written) << L" others";
    return text.str();
}

std::string crashDiagnosticsText() {
    char tool[256];
    copyToolName(tool);
    std::string storage(diagnosticsSize, '\0');
    ReportText text(&storage[0], storage.size());
    writeDiagnostics(text, tool, &Game::instance());
    storage.resize(text.size());
    return storage;
}

// From the signal to the end nothing here allocates: the crashed thread may hold the
// allocator's lock. What cannot do without (other parts' accessors and printouts, the tool's
// name, the warning) runs aside within a bounded wait.
bool onCrashDump(const wchar_t* dumpFolder, const wchar_t* dumpId, void*, plat::crash::ExceptionInfo*,
                 plat::crash::AssertionInfo*, bool succeeded) {
    // The faulting thread may have stopped inside a log statement.
    LogLockWait logLockWait(lockedSectionWait.count());
    const bool machine = GameLuaMachine::hasInstance() || runAside<takeScriptMachine>();
    const std::vector<ModInfo>* mods = machine ? &GameLuaMachine::getInstance()->mods : nullptr;
    const size_t modCount = mods ? mods->size() : 0;

    char folderStorage[PATH_MAX];
    ReportText folder(folderStorage, sizeof folderStorage);
    folder << crashDumpFolder().c_str();
    ReportPath prefix;
    prefix.text << folder.c_str() << "/" << crashBuildVersion << "-" << dumpId;
    writeCrashModTag(prefix.text, modCount, mods ? countOutdated(*mods) : 0);
    auto reportFile = [&prefix](const char* suffix, ReportPath& path) -> const char* {
        path.text << prefix.text.c_str() << suffix;
        return path.text.c_str();
    };
    auto parentFile = [&folder](const char* name, ReportPath& path) -> const char* {
        path.text << folder.c_str() << "/../" << name;
        return path.text.c_str();
    };

    // A task manager already made is read here: that needs no lock and no helper.
    TaskManager* tasks = TaskManager::existingInstance();
    if (!tasks && runAside<takeTaskManager>())
        tasks = takenTaskManager;
    if (tasks)
        writeTasksLogOf(tasks);
    {
        ReportPath from, to;
        copyAndUpload(parentFile("tasks.log", from), reportFile(".tasksLog.log", to), "tasks-log");
    }

    char lineStorage[256];
    ReportText line(lineStorage, sizeof lineStorage);
    REPORT_LOG(3, line << "<<<<<<<<<<<< APP CRASH >>>>>>>>>>>>");
    std::strcpy(toolName, "no action");
    // A game object not made yet is not made here: making it allocates.
    Game* game = Game::existingInstance();
    if (game && game->getActionManager().getAction() && !runAside<takeToolName>())
        std::strcpy(toolName, "?");
    ReportText diagnostics(reportDiagnostics, sizeof reportDiagnostics);
    writeDiagnostics(diagnostics, toolName, game);
    REPORT_LOG(0, diagnostics);
    runAside<DebugInfo::printGeneralInfo>();
    runAside<logLevelInfo>();
    runAside<logScriptMemory>();
    line.clear();
    REPORT_LOG(0, line << "APP mem: " << getAppMemUsage());
    runAside<takeSoundEngine>();
    line.clear();
    REPORT_LOG(0, line << soundSourceCount.load() << " sound sources");
    runAside<takeSoundEngine>();
    line.clear();
    REPORT_LOG(0, line << playingSoundCount.load() << " sounds");
    // A fault before the renderer exists must not make a device (and load its drivers) here.
    if (Graphics::hasInstance())
        runAside<printGraphicsStatistics>();

    ReportPath dumpPath;
    reportFile(".dmp", dumpPath);
    char pathLineStorage[PATH_MAX + 48];
    ReportText pathLine(pathLineStorage, sizeof pathLineStorage);
    pathLine << "dump path=" << dumpPath.text.c_str();
    // The kit wrote no dump (its folder missing or not a folder): none is at that path.
    if (!succeeded)
        pathLine << " (the dump could not be written)";
    REPORT_LOG(3, pathLine);
    {
        ReportPath kitDump;
        kitDump.text << dumpFolder << "/" << dumpId << ".dmp";
        rename(kitDump.text.c_str(), dumpPath.text.c_str());
    }
    uploadCrashFile("dump", dumpPath.text.c_str());

    const struct {
        const char* source;
        const char* suffix;
        const char* type;
    } logCopies[] = {{"log.log", ".log", "game-log"},
                     {"saveLog.log", ".SAVE.log", "save-log"},
                     {"CEGUI.log", ".CEGUI.log", "gui-log"}};
    for (const auto& copy : logCopies) {
        ReportPath from, to;
        copyAndUpload(parentFile(copy.source, from), reportFile(copy.suffix, to), copy.type);
    }

    // The player closes the box when they like: only its text is made within the wait.
    if (modCount > 0 && !shutdownStarted && runAside<makeModsWarning>())
        runAside<showModsWarning>(-1);
    return succeeded;
}

} // namespace QNL
