#include "game/app/Brackenmoor.h"

#include "game/app/AppSwitches.h"
#include "game/app/BloomConfig.h"
#include "game/app/CrashReporter.h"
#include "game/config/GameConfig.h"
#include "game/world/GameTime.h"
#include "game/input/GameInput.h"
#include "game/config/LanguageManager.h"
#include "game/app/MusicTrackEndReceiver.h"
#include "game/script/ShareToScripts.h"
#include "game/app/SoundEngine.h"
#include "game/world/StatusIcons.h"
#include "game/store/Steam.h"
#include "game/app/UserSettings.h"
#include "game/ui/WindowOptions.h"
#include "game/app/WndFunc.h"
#include "game/store/Workshop.h"

#include <engine/jobs/AsyncJob.h>
#include <engine/render/DiscreteCard.h>
#include <engine/render/Graphics.h>
#include <engine/core/Guarded.h>
#include <engine/render/HardwareQuery.h>
#include <engine/core/Log.h>
#include <engine/render/PerfCounters.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderOptions.h>
#include <engine/scene/RenderQueuePool.h>
#include <engine/render/RenderView.h>
#include <engine/core/StringUtils.h>
#include <engine/jobs/TaskManager.h>

#include <plat/d3d11.h>
#include <plat/sound.h>
#include <plat/trove.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

bool mountDataPacks(std::wstring* failedPack) {
    const std::vector<std::pair<std::wstring, std::wstring>> dataPacks = {
        {L"textures.pak", L"textures"}, {L"scripts.pak", L"scripts"},     {L"shaders.pak", L"shaders"},
        {L"models.pak", L"models"},     {L"materials.pak", L"materials"}, {L"gui.pak", L"GUI"},
        {L"cfg.pak", L"cfg"},           {L"anim.pak", L"anim"},           {L"msm.pak", L"msm"},
    };

    QLOG(0) << "read packs:";
    for (const auto& entry : dataPacks) {
        const std::wstring& packW = entry.first;
        const std::wstring& folderW = entry.second;
        const std::string pack = QNL::wideToUtf8(packW);
        const std::string folder = QNL::wideToUtf8(folderW);
        QLOG(0) << "\tprocessing pack " << pack << " " << folder;

        bool exists = false;
        QNL::guardedStep(QNL_HERE, "Trove::get()->FileExist( " + pack + ")",
                         [&] { exists = Trove::get()->FileExist(packW); });
        if (!exists) {
            QLOG(0) << "\tCan't find pack [" << pack << "]";
            continue;
        }

        std::vector<std::wstring> files;
        QNL::guardedStep(QNL_HERE, "Trove::get()->GetFiles(), " + folder,
                         [&] { Trove::get()->GetFiles(folderW, files); });
        if (!files.empty()) {
            std::string list;
            for (const auto& file : files)
                list += QNL::wideToUtf8(file) + " ";
            QLOG(0) << "\tFolder with pack's name [" << pack << "] files list:\n" << list;
        }

        int checksum = 0;
        TROVE_RESULT result = TROVE_OK;
        QNL::guardedStep(QNL_HERE, "Trove::get()->AddFolder(), " + pack + ", " + folder,
                         [&] { result = Trove::get()->AddFolder(packW, folderW, checksum); });
        if (result != TROVE_OK) {
            QLOG(0) << "\tCan't load [" << pack << "]";
            if (failedPack)
                *failedPack = packW;
            return false;
        }
        QLOG(0) << "\tOpen [" << pack << "] crc: " << checksum;
    }
    return true;
}

namespace QNL {

bool shutdownStarted = false;
std::shared_ptr<AsyncJob> saveJob;
bool exitRequested = false;
RefPtr<RenderView> renderView;
float soundVolume = 1.0f;

int workersIconsMode = 0;
int buildingsIconsMode = 0;
float mouseSensitivity = 1.0f;
float mouseSensitivityChar = 1.0f;
bool mouseSensitivityCharEnabled = false;
bool mouseInversion = false;
bool logSoundAssist = true;
bool mouseRightHanded = true;
bool vsyncEnabled = false;
uint32_t appTimeMs = 0;
plat::misc::MarkerSeries markerSeries;
irrklang::ISound* ambientBirdsSound = nullptr;
irrklang::ISound* ambientNightSound = nullptr;
PostEffectHDR* g_postEffectHDR = nullptr;
PostEffectDOF* g_postEffectDOF = nullptr;
PostEffectFXAA* g_postEffectFXAA = nullptr;
PostEffectColorGrading* g_postEffectColorGrading = nullptr;

// ---- start-up ----

void* xmlAllocate(size_t size) {
    try {
        return new char[size];
    } catch (const std::bad_alloc& e) {
        QLOG(3) << "allocate caught: [" << e.what() << "] on allocation " << size
                << " bytes (hint=" << static_cast<const void*>(nullptr) << ")";
    } catch (...) {
        QLOG(3) << "bad allocation of " << size << " bytes (hint=" << static_cast<const void*>(nullptr) << ")";
    }
    return nullptr;
}

void xmlDeallocate(void* block) {
    delete[] static_cast<char*>(block);
}

void readSwitches(const wchar_t* commandLine) {
    // Each wide character cut to its low byte; a switch counts wherever its text occurs.
    std::string narrow;
    for (const wchar_t* c = commandLine; c && *c; ++c)
        narrow += static_cast<char>(*c & 0xFF);
    debugModeEnabled = narrow.find("-debug") != std::string::npos;
    consoleEnabled = narrow.find("-console") != std::string::npos;
    if (debugModeEnabled) {
        QLOG(0) << "DEBUG MODE ENABLED!";
    }
    if (consoleEnabled) {
        QLOG(0) << "CONSOLE ENABLED!";
    }
}

void readUserSettingValues() {
    workersIconsMode = parseIconsMode(UserSettings::getValue("WorkersIconsMode", "icon_alpha"));
    buildingsIconsMode = parseIconsMode(UserSettings::getValue("BuildingsIconsMode", "icon_alpha"));
    temperatureCelsius = isTemperatureCelsius(UserSettings::getValue("TemperatureMode", "temp_c"));
    mouseSensitivity = UserSettings::getFloat("MouseSensitivity", 0.6f);
    mouseSensitivityChar = UserSettings::getFloat("MouseSensitivityChar", 0.6f);
    mouseSensitivityCharEnabled = UserSettings::getBool("MouseSensitivityCharEnabled", false);
    mouseInversion = UserSettings::getBool("MouseInversion", false);
    logSoundAssist = UserSettings::getBool("LogSoundAssist", true);
    mouseRightHanded = !UserSettings::getBool("MouseLeftHand", false);
    soundVolume = UserSettings::getFloat("Sound", 1.0f);
    musicVolume = UserSettings::getFloat("Music", 1.0f);
    vsyncEnabled = UserSettings::getBool("VSyncEnabled", false);
}

namespace {

void doNothingAtWorkerStart() {}

// Starts a looping ambient sound, silent until the frame gives it its volume.
void startAmbientLoop(irrklang::ISound*& sound, const char* file) {
    if (sound)
        return;
    sound = SoundEngine::getInstance()->play2D(file, true, false);
    if (sound)
        sound->setVolume(0.0f);
}

// The player's only news of a pack that cannot be used: nothing else has a window yet.
void reportUnusablePack(const std::wstring& pack) {
    std::wstring text =
        L"The data pack " + pack + L" is damaged or cannot be read, so the game cannot start. ";
    text += L"Please reinstall the game to restore " + pack + L".";
    MessageBoxW(nullptr, text.c_str(), L"Brackenmoor", MB_OK | MB_ICONERROR);
}

void logMods() {
    std::vector<std::wstring> mods;
    Trove::get()->GetFiles(L"mods", mods);
    if (mods.empty())
        return;
    std::string list;
    for (const std::wstring& mod : mods)
        list += wideToUtf8(mod) + " ";
    QLOG(0) << "Mods: " << list;
}

} // namespace

bool startUpGame(HINSTANCE instance, int showCommand, int& exitCode) {
    exitCode = 0;
    std::wstring failedPack;
    if (!mountDataPacks(&failedPack)) {
        reportUnusablePack(failedPack);
        exitCode = unusablePackExitCode;
        return false;
    }
    guardedStep(QNL_HERE, [] { Steam::getInstance(); });

    workerStartHook = doNothingAtWorkerStart;
    TaskManager::getInstance();
    setShaderOption("normals", "world");
    QLOG(0) << "Share buffer size: " << std::max(8388608u, 57671680u) + 1048576u;
    applyDiscreteCardSetting();
    QLOG(0) << "Game version " << crashBuildVersion;

    registerMainWindowClass(instance);
    if (!createMainWindow(instance, showCommand))
        return false;
    initCPUCounter();
    initFPSCounter();
    // Without a device Graphics has shown its message box already.
    if (!Graphics::getInstance()->d3dDevice)
        return false;
    RenderQueuePool* queues = RenderQueuePool::getInstance();
    queues->release(queues->acquire());
    if (!initInput()) {
        QLOG(3) << "initInput FAILED!";
        exitCode = -1;
        return false;
    }

    LanguageManager::getInstance();
    Workshop::getInstance()->syncMods();
    logMods();
    GameConfig::getInstance();
    g_postEffectBloom = new PostEffectBloom();

    applyInputLagComp();
    applyLightingType();
    applyWaterType();
    applyFXAAType();
    applyDofType();
    applyGuiScaleParams();
    applyHotkeys(false);
    readUserSettingValues();

    playNextSoundtrack();
    if (SoundEngine::getInstance()->hasDevice()) {
        startAmbientLoop(ambientBirdsSound, "sounds/amb_birds.ogg");
        startAmbientLoop(ambientNightSound, "sounds/amb_night.ogg");
    }
    applyGrassType();
    initCitizenIcons();
    initBuildingStatusIcons();
    QLOG(0) << "init time";

    GameTime::getInstance()->realStamp = timeGetTime();
    frameQuery = Graphics::getInstance()->CreateQuery(D3D11_QUERY_EVENT);
    if (!frameQuery)
        QLOG_STOP << "Query not created";
    Graphics::getInstance()->getDevice(0)->endFrameQuery();

    QLOG(0) << "start!!!";
    return true;
}

int runGame(HINSTANCE instance, const wchar_t* commandLine, int showCommand) {
    readSwitches(commandLine);
    int exitCode = 0;
    if (!startUpGame(instance, showCommand, exitCode))
        return exitCode;
    const MSG quit = runMainLoop();
    return shutdownGame(quit);
}

// ---- music ----

namespace {

std::string configuredNextSoundtrack(const std::string& current) {
    return GameConfig::getInstance()->getNextMusicTrack(current);
}

} // namespace

float musicVolume = 1.0f;
irrklang::ISound* currentMusicTrack = nullptr;
SoundtrackChooser nextSoundtrackChooser = configuredNextSoundtrack;

namespace {

// Guards the current track and musicVolume: the sound kit's thread replaces the track at its
// end while the option windows set its volume on the main thread. The kit calls the track-end
// receiver without a lock of its own, so the kit's calls under this lock cannot deadlock.
std::mutex musicLock;

void releaseMusicTrackLocked() {
    if (!currentMusicTrack)
        return;
    // Stopping reports a cause other than the end of the track, which the receiver ignores.
    currentMusicTrack->stop();
    currentMusicTrack->drop();
    currentMusicTrack = nullptr;
}

} // namespace

void releaseMusicTrack() {
    std::lock_guard<std::mutex> lock(musicLock);
    releaseMusicTrackLocked();
}

void endMusic() {
    std::lock_guard<std::mutex> lock(musicLock);
    if (SoundEngine::hasInstance())
        SoundEngine::getInstance()->close();
    releaseMusicTrackLocked();
}

void setMusicVolume(float volume) {
    std::lock_guard<std::mutex> lock(musicLock);
    musicVolume = volume;
    if (currentMusicTrack)
        currentMusicTrack->setVolume(volume);
}

void playNextSoundtrack() {
    // Asked under the lock: the engine's destructor closes it before it takes the lock to
    // release the track, so no track starts on a dying engine.
    std::lock_guard<std::mutex> lock(musicLock);
    if (!SoundEngine::getInstance()->hasDevice())
        return;
    std::string current;
    if (currentMusicTrack) {
        current = currentMusicTrack->getSoundSource()->getName();
        releaseMusicTrackLocked();
    }
    const std::string next = nextSoundtrackChooser(current);
    currentMusicTrack = SoundEngine::getInstance()->play2D(next, false, false);
    if (currentMusicTrack) {
        currentMusicTrack->setVolume(musicVolume);
        if (musicTrackEndReceiver)
            currentMusicTrack->setSoundStopEventReceiver(musicTrackEndReceiver);
    } else {
        QLOG(2) << "No soundtrack to play";
    }
}

} // namespace QNL
