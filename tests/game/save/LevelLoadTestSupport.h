// A level saved and loaded through the real save writer in the test's working folder: the
// writer linked beside it, the load on a level thread served from this one, and the game's
// state, its info and the between-frames work put back afterwards.
#pragma once

#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/ServedLoad.h"

#include <game/frame/Coroutines.h>
#include <game/frame/GameFlow.h>
#include <game/map/GameMap.h>
#include <game/save/AsyncSave.h>
#include <game/save/SaveFileHeader.h>
#include <game/ui/WindowManager.h>
#include <game/world/Game.h>

#include <plat/testing/Isolation.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace levelloadsavetest {

// The "save" folder and the birds' characters made; on leaving, the map released and the
// game's state, its info and its pending message as before.
class SaveFolder {
public:
    SaveFolder() : infoBefore(QNL::Game::instance().getGameInfo()), stateBefore(QNL::getGameState()) {
        std::filesystem::create_directory("save");
        testsupport::writeBirdCharacters();
    }
    ~SaveFolder() {
        testsupport::releaseBirdFlocks();
        QNL::GameMap::getInstance()->releaseMap();
        QNL::clearCoroutines();
        if (!QNL::WindowManager::getInstance()->getPendingMessage().empty())
            dismissPendingMessage();
        QNL::setGameState(stateBefore);
        QNL::Game::instance().getGameInfo() = infoBefore;
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    static void dismissPendingMessage() {
        QNL::WindowManager::getInstance()->showDialogOK();
    }

private:
    QNL::GameInfo infoBefore;
    int stateBefore = 0;
};

// The built save writer linked into the working folder, where the game starts it.
inline void linkWriter() {
    namespace fs = std::filesystem;
    const fs::path program = fs::path(plat::testing::executableFolder()) / "BrackenmoorSaver";
    ASSERT_TRUE(fs::exists(program)) << program;
    if (!fs::exists("BrackenmoorSaver"))
        fs::create_symlink(program, "BrackenmoorSaver");
}

using testsupport::loadServed;

// The running map saved as save/<name>.lvl through the writer, released and loaded back.
inline void saveAndLoad(const std::string& name) {
    {
        QNL::AsyncSave job(name);
        ASSERT_TRUE(job.succeeded());
        job.execute();
        ASSERT_TRUE(job.succeeded());
    }
    QNL::GameMap::getInstance()->releaseMap();
    SaveFileHeader header{};
    header.init();
    const std::string path = "save//" + name + ".lvl";
    ASSERT_TRUE(loadServed(std::wstring(path.begin(), path.end()), &header));
}

} // namespace levelloadsavetest
