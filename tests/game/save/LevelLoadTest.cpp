// A saved level read back through the real save writer: the load's log lines and its bar,
// the writer that is missing, and damaged save files, each of which ends in a load error and
// the menu, never in a stop, a crash or a hang.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/frame/Coroutines.h>
#include <game/frame/GameFlow.h>
#include <game/frame/PendingMessage.h>
#include <game/map/LevelLoadProgress.h>
#include <game/save/AsyncSave.h>
#include <game/save/FileLevel.h>
#include <game/save/FileSaveHeader.h>
#include <game/save/ShareDataServer.h>
#include <game/world/Game.h>

#include <plat/testing/Isolation.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace QNL;

namespace levelloadsavetest {

using testsupport::loggedInOrder;

size_t loggedStarting(const std::string& start) {
    size_t count = 0;
    for (const std::string& message : testsupport::logMessages())
        count += message.rfind(start, 0) == 0;
    return count;
}

// A 64 land in a live world, the save writer beside the working folder.
class LevelLoadTest : public livetest::LiveWorldTest {
protected:
    LevelLoadTest() {
        infoBefore = Game::instance().getGameInfo();
        stateBefore = getGameState();
        fs::create_directory("save");
        testsupport::writeBirdCharacters();
    }
    ~LevelLoadTest() override {
        testsupport::releaseBirdFlocks();
        GameMap::getInstance()->releaseMap();
        clearCoroutines();
        if (hasPendingMessage())
            showPendingMessageSilently();
        setGameState(stateBefore);
        Game::instance().getGameInfo() = infoBefore;
    }
    static GameMap& map() { return *GameMap::getInstance(); }
    static void linkWriter() {
        const fs::path program = fs::path(plat::testing::executableFolder()) / "BrackenmoorSaver";
        ASSERT_TRUE(fs::exists(program)) << program;
        if (!fs::exists("BrackenmoorSaver"))
            fs::create_symlink(program, "BrackenmoorSaver");
    }
    static void showPendingMessageSilently() {
        auto presenter = dialogOKPresenter;
        dialogOKPresenter = [](const std::string&) {};
        showDialogOK();
        dialogOKPresenter = presenter;
    }
    // The running map saved as save/<name>.lvl through the writer.
    static void saveMap(const std::string& name) {
        for (const char* deposits : {"ore_deposits", "clay_deposits", "stone_deposits"})
            ASSERT_NE(GameMap::getInstance()->createUserMap(deposits), nullptr);
        (*GameMap::getInstance()->getUserMap("clay_deposits"))[7] = 3;
        AsyncSave job(name);
        ASSERT_TRUE(job.succeeded());
        job.execute();
        ASSERT_TRUE(fs::exists("save/" + name + ".lvl"));
    }
    // The load on a level thread while this thread serves the script restart.
    static bool load(const std::wstring& path, FileSaveHeader* header, LevelLoadProgress* progress = nullptr) {
        std::atomic<bool> done{false};
        bool loaded = false;
        std::thread thread([&] {
            loaded = FileLevel::load(path, header, progress);
            done = true;
        });
        while (!done)
            GameLuaMachine::serviceMainThreadRequest();
        thread.join();
        return loaded;
    }
    // The load error's pending message once the main thread has run its coroutines.
    static std::string shownError() {
        updateCoroutines();
        return hasPendingMessage() ? getPendingMessage() : std::string();
    }
    GameInfo infoBefore;
    int stateBefore = 0;
};

TEST_F(LevelLoadTest, ASaveOfTheGameLoadsBackWithItsLogLinesAndAFullBar) {
    linkWriter();
    map().createLandscape(64, 0, 0);
    Game::instance().getGameInfo().startGameInfo.cityName = "Marrow Cross";
    saveMap("city");
    map().releaseMap();
    openLogFile();
    LevelLoadProgress progress;
    std::vector<uint32_t> done;
    uint32_t total = 0;
    progress.onChange = [&](uint32_t d, uint32_t t) {
        done.push_back(d);
        total = t;
    };
    FileSaveHeader header{};
    header.init();
    ASSERT_TRUE(load(L"save//city.lvl", &header, &progress));
    EXPECT_TRUE(loggedInOrder({"START LEVEL LOAD (mem: ", "get version: 10", "get land size: 64", "releaseMap",
                               "startNewGameSession", "startNewGameSession done", "initMap",
                               "end pathfinding build", "END LEVEL LOAD (time: "}));
    EXPECT_EQ(loggedStarting("ERROR"), 0u);
    EXPECT_EQ(header.landSize, 64u);
    EXPECT_EQ(header.valid, 1u);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), total);
    EXPECT_GE(total, 700u);
    for (size_t i = 1; i < done.size(); ++i)
        EXPECT_GE(done[i], done[i - 1]) << i;
    EXPECT_EQ(map().getLandSize(), 64);
    EXPECT_EQ(Game::instance().getGameInfo().getStartGameInfo().cityName, "Marrow Cross");
    ASSERT_NE(map().getUserMap("clay_deposits"), nullptr);
    EXPECT_EQ(map().getUserMap("clay_deposits")->at(7), 3) << "the user maps come back from their block";
    EXPECT_EQ(shownError(), "");
}

TEST_F(LevelLoadTest, WithoutTheWriterTheLoadFailsWithTwelveAndTheMenuShowsItOnce) {
    // No writer beside the working folder: no answer within the first wait.
    FileSaveHeader header{};
    header.init();
    header.landSize = 77;
    ASSERT_FALSE(load(L"save//nothing.lvl", &header));
    EXPECT_EQ(header.landSize, 77u) << "the caller's record is left as it was";
    EXPECT_EQ(loggedStarting("ERROR! Can't load, error: 12 , mem: "), 1u);
    EXPECT_EQ(shownError().rfind("@load_error@ (code: 12 , mem: ", 0), 0u);
    showPendingMessageSilently();
    EXPECT_EQ(shownError(), "") << "shown once";
    // With the writer but no such file, the writer gives up at once: the same code.
    linkWriter();
    openLogFile();
    ASSERT_FALSE(load(L"save//nothing.lvl", &header));
    EXPECT_EQ(loggedStarting("ERROR! Can't load, error: 12 , mem: "), 1u);
}

TEST_F(LevelLoadTest, DamagedSaveFilesEndInALoadErrorAndTheMenu) {
    linkWriter();
    map().createLandscape(64, 0, 0);
    saveMap("good");
    std::ifstream in("save/good.lvl", std::ios::binary);
    const std::vector<char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FileSaveHeader header{};
    std::memcpy(&header, good.data(), sizeof header);
    const struct Case {
        const char* name;
        std::function<void(std::vector<char>&)> damage;
    } cases[] = {
        {"cut inside the header", [](std::vector<char>& f) { f.resize(100); }},
        {"cut inside the level block", [&](std::vector<char>& f) { f.resize(header.level.offset + header.level.storedSize / 2); }},
        {"cut before the heights", [&](std::vector<char>& f) { f.resize(header.heights.offset); }},
        {"bits flipped in the packed level", [&](std::vector<char>& f) {
             for (uint32_t i = 8; i < header.level.storedSize; i += 97)
                 f[header.level.offset + i] ^= 0x5a;
         }},
        {"a version the game never wrote", [](std::vector<char>& f) { f[0] = 11; }},
        {"a level block longer than it unpacks", [&](std::vector<char>& f) {
             const uint32_t size = header.level.unpackedSize * 2;
             std::memcpy(f.data() + offsetof(FileSaveHeader, level) + 8, &size, 4);
         }},
        {"an empty heights block", [](std::vector<char>& f) {
             const uint32_t zero = 0;
             std::memcpy(f.data() + offsetof(FileSaveHeader, heights) + 8, &zero, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes = good;
        c.damage(bytes);
        std::ofstream("save/bad.lvl", std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        openLogFile();
        EXPECT_FALSE(load(L"save//bad.lvl", nullptr));
        EXPECT_EQ(loggedStarting("ERROR! Can't load, error: "), 1u);
        EXPECT_EQ(shownError().rfind("@load_error@ (code: ", 0), 0u);
        showPendingMessageSilently();
    }
}

} // namespace levelloadsavetest
