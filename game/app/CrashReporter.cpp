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

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

namespace QNL {

const char* const crashBuildVersion = "1.1.4217.g0a1b2c3d";

namespace {

namespace fs = std::filesystem;

std::wstring widen(const std::string& text) { return plat::base::utf8ToWide(text); }
std::string narrow(const std::wstring& text) { return plat::base::wideToUtf8(text); }

bool copyOver(const std::wstring& from, const std::wstring& to) {
    std::error_code error;
    return fs::copy_file(fs::path(narrow(from)), fs::path(narrow(to)), fs::copy_options::overwrite_existing, error) &&
           !error;
}

void copyAndUpload(const std::wstring& from, const std::wstring& to, const wchar_t* type) {
    if (copyOver(from, to))
        uploadCrashFile(type, to);
}

bool isOutdated(const ModInfo& mod) { return mod.checkGameVersion() != 1; }

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// A rectangle of the navigation update as its four stored numbers n1..n4 (minX, minY, maxX,
// maxY): "n1, n3 | n2, n4".
struct UpdateRect {
    const QuadRect& r;
};

std::ostream& operator<<(std::ostream& out, const UpdateRect& rect) {
    return out << rect.r.minX << ", " << rect.r.maxX << " | " << rect.r.minY << ", " << rect.r.maxY;
}

template <class T> void item(std::ostringstream& out, const char* label, const T& value) {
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
        QLOG(0) << "LEVEL INFO: skipped, the script state is locked";
        return;
    }
    if (objectRegistryFree())
        GameMap::getInstance()->printLevelInfo();
    else
        QLOG(0) << "LEVEL INFO: skipped, the object registry is locked";
    if (L)
        luamutex_unlock_ex(L);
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
    const int result =
        sender.sendCrashReport(L"/crash_report.php", parameters, files, &answer);
    if (result == plat::crash::RESULT_SUCCEEDED) {
        std::error_code error;
        fs::remove(fs::path(narrow(path)), error);
    }
    return result;
}

void writeTasksLog() {
    uint64_t now = 0;
    unsigned workers = 0;
    unsigned recordsPerWorker = 0;
    const uint8_t* records = TaskManager::getInstance()->copyTasks(now, workers, recordsPerWorker);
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

std::string crashModTag(size_t modCount, size_t outdatedCount) {
    if (modCount == 0)
        return "-vanilla";
    std::string tag = "-mod" + std::to_string(modCount);
    if (outdatedCount > 0)
        tag += "-" + std::to_string(outdatedCount);
    return tag;
}

std::wstring crashModsWarning(const std::vector<ModInfo>& mods) {
    size_t outdated = 0;
    for (const ModInfo& mod : mods)
        outdated += isOutdated(mod) ? 1 : 0;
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
    // Read as it stands, without a lock: the updating thread may be writing it.
    const NavigationErrorInfo& navigation = navigationErrorInfo;
    using Rects = NavigationErrorInfo;
    std::ostringstream out;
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
    Game& game = Game::instance();
    const Action* tool = game.getActionManager().getAction();
    item(out, "prepare game", prepareGameStage.load());
    item(out, "lag comp", yesNo(inputLagCompensation));
    item(out, "action", tool ? tool->getClassName() : std::string("no action"));
    item(out, "mode", game.gameMode);
    item(out, "selection", game.selectedObject);
    item(out, "selection type", game.selectedObjectType);
    item(out, "exit state", yesNo(exitRequested));
    item(out, "bld remove", GameMap::hasInstance() ? GameMap::getInstance()->getBuildingsRemovingCount() : 0);
    item(out, "w follow", yesNo(game.getWorkerFollow() != nullptr));
    item(out, "w control", yesNo(game.getWorkerControlled() != nullptr));
    return out.str();
}

bool onCrashDump(const wchar_t* dumpFolder, const wchar_t* dumpId, void*, plat::crash::ExceptionInfo*,
                 plat::crash::AssertionInfo*, bool succeeded) {
    // The faulting thread may have stopped inside a log statement.
    LogLockWait logLockWait(lockedSectionWait.count());
    const std::vector<ModInfo>& mods = GameLuaMachine::getInstance()->mods;
    size_t outdated = 0;
    for (const ModInfo& mod : mods)
        outdated += isOutdated(mod) ? 1 : 0;
    const std::wstring& folder = crashDumpFolder();
    const std::wstring parent = folder + L"/../";
    const std::wstring prefix =
        folder + L"/" + widen(crashBuildVersion) + L"-" + dumpId + widen(crashModTag(mods.size(), outdated));

    writeTasksLog();
    copyAndUpload(parent + L"tasks.log", prefix + L".tasksLog.log", L"tasks-log");

    QLOG(3) << "<<<<<<<<<<<< APP CRASH >>>>>>>>>>>>";
    QLOG(0) << crashDiagnosticsText();
    DebugInfo::printGeneralInfo();
    logLevelInfo();
    logLuaMemoryUsage(lockedSectionWait);
    QLOG(0) << "APP mem: " << getAppMemUsage();
    SoundEngine::getInstance();
    QLOG(0) << soundSourceCount.load() << " sound sources";
    SoundEngine::getInstance();
    QLOG(0) << playingSoundCount.load() << " sounds";
    // A fault before the renderer exists must not make a device (and load its drivers) here.
    if (Graphics::hasInstance())
        Graphics::getInstance()->PrintStatistics();

    const std::wstring dumpPath = prefix + L".dmp";
    QLOG(3) << "dump path=" << narrow(dumpPath);
    std::error_code error;
    fs::rename(fs::path(narrow(std::wstring(dumpFolder) + L"/" + dumpId + L".dmp")), fs::path(narrow(dumpPath)),
               error);
    uploadCrashFile(L"dump", dumpPath);

    copyAndUpload(parent + L"log.log", prefix + L".log", L"game-log");
    copyAndUpload(parent + L"saveLog.log", prefix + L".SAVE.log", L"save-log");
    copyAndUpload(parent + L"CEGUI.log", prefix + L".CEGUI.log", L"gui-log");

    if (!mods.empty() && !shutdownStarted)
        MessageBoxW(nullptr, crashModsWarning(mods).c_str(), nullptr, MB_OK);
    return succeeded;
}

} // namespace QNL
