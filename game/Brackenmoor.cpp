#include "game/Brackenmoor.h"

#include "game/GameConfig.h"
#include "game/MusicTrackEndReceiver.h"
#include "game/SoundEngine.h"

#include <engine/AsyncJob.h>
#include <engine/Guarded.h>
#include <engine/RenderView.h>
#include <engine/Log.h>
#include <engine/StringUtils.h>

#include <plat/trove.h>

#include <string>
#include <utility>
#include <vector>

bool mountDataPacks() {
    const std::vector<std::pair<std::wstring, std::wstring>> dataPacks = {
        {L"textures.pak", L"textures"}, {L"scripts.pak", L"scripts"},     {L"shaders.pak", L"shaders"},
        {L"models.pak", L"models"},     {L"materials.pak", L"materials"}, {L"gui.pak", L"GUI"},
        {L"cfg.pak", L"cfg"},           {L"anim.pak", L"anim"},           {L"msm.pak", L"msm"},
    };

    QLOG(0) << "read packs:";
    for (const auto& [packW, folderW] : dataPacks) {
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
            for (const auto& entry : files)
                list += QNL::wideToUtf8(entry) + " ";
            QLOG(0) << "\tFolder with pack's name [" << pack << "] files list:\n" << list;
        }

        int checksum = 0;
        TROVE_RESULT result = TROVE_OK;
        QNL::guardedStep(QNL_HERE, "Trove::get()->AddFolder(), " + pack + ", " + folder,
                         [&] { result = Trove::get()->AddFolder(packW, folderW, checksum); });
        if (result != TROVE_OK) {
            QLOG(0) << "\tCan't load [" << pack << "]";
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

// ---- music ----

namespace {

std::string configuredNextSoundtrack(const std::string& current) {
    return GameConfig::getInstance()->getNextMusicTrack(current);
}

} // namespace

float musicVolume = 1.0f;
irrklang::ISound* currentMusicTrack = nullptr;
SoundtrackChooser nextSoundtrackChooser = configuredNextSoundtrack;

void releaseMusicTrack() {
    if (!currentMusicTrack)
        return;
    // Stopping reports a cause other than the end of the track, which the receiver ignores.
    currentMusicTrack->stop();
    currentMusicTrack->drop();
    currentMusicTrack = nullptr;
}

void playNextSoundtrack() {
    if (!SoundEngine::getInstance()->hasDevice())
        return;
    std::string current;
    if (currentMusicTrack) {
        current = currentMusicTrack->getSoundSource()->getName();
        releaseMusicTrack();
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
