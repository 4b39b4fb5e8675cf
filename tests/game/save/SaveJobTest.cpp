// A save of the running map through the real save writer: the blocks in key order, the end
// key, the file, the errors reported to the player while the game goes on, and the
// requests that the map accepts or refuses.
#include "game/app/Brackenmoor.h"
#include "game/frame/Coroutines.h"
#include "game/frame/GameFlow.h"
#include "game/citizens/Human.h"
#include "game/config/HumanConfig.h"
#include "game/map/GameMap.h"
#include "game/save/AsyncSave.h"
#include "game/save/SaveFileHeader.h"
#include "game/save/LevelInfoReader.h"
#include "game/save/ShareDataServer.h"
#include "game/script/GameLuaMachine.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/SaveFolder.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include "plat/testing/copies.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <plat/testing/Isolation.h>
#include <plat/text.h>
#include <plat/win.h>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace QNL;

namespace {

// The top-level elements of a level document without expeditions, in their order.
std::vector<std::string> levelSections() {
    return {"res_grid",         "small_res_grid", "small_grow_res_grid", "resourcesOut",
            "buildings",        "limits",         "tech",                "res_blocked",
            "construct_builder", "maps",          "transport_storages",  "remove_resources",
            "workers",          "animals",        "saddle_animals",      "main",
            "abilities",        "steamStats",     "loots",               "statics",
            "staticsWater",     "avlblAnimals",   "avlblPlants",         "avlblTrees",
            "logs",             "gamegui"};
}

// A 16-cell land with the user maps named, the save writer beside the working folder.
class SaveJobTest : public testing::Test {
protected:
    void SetUp() override {
        openLogFile();
        stateBefore = getGameState();
        timeBefore = GameTime::getInstance()->time;
        const fs::path program = fs::path(plat::testing::executableFolder()) / "BrackenmoorSaver";
        ASSERT_TRUE(fs::exists(program)) << program;
        fs::create_symlink(program, "BrackenmoorSaver");
        fs::create_directory("save");
        GameMap::getInstance()->createLandscape(16, 0, 0);
    }
    void TearDown() override {
        GameMap::getInstance()->releaseMap();
        GameMap::getInstance()->releaseLandscape();
        runCoroutines();
        clearCoroutines();
        showDialogOKSilently();
        setGameState(stateBefore);
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
        GameTime::getInstance()->time = timeBefore;
    }
    int stateBefore = 0;
    uint64_t timeBefore = 0;
    static void runCoroutines() { updateCoroutines(); }
    static void showDialogOKSilently() {
        WindowManager::getInstance()->showDialogOK();
    }
    // The messages from the first "share " line on.
    static std::vector<std::string> transferLines() {
        std::vector<std::string> lines;
        for (const std::string& m : testsupport::logMessages())
            if (m.rfind("share ", 0) == 0 || m == "shared success" || m == "SET KEY END" ||
                m.rfind("ERROR! Can't save", 0) == 0)
                lines.push_back(m);
        return lines;
    }
};

TEST_F(SaveJobTest, blocksGoInKeyOrderAndTheWriterWritesTheFile) {
    struct Case {
        std::string name;
        std::vector<std::string> maps;
        std::string file;
    };
    const Case cases[] = {
        {"slot1", {"zeta", "alpha", "ore_deposits"}, "save/slot1.lvl"},
        // A blank in the name reaches the writer whole.
        {"my city", {}, "save/my city.lvl"},
    };
    for (const Case& c : cases) {
        openLogFile();
        // The release at the end of a case takes the land with it.
        if (!GameMap::getInstance()->hasLandscape())
            GameMap::getInstance()->createLandscape(16, 0, 0);
        // Contents of this case alone: a save must not send what an earlier save held.
        uint8_t mark = static_cast<uint8_t>(c.name.size());
        for (const std::string& map : c.maps) {
            std::vector<uint8_t>* grid = GameMap::getInstance()->createUserMap(map);
            ASSERT_NE(grid, nullptr);
            for (size_t cell = 0; cell < grid->size(); ++cell)
                (*grid)[cell] = static_cast<uint8_t>(mark + cell % 7);
            mark = static_cast<uint8_t>(mark + 40);
        }
        std::vector<uint8_t> mapsInNameOrder;
        for (const std::string& name : GameMap::getInstance()->getUserMapNames()) {
            const std::vector<uint8_t>* grid = GameMap::getInstance()->getUserMap(name);
            mapsInNameOrder.insert(mapsInNameOrder.end(), grid->begin(), grid->end());
        }
        std::vector<float>& heights = GameMap::getInstance()->getHeightMap().getHeights();
        for (size_t cell = 0; cell < heights.size(); ++cell)
            heights[cell] = static_cast<float>(cell % 13) * 0.5f - static_cast<float>(c.name.size());
        const std::vector<float> savedHeights = heights;
        StartGameInfo start;
        start.cityName = "Ashby Vale";
        start.difficult = 2;
        Game::instance().getGameInfo().setStartGameInfo(start);
        GameTime::getInstance()->time = 4321000;
        {
            // The channel closes with the job.
            AsyncSave job(c.name);
            EXPECT_TRUE(job.succeeded()) << c.name;
            // The frame hands over the first block only; the job's worker does the waiting.
            EXPECT_EQ(transferLines().size(), 2u) << c.name;
            job.execute();
        }
        std::vector<std::string> keys;
        for (const std::string& line : transferLines())
            if (line.rfind("share ", 0) == 0)
                keys.push_back(line.substr(line.rfind('[') + 1));
        std::vector<std::string> expected = {"1]", "2]", "3]", "4]", "5]", "6]", "7]", "8]"};
        for (size_t i = 0; i < c.maps.size(); ++i)
            expected.push_back(std::to_string(9 + i) + "]");
        expected.push_back("105]");
        EXPECT_EQ(keys, expected) << c.name;
        const std::vector<std::string> lines = transferLines();
        ASSERT_EQ(lines.size(), 2 * expected.size() + 1) << c.name;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(lines[2 * i + 1], "shared success") << i;
        EXPECT_EQ(lines.back(), "SET KEY END");
        EXPECT_TRUE(testsupport::logHas("share HEIGHTS [1024], key [7]") ||
                    testsupport::logHas("share HEIGHTS [1156], key [7]"));
        if (!c.maps.empty()) {
            EXPECT_TRUE(testsupport::logHas("share USER MAP0 [256], key [9]"));
        }
        ASSERT_TRUE(fs::exists(c.file)) << c.file;
        std::ifstream in(c.file, std::ios::binary);
        SaveFileHeader header{};
        header.init();
        EXPECT_TRUE(header.read(in)) << c.file;
        // The level list reads the information and the preview back from the file.
        LevelInfoReader reader;
        uint8_t* picture = nullptr;
        for (int read = 0; read < 2; ++read) {
            ASSERT_TRUE(reader.loadFileLevelInfo(plat::base::utf8ToWide(c.file), &picture)) << c.file;
            ASSERT_NE(picture, nullptr);
        }
        const pugi::xml_node info = reader.doc.child("info");
        EXPECT_EQ(info.attribute("previewW").as_int(), 412);
        EXPECT_EQ(info.attribute("previewH").as_int(), 319);
        // The info element's attributes in their order, then the mod list.
        std::vector<std::string> names;
        for (const pugi::xml_attribute attribute : info.attributes())
            names.push_back(attribute.name());
        EXPECT_EQ(names, (std::vector<std::string>{"time", "game_type", "difficult", "city_name", "students",
                                                   "childrens", "adults", "previewW", "previewH"}));
        EXPECT_STREQ(info.attribute("city_name").value(), "Ashby Vale");
        EXPECT_EQ(info.attribute("difficult").as_int(), 2);
        EXPECT_EQ(info.attribute("time").as_ullong(), 4321000ull);
        EXPECT_EQ(info.child("mod_info").attribute("n").as_int(), 0);
        EXPECT_EQ(header.pictureSize, 525712u);
        int opaque = 0;
        for (uint32_t i = 3; i < header.pictureSize; i += 4)
            opaque += picture[i] == 255;
        EXPECT_EQ(opaque, 412 * 319);
        delete[] picture;
        // The save writer serves the file back: the level document as it was sent, the user
        // maps side by side.
        std::string levelSize;
        for (const std::string& line : transferLines())
            if (line.rfind("share LEVEL [", 0) == 0)
                levelSize = line.substr(13, line.find(']') - 13);
        {
            // The saver of the save above may still be closing its end of the channel.
            std::unique_ptr<ShareDataServer> server = std::make_unique<ShareDataServer>();
            bool created = server->create();
            for (int attempt = 0; attempt < 200 && !created; ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                server = std::make_unique<ShareDataServer>();
                created = server->create();
            }
            ShareDataServer& load = *server;
            ASSERT_TRUE(created) << load.error;
            ASSERT_TRUE(startSaverProcess(saverLoadParameters(plat::base::utf8ToWide(c.file))));
            uint32_t version = 0;
            uint32_t landSize = 0;
            ASSERT_TRUE(load.waitLoadAnswer(version, landSize)) << c.file;
            EXPECT_EQ(version, 10u);
            EXPECT_EQ(landSize, 16u);
            uint32_t size = 0;
            const uint8_t* levelBlock = load.requestBlock(3, size);
            ASSERT_NE(levelBlock, nullptr);
            EXPECT_EQ(std::to_string(size), levelSize);
            pugi::xml_document level;
            ASSERT_TRUE(level.load_buffer(levelBlock, size, pugi::parse_default, pugi::encoding_utf16_le));
            std::vector<std::string> sections;
            for (const pugi::xml_node node : level.children())
                sections.push_back(node.name());
            EXPECT_EQ(sections, levelSections()) << c.file;
            const pugi::xml_node maps = level.child("maps");
            for (size_t i = 0; i < c.maps.size(); ++i)
                EXPECT_TRUE(maps.child(("u" + std::to_string(i)).c_str())) << i;
            if (!c.maps.empty()) {
                const uint8_t* maps = load.requestBlock(9, size);
                ASSERT_NE(maps, nullptr);
                EXPECT_EQ(size, 256u * c.maps.size());
                EXPECT_EQ(std::vector<uint8_t>(maps, maps + size), mapsInNameOrder) << c.name;
            }
            const uint8_t* heightBlock = load.requestBlock(7, size);
            ASSERT_NE(heightBlock, nullptr);
            ASSERT_EQ(size, savedHeights.size() * sizeof(float)) << c.name;
            std::vector<float> servedHeights(savedHeights.size());
            std::memcpy(servedHeights.data(), heightBlock, size);
            EXPECT_EQ(servedHeights, savedHeights) << c.name;
            load.endLoad();
            killProcessByName(saverProgramName);
        }
        GameMap::getInstance()->releaseMap();
    }
}

TEST_F(SaveJobTest, autosavesFillFiveRollingSlots) {
    // No save window has made the folder yet: the first save makes it.
    fs::remove("save");
    for (int save = 1; save <= 6; ++save) {
        AsyncSave job("");
        ASSERT_TRUE(job.succeeded()) << save;
        job.execute();
        for (int slot = 1; slot <= 5; ++slot)
            EXPECT_EQ(fs::exists("save/autosave" + std::to_string(slot) + ".lvl"), slot <= save) << save;
    }
    EXPECT_FALSE(fs::exists("save/autosave6.lvl"));
    // The sixth took the oldest slot.
    EXPECT_GT(fs::last_write_time("save/autosave1.lvl"), fs::last_write_time("save/autosave5.lvl"));
}

TEST_F(SaveJobTest, theInfoAndLevelDocumentsAreUtf16WithTheirSections) {
    pugi::xml_document info;
    pugi::xml_document level;
    GameMap::getInstance()->getLevelData(&level, &info);
    const pugi::xml_node root = info.child("info");
    ASSERT_TRUE(root);
    EXPECT_EQ(root.attribute("previewW").as_int(), 412);
    EXPECT_EQ(root.attribute("previewH").as_int(), 319);
    std::vector<std::string> sections;
    for (const pugi::xml_node node : level.children())
        sections.push_back(node.name());
    // Present even when empty, in this order; "main" ends with the land size and the uid.
    EXPECT_EQ(sections, levelSections());
    const pugi::xml_node main = level.child("main");
    EXPECT_STREQ(main.last_attribute().name(), "master_uid");
    EXPECT_STREQ(main.last_attribute().previous_attribute().name(), "land_size");
    EXPECT_EQ(main.attribute("land_size").as_int(), 16);
}

TEST_F(SaveJobTest, failuresAreReportedWithTheirCodesAndTheGameGoesOn) {
    // A writer that cannot be started is reported at once, without waiting for its answer.
    fs::remove("BrackenmoorSaver");
    {
        AsyncSave job("lost");
        EXPECT_FALSE(job.succeeded());
        job.execute();
    }
    // The channel is held: a second channel refuses, and the save reports code 21.
    ShareDataServer other;
    ASSERT_TRUE(other.create());
    {
        AsyncSave job("busy");
        EXPECT_FALSE(job.succeeded());
    }
    std::vector<std::string> errors;
    for (const std::string& line : transferLines())
        if (line.rfind("ERROR! Can't save, error: ", 0) == 0)
            errors.push_back(line.substr(26, line.find(", mem: ") - 26));
    EXPECT_EQ(errors, (std::vector<std::string>{"23 3", "21 Function: Application process event already started"}));
    runCoroutines();
    // The first report is the one the player sees.
    EXPECT_EQ(WindowManager::getInstance()->getPendingMessage().rfind("@save_error@ (code: 23 3, mem: ", 0), 0u) << WindowManager::getInstance()->getPendingMessage();
    EXPECT_FALSE(fs::exists("save/lost.lvl"));
}

TEST_F(SaveJobTest, aWriterThatCannotPutTheFileInPlaceFailsTheSave) {
    // A folder in the save's place: every block is taken and written, the rename is refused.
    fs::create_directories("save/blocked.lvl/kept");
    {
        AsyncSave job("blocked");
        ASSERT_TRUE(job.succeeded());
        job.execute();
        EXPECT_FALSE(job.succeeded());
    }
    std::vector<std::string> errors;
    for (const std::string& line : transferLines())
        if (line.rfind("ERROR! Can't save, error: ", 0) == 0)
            errors.push_back(line.substr(26, 2));
    EXPECT_EQ(errors, std::vector<std::string>{"25"});
    EXPECT_TRUE(fs::is_directory("save/blocked.lvl/kept"));
}

TEST_F(SaveJobTest, theLevelListReadsTheGameAndItsPeopleCountedByTheirOwnKindsAges) {
    // A citizen is named from the shipped name lists.
    plat::testing::linkToCopy(fs::path(BRK_SOURCE_DIR) / "data" / "cfg", "cfg");
    // Two kinds of citizen with their own age limits, and strangers, who never count.
    HumanConfig early;
    early.isCitizen = true;
    early.teenAge = 6;
    early.adultAge = 16;
    HumanConfig late = early;
    late.teenAge = 10;
    late.adultAge = 20;
    HumanConfig stranger;
    stranger.teenAge = 6;
    stranger.adultAge = 16;
    const struct {
        const HumanConfig* kind;
        uint8_t age;
    } people[] = {{&early, 5},  {&early, 6},  {&early, 15},   {&early, 16},   {&late, 9},
                  {&late, 10},  {&late, 16},  {&late, 20},    {&late, 200},   {&stranger, 3},
                  {&stranger, 8}, {&stranger, 30}};
    for (const auto& p : people)
        GameMap::getInstance()->insertHuman(std::make_shared<Human>(p.age % 2 == 0, p.age, p.kind));
    StartGameInfo start;
    start.gameType = GAMETYPE_TUTORIAL;
    start.difficult = DIFFICULT_EASY;
    start.cityName = "Fenwick \xc3\x89""cluse";
    Game::instance().getGameInfo().setStartGameInfo(start);
    GameTime::getInstance()->time = 1275000;
    {
        AsyncSave job("people");
        ASSERT_TRUE(job.succeeded());
        job.execute();
    }
    LevelInfoReader reader;
    ASSERT_TRUE(reader.loadFileLevelInfo(GameMap::levelPath("people"), nullptr));
    const pugi::xml_node info = reader.doc.child("info");
    const struct {
        const char* attribute;
        const char* value;
    } expected[] = {{"time", "1275000"}, {"game_type", "1"},  {"difficult", "0"},
                    {"city_name", "Fenwick \xc3\x89""cluse"}, {"students", "4"}, {"childrens", "2"},
                    {"adults", "3"},     {"previewW", "412"}, {"previewH", "319"}};
    for (const auto& e : expected)
        EXPECT_STREQ(info.attribute(e.attribute).value(), e.value) << e.attribute;
    EXPECT_STREQ(info.child("mod_info").attribute("n").value(), "0");
    EXPECT_FALSE(info.child("mod_info").child("m"));
}

TEST_F(SaveJobTest, aDocumentTooLargeForTheBufferIsASaveErrorAndTheEarlierSaveStays) {
    {
        AsyncSave job("big city");
        ASSERT_TRUE(job.succeeded());
        job.execute();
    }
    ASSERT_TRUE(fs::exists("save/big city.lvl"));
    const auto bytesOf = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string earlier = bytesOf("save/big city.lvl");
    // The script's save data alone takes 58 MB as UTF-16, more than the level buffer holds.
    GameLuaMachine* scripts = GameLuaMachine::getInstance();
    scripts->init();
    scripts->doString("theSaveManager = {}\nfunction theSaveManager:save() return {big = string.rep('x', 29000000)} end");
    lua_settop(scripts->getMainState(), 0);
    openLogFile();
    {
        AsyncSave job("big city");
        EXPECT_FALSE(job.succeeded());
        job.execute();
    }
    GameLuaMachine::destroyInstance();
    EXPECT_TRUE(testsupport::logHas("share LEVEL [0], key [3]"));
    std::vector<std::string> errors;
    for (const std::string& line : transferLines())
        if (line.rfind("ERROR! Can't save, error: ", 0) == 0)
            errors.push_back(line.substr(26, line.find(", mem: ") - 26));
    EXPECT_EQ(errors, std::vector<std::string>{"24"});
    runCoroutines();
    EXPECT_EQ(WindowManager::getInstance()->getPendingMessage().rfind("@save_error@ (code: 24, mem: ", 0), 0u) << WindowManager::getInstance()->getPendingMessage();
    EXPECT_EQ(bytesOf("save/big city.lvl"), earlier);
    // The game goes on and saves again.
    {
        AsyncSave job("after");
        EXPECT_TRUE(job.succeeded());
        job.execute();
    }
    EXPECT_TRUE(fs::exists("save/after.lvl"));
}

TEST(SaveFiles, aNameGivesItsPathAndOnlyItsOwnFileIsDeleted) {
    const struct {
        const char* name;
        std::wstring path;
    } paths[] = {{"", L""}, {"slot", L"save//slot.lvl"}, {"my city", L"save//my city.lvl"},
                 {"\xc3\x89t\xc3\xa9", L"save//\u00c9t\u00e9.lvl"}};
    for (const auto& p : paths)
        EXPECT_EQ(GameMap::levelPath(p.name), p.path) << p.name;
    fs::create_directories("save/folder.lvl");
    for (const char* file : {"save/kept.lvl", "save/gone.lvl", "save/my city.lvl", "save/\xc3\x89t\xc3\xa9.LVL"})
        std::ofstream(file) << "x";
    // A name outside ASCII is listed, found under the case of its extension and deleted.
    const std::vector<LevelFile> listed = listLevelFiles();
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const LevelFile& f) { return f.name == L"\u00c9t\u00e9"; }),
              1);
    EXPECT_EQ(GameMap::levelPath("\xc3\x89t\xc3\xa9"), L"save//\u00c9t\u00e9.LVL");
    const struct {
        const char* name;
        bool removed;
    } deletions[] = {{"", false}, {"missing", false}, {"folder", false}, {"gone", true}, {"gone", false},
                     {"my city", true}, {"\xc3\x89t\xc3\xa9", true}};
    for (const auto& d : deletions)
        EXPECT_EQ(GameMap::deleteLevel(d.name), d.removed) << d.name;
    EXPECT_TRUE(fs::exists("save/kept.lvl"));
    EXPECT_TRUE(fs::is_directory("save/folder.lvl"));
    EXPECT_FALSE(fs::exists("save/gone.lvl"));
    EXPECT_FALSE(fs::exists("save/my city.lvl"));
    EXPECT_FALSE(fs::exists("save/\xc3\x89t\xc3\xa9.LVL"));
}

TEST_F(SaveJobTest, theMapTakesOneRequestInTheGameStateOnly) {
    GameMap* map = GameMap::getInstance();
    const int before = map->saveRequestCount();
    setGameState(GAME_STATE_MENU);
    map->saveLevel("menu", false);
    EXPECT_EQ(map->saveRequestCount(), before);
    setGameState(GAME_STATE_GAME);
    map->saveLevel("first", false);
    map->saveLevel("second", true);
    EXPECT_EQ(map->saveRequestCount(), before + 1);
    EXPECT_EQ(Game::instance().getGameInfo().getSaveName(), "first");
    std::vector<std::string> lines;
    for (const std::string& m : testsupport::logMessages())
        if (m.rfind("START LEVEL SAVE", 0) == 0 || m.rfind("WARNING! Cant save", 0) == 0 ||
            m.rfind("START TAKE PREVIEW", 0) == 0)
            lines.push_back(m.substr(0, 26));
    EXPECT_EQ(lines, (std::vector<std::string>{"START LEVEL SAVE (autosave", "WARNING! Cant save, wait a"}));
    map->takePreview();
    EXPECT_EQ(getGameState(), GAME_STATE_SAVE_REQUESTED);
    EXPECT_TRUE(testsupport::logHas("START TAKE PREVIEW [412x319]"));
    // The request is taken: the next preview finds none.
    setGameState(GAME_STATE_GAME);
    map->takePreview();
    EXPECT_EQ(getGameState(), GAME_STATE_GAME);
}

// A script may ask for another level while the frame that takes the preview runs: the save
// request goes, with no save signal in a state that has no transition for it.
TEST_F(SaveJobTest, aLevelChangeAskedForAfterTheSaveRequestDropsTheSave) {
    GameMap* map = GameMap::getInstance();
    for (int state : {GAME_STATE_LOAD_REQUESTED, GAME_STATE_CREATE_REQUESTED}) {
        setGameState(GAME_STATE_GAME);
        map->saveLevel("asked", false);
        setGameState(state);
        map->takePreview();
        EXPECT_EQ(getGameState(), state);
        EXPECT_TRUE(testsupport::logHas("WARNING! Save dropped, game state: " + std::to_string(state)));
        // The request is gone: back in the game a preview finds none, and a new save is taken.
        setGameState(GAME_STATE_GAME);
        map->takePreview();
        EXPECT_EQ(getGameState(), GAME_STATE_GAME);
        const int before = map->saveRequestCount();
        map->saveLevel("next", false);
        EXPECT_EQ(map->saveRequestCount(), before + 1);
        map->takePreview();
        EXPECT_EQ(getGameState(), GAME_STATE_SAVE_REQUESTED);
    }
    setGameState(GAME_STATE_GAME);
}

TEST(LevelInfoReader, filesThatAreNotUsableSavesAreRefused) {
    LevelInfoReader reader;
    uint8_t* picture = nullptr;
    EXPECT_FALSE(reader.loadFileLevelInfo(L"save//missing.lvl", &picture));
    EXPECT_EQ(picture, nullptr);
    // A header of version 3, and a usable header whose INFO block is not XML.
    SaveFileHeader header{};
    header.init();
    const std::string garbage(64, 'x');
    header.pictureOffset = SaveFileHeader::size;
    header.pictureSize = 8;
    header.infoOffset = SaveFileHeader::size + 8;
    header.infoSize = static_cast<uint32_t>(garbage.size());
    for (uint32_t version : {3u, 10u}) {
        header.version = version;
        std::ofstream("bad.lvl", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(&header), sizeof header)
            .write("abcdefgh", 8)
            .write(garbage.data(), garbage.size());
        EXPECT_FALSE(reader.loadFileLevelInfo(L"bad.lvl", nullptr)) << version;
    }
    // The picture is read even so, made opaque.
    EXPECT_FALSE(reader.loadFileLevelInfo(L"bad.lvl", &picture));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(picture), 8), std::string("abc\xff" "efg\xff"));
    delete[] picture;
}

TEST(SaverParameters, aNameReachesTheWriterWhole) {
    const struct {
        const char* name;
        std::wstring first;
    } cases[] = {
        {"slot", L"-slot"}, {"", L"-"}, {"my city", L"-my city"}, {"a \"b\" \\", L"-a \"b\" \\"},
    };
    for (const auto& c : cases) {
        const std::wstring line = saverSaveParameters(c.name, 256, 3);
        int count = 0;
        LPWSTR* args = CommandLineToArgvW((L"BrackenmoorSaver " + line).c_str(), &count);
        ASSERT_EQ(count, 4) << c.name;
        EXPECT_EQ(std::wstring(args[1]), c.first) << c.name;
        EXPECT_EQ(std::wstring(args[2]), L"256");
        EXPECT_EQ(std::wstring(args[3]), L"3");
        LocalFree(args);
        // A load's path is one argument whatever it holds.
        const std::wstring path = L"save//" + plat::base::utf8ToWide(c.name) + L".lvl";
        args = CommandLineToArgvW((L"BrackenmoorSaver " + saverLoadParameters(path)).c_str(), &count);
        ASSERT_EQ(count, 2) << c.name;
        EXPECT_EQ(std::wstring(args[1]), path);
        LocalFree(args);
    }
}

} // namespace
