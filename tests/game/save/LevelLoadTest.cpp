// A saved level read back through the real save writer: the load's log lines and its bar,
// the writer that is missing, and damaged save files, each of which ends in a load error and
// the menu, never in a stop, a crash or a hang.
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/SavedBlocks.h"
#include "tests/support/XmlAttributePlaces.h"

#include <game/frame/Coroutines.h>
#include <game/frame/GameFlow.h>
#include <game/map/LevelLoadProgress.h>
#include <game/save/AsyncSave.h>
#include <game/save/FileLevel.h>
#include <game/save/SaveFileHeader.h>
#include <game/save/SaveBlocks.h>
#include <game/save/ShareDataServer.h>
#include <game/ui/WindowManager.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/DiseaseConfig.h>
#include <game/config/GameConfig.h>
#include <game/config/GameInfo.h>
#include <game/world/BaseObject.h>
#include <game/terrain/ResourceGridBase.h>

#include <pugixml.hpp>

#include <plat/testing/Isolation.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace QNL;

namespace levelloadsavetest {

using testsupport::AttributePlace;
using testsupport::attributeAt;
using testsupport::attributePlaces;
using testsupport::isNumber;
using testsupport::loggedInOrder;

size_t loggedStarting(const std::string& start) {
    size_t count = 0;
    for (const std::string& message : testsupport::logMessages())
        count += message.rfind(start, 0) == 0;
    return count;
}

// The tests' own kinds, a hut house and a grazing animal, put in the configuration's place.
struct HutKinds {
    BuildingCfgs buildings;
    AnimalCfgs animals{{"grazer", livetest::makeKind("grazer", "Grazer", false)}};
    HutKinds() {
        BuildingConfig hut;
        hut.name = "Hut";
        hut.type = House;
        hut.width = 3;
        hut.length = 4;
        hut.capacity = 100;
        buildings["Hut"] = hut;
    }
    void use(GameConfig& config) {
        config.buildingCfgs = &buildings;
        config.animalCfgs = &animals;
    }
};

// Two huts: a home holding 7 logs (a configured kind) with an expedition, and a queued
// construction site.
void placeHomeAndSite(std::shared_ptr<Building>& home, std::shared_ptr<Building>& site) {
    GameMap& map = *GameMap::getInstance();
    home = map.createBuilding("Hut", D3DXVECTOR2(20.5f, 20.0f), 0.0f, 3, 4);
    site = map.createBuilding("Hut", D3DXVECTOR2(40.5f, 40.0f), 0.0f, 3, 4);
    if (!home || !site)
        return;
    home->setResourceCount("logs", 7);
    site->setCurrentState(BUILDING_CONSTRUCTION);
    map.queueConstruction(site->getUID(), false);
    map.addExpedition(home.get(), 3000, 1);
}

// The generated land has water: each object stands on the first dry point of a walk over the
// 64 land, the walk going on from the last one.
class LandWalk {
public:
    bool operator()(LiveObject& object) {
        for (; along_ < 64.0f * 64.0f; along_ += 3.0f)
            if (object.initFromConfig(D3DXVECTOR3(4.0f + std::fmod(along_, 56.0f), 0.0f, 4.0f + along_ / 56.0f))) {
                along_ += 3.0f;
                return true;
            }
        return false;
    }

private:
    float along_ = 0.0f;
};

// A 64 land in a live world, the save writer beside the working folder.
class LevelLoadTest : public livetest::LiveWorldTest {
protected:
    static GameMap& map() { return *GameMap::getInstance(); }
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
    // The load error's pending message once the main thread has run its coroutines.
    static std::string shownError() {
        updateCoroutines();
        return WindowManager::getInstance()->getPendingMessage();
    }
    SaveFolder folder;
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
    SaveFileHeader header{};
    header.init();
    ASSERT_TRUE(loadServed(L"save//city.lvl", &header, &progress));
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

// The level document's sections as text, with what a load changes on purpose taken out:
// the next master id, the camera distance (raised to the configured minimum) and its ground
// position (kept inside the map).
std::map<std::string, std::string> normalisedSections(const pugi::xml_document& document) {
    std::map<std::string, std::string> sections;
    for (pugi::xml_node section : document.children()) {
        pugi::xml_document copy;
        pugi::xml_node node = copy.append_copy(section);
        if (std::string(node.name()) == "main")
            for (const char* changed : {"master_uid", "cam_dist", "camera_pos_x", "camera_pos_z"})
                node.remove_attribute(changed);
        std::ostringstream text;
        node.print(text, "", pugi::format_raw);
        sections[node.name()] += text.str();
    }
    return sections;
}

// Each section of the level document written again as it was written first.
void expectSameSections(const pugi::xml_document& written, const pugi::xml_document& again) {
    const auto a = normalisedSections(written), b = normalisedSections(again);
    for (const auto& [name, text] : a)
        EXPECT_EQ(b.count(name) ? b.at(name) : "<missing>", text) << name;
    EXPECT_EQ(b.size(), a.size());
}

// The bytes of the land's blocks (fish, roads, stone roads, heights, ground layers) and of the
// user maps, by key, as a save hands them to the writer.
std::map<uint32_t, std::vector<uint8_t>> landBlocks(size_t userMaps) {
    std::map<uint32_t, std::vector<uint8_t>> out;
    for (uint32_t key = KEY_DATA_FISHES; key < KEY_DATA_USER_MAP + userMaps; ++key)
        out[key] = testsupport::producedBlock(key);
    return out;
}

std::map<ObjectUID, std::string> livingById() {
    std::map<ObjectUID, std::string> out;
    pugi::xml_document doc;
    pugi::xml_node level = doc.append_child("level");
    GameMap::getInstance()->saveLiveObjects(level);
    for (const char* list : {"workers", "animals"})
        for (const pugi::xml_node o : level.child(list).children()) {
            std::ostringstream text;
            o.print(text, "", pugi::format_raw);
            out[o.child("l_o").attribute("u").as_uint()] = text.str();
        }
    return out;
}

TEST_F(LevelLoadTest, ASettlementSavedLoadedAndSavedAgainWritesTheSameDocuments) {
    linkWriter();
    map().createLandscape(64, 0, 0);
    testsupport::buildMapNavigation();
    HutKinds kinds;
    GameConfig* config = GameConfig::getInstance();
    BuildingCfgs* savedBuildings = config->buildingCfgs;
    AnimalCfgs* savedAnimals = config->animalCfgs;
    kinds.use(*config);

    std::shared_ptr<Building> home, site;
    placeHomeAndSite(home, site);
    ASSERT_TRUE(home && site);
    const HumanConfig& peasant = config->getHumanCfg("Peasant");
    LandWalk standOnLand;
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<Human> citizen(new Human(true, 20, &peasant));
        citizen->initSkeleton("beast");
        ASSERT_TRUE(standOnLand(*citizen));
        map().insertHuman(citizen);
        citizens.push_back(citizen);
    }
    auto horse = std::make_shared<Animal>(false, 5, &kinds.animals["grazer"], "born");
    horse->initSkeleton("beast");
    ASSERT_TRUE(standOnLand(*horse));
    map().insertAnimal(horse);
    citizens[0]->setSaddleAnimal(horse);
    horse->setWorkerOwn(citizens[0].get());
    citizens[1]->addTaskWait(2500);
    map().addLootDesc(horse->getUID(), citizens[1]->getUID(), 7);
    map().tornado.timeout = 5000;
    map().vikingRaid.timeout = 77;
    map().earthquake.timer = 1234;
    // A level is played with its abilities, which the load creates again.
    map().createAbilities();
    // Cells of each road kind, built and planned, plain and stone, beside each other: the land's
    // road blocks and ground layers come back as they were.
    for (uint8_t kind = 1; kind <= 4; ++kind)
        map().getLandscape()->setRoadType(50 + 2 * kind, 56, kind);
    map().getLandscape()->setRoadType(59, 56, 2);

    saveMap("trip");
    pugi::xml_document levelA, infoA;
    map().getLevelData(&levelA, &infoA);
    const std::map<ObjectUID, std::string> livingA = livingById();
    const auto blocksA = landBlocks(3);
    const ObjectUID riderId = citizens[0]->getUID(), horseId = horse->getUID();
    citizens.clear();
    horse.reset();
    home.reset();
    site.reset();
    map().releaseMap();
    SaveFileHeader header{};
    header.init();
    // The load's new session brings its own kinds: the test's come back in their place.
    LevelLoadProgress progress;
    progress.onStep = [&](const char* step) {
        if (std::string(step) != "reinitStuff")
            return;
        savedBuildings = config->buildingCfgs;
        savedAnimals = config->animalCfgs;
        kinds.use(*config);
    };
    const bool loaded = loadServed(L"save//trip.lvl", &header, &progress);
    std::string errors;
    for (const std::string& message : testsupport::logMessages())
        if (message.find("ERROR") != std::string::npos || message.find("rror!") != std::string::npos)
            errors += message + "\n";
    ASSERT_TRUE(loaded) << errors;
    // The load's summary of the level, at its end.
    const auto count = [](const std::unique_ptr<ResourceGridBase>& grid) {
        return std::to_string(grid ? grid->getResources().size() : 0);
    };
    EXPECT_TRUE(loggedInOrder({"START LEVEL LOAD", "LEVEL INFO:", "\tfullscreen mode: 0", "\tlevel uid: ",
                               "\tdisasters: 1", "\tyear: ", "\tcitizens: 2, strangers: 0",
                               "\tanimals: 1, wild animals: 0", "\tbuildings: 2, roads: 0",
                               "\tgrowing resources: " + std::to_string(map().getGrowingResources().size()) +
                                   ", small resources: " + count(map().smallResourceGrid) +
                                   ", big resources: " + count(map().bigResourceGrid),
                               "END LEVEL LOAD (time: "}));
    pugi::xml_document levelB, infoB;
    map().getLevelData(&levelB, &infoB);

    const auto a = normalisedSections(levelA), b = normalisedSections(levelB);
    for (const auto& [name, text] : a)
        EXPECT_EQ(b.count(name) ? b.at(name) : "<missing>", text) << name;
    EXPECT_EQ(b.size(), a.size());
    std::ostringstream infoTextA, infoTextB;
    infoA.print(infoTextA, "", pugi::format_raw);
    infoB.print(infoTextB, "", pugi::format_raw);
    EXPECT_EQ(infoTextB.str(), infoTextA.str());
    EXPECT_EQ(livingById(), livingA) << "every living object by id";
    const auto blocksB = landBlocks(3);
    for (const auto& [key, bytes] : blocksA) {
        EXPECT_FALSE(bytes.empty()) << "block " << key;
        EXPECT_TRUE(blocksB.at(key) == bytes) << "block " << key << " is not byte-equal";
    }
    ASSERT_NE(map().getWorker(riderId), nullptr);
    ASSERT_NE(map().getWorker(riderId)->getSaddleAnimal(), nullptr);
    EXPECT_EQ(map().getWorker(riderId)->getSaddleAnimal()->getUID(), horseId);
    EXPECT_EQ(shownError(), "");
    map().releaseMap();
    config->buildingCfgs = savedBuildings;
    config->animalCfgs = savedAnimals;
}

// The settlement's records with texts that XML escapes (quotes, an ampersand, angle brackets)
// and non-ASCII letters, and numbers at the ends of their ranges: saved, loaded and saved
// again twice, each round writes the documents of the one before.
TEST_F(LevelLoadTest, RecordsWithEscapedTextsAndEdgeNumbersComeBackOverTwoRounds) {
    linkWriter();
    map().createLandscape(64, 0, 0);
    testsupport::buildMapNavigation();
    HutKinds kinds;
    GameConfig* config = GameConfig::getInstance();
    BuildingCfgs* savedBuildings = config->buildingCfgs;
    AnimalCfgs* savedAnimals = config->animalCfgs;
    kinds.use(*config);
    std::shared_ptr<Building> home, site;
    placeHomeAndSite(home, site);
    ASSERT_TRUE(home && site);
    const std::string awkward = "Ma\"rrow' & <Cr\xc3\xb8ss>\t\r\n \x01\xe6\x9d\xb1 ";
    GameInfo& game = Game::instance().getGameInfo();
    game.startGameInfo.cityName = awkward;
    game.startGameInfo.generationCode = 4294967295u;
    ASSERT_FALSE(game.categoryLimits.empty());
    game.setCategoryLimit(game.categoryLimits.begin()->first, 4294967295u);
    game.setResourceBlocked("wood", true);
    game.setAvailablePlant("plant " + awkward, true);
    map().setTechnologyLearned("tech " + awkward);
    ASSERT_NE(map().createUserMap("map " + awkward), nullptr);
    (*map().getUserMap("map " + awkward))[63] = 255;
    map().steamStats[0] = INT32_MIN;
    map().steamStats[1] = INT32_MAX;
    map().vikingRaid.timeout = 4294967295u;
    // A played game has drawn its tornado timeout (0 draws one, and may start a tornado, at
    // the next update, which the load runs once).
    map().tornado.timeout = 4294967295u;
    GameTime::getInstance()->time = 6000000000123ull;
    map().createAbilities();

    const auto saveAndLoad = [&](const std::string& name, pugi::xml_document& level, pugi::xml_document& info) {
        saveMap(name);
        map().getLevelData(&level, &info);
        home.reset();
        site.reset();
        map().releaseMap();
        SaveFileHeader header{};
        header.init();
        LevelLoadProgress progress;
        progress.onStep = [&](const char* step) {
            if (std::string(step) == "reinitStuff")
                kinds.use(*config);
        };
        ASSERT_TRUE(loadServed(L"save//" + std::wstring(name.begin(), name.end()) + L".lvl", &header, &progress));
    };
    pugi::xml_document levels[3], infos[3];
    saveAndLoad("rec1", levels[0], infos[0]);
    saveAndLoad("rec2", levels[1], infos[1]);
    map().getLevelData(&levels[2], &infos[2]);
    for (int round = 1; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        expectSameSections(levels[round - 1], levels[round]);
        std::ostringstream infoTextA, infoTextB;
        infos[round - 1].print(infoTextA, "", pugi::format_raw);
        infos[round].print(infoTextB, "", pugi::format_raw);
        EXPECT_EQ(infoTextB.str(), infoTextA.str());
    }
    EXPECT_EQ(Game::instance().getGameInfo().getStartGameInfo().cityName, awkward);
    EXPECT_TRUE(map().isTechnologyLearned("tech " + awkward));
    ASSERT_NE(map().getUserMap("map " + awkward), nullptr);
    EXPECT_EQ(map().getUserMap("map " + awkward)->at(63), 255);
    EXPECT_EQ(map().steamStats[0], INT32_MIN);
    EXPECT_EQ(map().steamStats[1], INT32_MAX);
    EXPECT_EQ(shownError(), "");
    map().releaseMap();
    config->buildingCfgs = savedBuildings;
    config->animalCfgs = savedAnimals;
}

TEST_F(LevelLoadTest, WithoutTheWriterTheLoadFailsWithTwelveAndTheMenuShowsItOnce) {
    // No writer beside the working folder: no answer within the first wait.
    SaveFileHeader header{};
    header.init();
    header.landSize = 77;
    ASSERT_FALSE(loadServed(L"save//nothing.lvl", &header));
    EXPECT_EQ(header.landSize, 77u) << "the caller's record is left as it was";
    EXPECT_EQ(loggedStarting("ERROR! Can't load, error: 12 , mem: "), 1u);
    EXPECT_EQ(shownError().rfind("@load_error@ (code: 12 , mem: ", 0), 0u);
    SaveFolder::dismissPendingMessage();
    EXPECT_EQ(shownError(), "") << "shown once";
    // With the writer but no such file, the writer gives up at once: the same code.
    linkWriter();
    openLogFile();
    ASSERT_FALSE(loadServed(L"save//nothing.lvl", &header));
    EXPECT_EQ(loggedStarting("ERROR! Can't load, error: 12 , mem: "), 1u);
}

TEST_F(LevelLoadTest, DamagedSaveFilesEndInALoadErrorAndTheMenu) {
    linkWriter();
    map().createLandscape(64, 0, 0);
    saveMap("good");
    std::ifstream in("save/good.lvl", std::ios::binary);
    const std::vector<char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SaveFileHeader header{};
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
             std::memcpy(f.data() + offsetof(SaveFileHeader, level) + 8, &size, 4);
         }},
        {"an empty heights block", [](std::vector<char>& f) {
             const uint32_t zero = 0;
             std::memcpy(f.data() + offsetof(SaveFileHeader, heights) + 8, &zero, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes = good;
        c.damage(bytes);
        std::ofstream("save/bad.lvl", std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        openLogFile();
        EXPECT_FALSE(loadServed(L"save//bad.lvl", nullptr));
        EXPECT_EQ(loggedStarting("ERROR! Can't load, error: "), 1u);
        EXPECT_EQ(shownError().rfind("@load_error@ (code: ", 0), 0u);
        SaveFolder::dismissPendingMessage();
    }
}

// The matrix over the file's own block table: cut at the start of each block that holds data,
// and each of its sizes (and the picture's and information's) past the end of the file. Every
// one ends in a load error and the menu, but for the picture's size: the load never reads the
// picture (the save list refuses it). The other saves stay as they were and still load.
TEST_F(LevelLoadTest, EveryBlockCutOrOversizedEndsInALoadErrorAndLeavesTheOtherSaves) {
    linkWriter();
    map().createLandscape(64, 0, 0);
    saveMap("good");
    const auto readAll = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::vector<char> good = readAll("save/good.lvl");
    SaveFileHeader header{};
    std::memcpy(&header, good.data(), sizeof header);
    const struct Block {
        const char* name;
        SaveBlockEntry SaveFileHeader::*entry;
    } blocks[] = {{"level", &SaveFileHeader::level},         {"fishes", &SaveFileHeader::fishes},
                  {"roads", &SaveFileHeader::roads},         {"stoneRoads", &SaveFileHeader::stoneRoads},
                  {"heights", &SaveFileHeader::heights},     {"textures", &SaveFileHeader::textures},
                  {"oreDeposits", &SaveFileHeader::oreDeposits}, {"clayDeposits", &SaveFileHeader::clayDeposits},
                  {"stoneDeposits", &SaveFileHeader::stoneDeposits}, {"userMaps", &SaveFileHeader::userMaps},
                  {"statistics", &SaveFileHeader::statistics}};
    const uint32_t past = static_cast<uint32_t>(good.size()) + 1;
    struct Damage {
        std::string name;
        std::vector<char> bytes;
        bool loads = false;
    };
    std::vector<Damage> damages;
    const auto withWord = [&](size_t at, uint32_t value) {
        std::vector<char> bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    damages.push_back({"information size past the end", withWord(offsetof(SaveFileHeader, infoSize), past)});
    damages.push_back({"cut at the picture", std::vector<char>(good.begin(), good.begin() + header.pictureOffset)});
    damages.push_back({"cut at the information", std::vector<char>(good.begin(), good.begin() + header.infoOffset)});
    for (const Block& block : blocks) {
        const SaveBlockEntry& entry = header.*block.entry;
        if (entry.storedSize == 0)
            continue;
        const size_t at = reinterpret_cast<const char*>(&(header.*block.entry)) - reinterpret_cast<const char*>(&header);
        damages.push_back({std::string("cut at ") + block.name,
                           std::vector<char>(good.begin(), good.begin() + entry.offset)});
        damages.push_back({std::string(block.name) + " stored size past the end",
                           withWord(at + offsetof(SaveBlockEntry, storedSize), past - entry.offset)});
        damages.push_back({std::string(block.name) + " unpacked size too large",
                           withWord(at + offsetof(SaveBlockEntry, unpackedSize), 0x7fffffffu)});
    }
    ASSERT_GE(damages.size(), 3u + 3u * 5u) << "the blocks holding data";
    damages.push_back({"picture size past the end", withWord(offsetof(SaveFileHeader, pictureSize), past), true});
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::ofstream("save/bad.lvl", std::ios::binary | std::ios::trunc)
            .write(d.bytes.data(), static_cast<std::streamsize>(d.bytes.size()));
        openLogFile();
        EXPECT_EQ(loadServed(L"save//bad.lvl", nullptr), d.loads);
        EXPECT_EQ(loggedStarting("ERROR! Can't load, error: "), d.loads ? 0u : 1u);
        EXPECT_EQ(shownError().rfind("@load_error@ (code: ", 0), d.loads ? std::string::npos : 0u);
        SaveFolder::dismissPendingMessage();
    }
    EXPECT_TRUE(readAll("save/good.lvl") == good) << "the good save is untouched";
    openLogFile();
    EXPECT_TRUE(loadServed(L"save//good.lvl", nullptr)) << "and still loads";
    EXPECT_EQ(shownError(), "");
    map().releaseMap();
}

// The tests' kinds in the configuration's place while it lives.
class KindsInUse {
public:
    KindsInUse() : config_(*GameConfig::getInstance()), buildings_(config_.buildingCfgs), animals_(config_.animalCfgs) {
        kinds.use(config_);
    }
    ~KindsInUse() {
        config_.buildingCfgs = buildings_;
        config_.animalCfgs = animals_;
    }
    KindsInUse(const KindsInUse&) = delete;
    KindsInUse& operator=(const KindsInUse&) = delete;
    HutKinds kinds;

private:
    GameConfig& config_;
    BuildingCfgs* buildings_;
    AnimalCfgs* animals_;
};

// A played settlement of the 64 land, its level and information documents and the blocks the
// writer would serve, kept in memory; each load of a damaged copy runs on a thread of its own
// while this one answers the scripts' main-thread calls, as the level-load thread does.
class DamagedLevelTest : public LevelLoadTest {
protected:
    DamagedLevelTest() {
        progress_.onStep = [this](const char* step) {
            if (std::string(step) == "reinitStuff")
                kinds_.kinds.use(*GameConfig::getInstance());
        };
    }
    // A home, a site, a citizen on a saddled horse with a disease, abilities and user maps;
    // with `tasks`, the citizen's queue holds tasks of the kinds that save numbers.
    void playAndSave(bool tasks = false) {
        map().createLandscape(64, 0, 0);
        testsupport::buildMapNavigation();
        GameConfig* config = GameConfig::getInstance();
        std::shared_ptr<Building> home, site;
        placeHomeAndSite(home, site);
        ASSERT_TRUE(home && site);
        LandWalk standOnLand;
        std::shared_ptr<Human> citizen(new Human(true, 20, &config->getHumanCfg("Peasant")));
        citizen->initSkeleton("beast");
        ASSERT_TRUE(standOnLand(*citizen));
        map().insertHuman(citizen);
        auto horse = std::make_shared<Animal>(false, 5, &kinds_.kinds.animals["grazer"], "born");
        horse->initSkeleton("beast");
        ASSERT_TRUE(standOnLand(*horse));
        map().insertAnimal(horse);
        citizen->setSaddleAnimal(horse);
        horse->setWorkerOwn(citizen.get());
        ASSERT_TRUE(config->diseaseCfgs && !config->diseaseCfgs->empty());
        citizen->setDisease(&config->diseaseCfgs->begin()->second);
        if (tasks) {
            citizen->addTaskWait(500);
            citizen->addTaskWork(1000, "", "");
            citizen->addTaskWalkTo(D3DXVECTOR3(30.0f, 0.0f, 30.0f), "", 2.0f, 100.0f);
            // Configured kinds: a retrieval of a kind no configuration has is left out.
            citizen->addTaskDepositInventory(*home, "logs", 3);
            citizen->addTaskRetrieveFromStorage(*home, "logs", 2);
            citizen->addTaskRotate(D3DXVECTOR2(1.0f, 0.0f));
            citizen->addTaskHeal(100);
            citizen->addTaskStudy(10);
            citizen->addTaskEat(2, "berries");
            citizen->addTaskKill(horse.get(), 5, home.get());
        }
        map().createAbilities();
        // The land's deposit maps, which the load makes again, and the tornado timeout that
        // a played game has drawn.
        for (const char* deposits : {"ore_deposits", "clay_deposits", "stone_deposits"})
            ASSERT_NE(map().createUserMap(deposits), nullptr);
        map().tornado.timeout = 5000;
        map().getLevelData(&level_, &info_);
        // The land's blocks, and the user maps one after the other in one block, as the writer
        // serves them.
        const size_t userMaps = static_cast<size_t>(std::distance(level_.child("maps").begin(), level_.child("maps").end()));
        for (auto& [key, bytes] : landBlocks(userMaps)) {
            std::vector<uint8_t>& into = blocks_.blocks[std::min<uint32_t>(key, KEY_DATA_USER_MAP)];
            into.insert(into.end(), bytes.begin(), bytes.end());
        }
        SaveBlock statistics = produceSaveBlock(KEY_DATA_STATISTICS);
        if (statistics.finish)
            statistics.finish(statistics);
        const auto* data = static_cast<const uint8_t*>(statistics.data);
        blocks_.blocks[KEY_DATA_STATISTICS].assign(data, data + statistics.size);
        map().releaseMap();
    }
    const pugi::xml_document& level() const { return level_; }
    const pugi::xml_document& info() const { return info_; }
    // The first building of the level holds these ids as its objects inside.
    static void setFirstBuildingInside(pugi::xml_document& level, std::initializer_list<ObjectUID> uids) {
        pugi::xml_node b = level.child("buildings").child("b");
        b.remove_child("Ins");
        pugi::xml_node ins = b.append_child("Ins");
        for (const ObjectUID uid : uids)
            ins.append_child("lo").append_attribute("u") = uid;
    }
    // The load of a copy of the level whose attribute at `place` has `value`; its result code,
    // the map released after it.
    int loadWith(const AttributePlace& place, const char* value) {
        return loadDamaged([&](pugi::xml_document& damaged) { attributeAt(damaged, place) = value; });
    }
    // The load of a copy of the level that `damage` has changed, and of the information
    // document that `infoDamage` has; as `loadWith`. `loaded` sees the map of a load that
    // succeeded before its release.
    int loadDamaged(const std::function<void(pugi::xml_document&)>& damage,
                    const std::function<void(pugi::xml_document&)>& infoDamage = nullptr, uint32_t version = 10,
                    const std::function<void()>& loaded = nullptr) {
        pugi::xml_document damaged;
        damaged.reset(level_);
        damage(damaged);
        pugi::xml_document damagedInfo;
        damagedInfo.reset(info_);
        if (infoDamage)
            infoDamage(damagedInfo);
        openLogFile();
        std::atomic<bool> done{false};
        int result = -1;
        testsupport::SavedBlocks served = blocks_;
        served.version = version;
        std::thread thread([&] {
            result = map().loadLevel(damaged, damagedInfo, &served, progress_);
            done = true;
        });
        while (!done)
            GameLuaMachine::serviceMainThreadRequest();
        thread.join();
        if (result == 0 && loaded)
            loaded();
        map().releaseMap();
        return result;
    }

private:
    KindsInUse kinds_;
    pugi::xml_document level_, info_;
    testsupport::SavedBlocks blocks_;
    LevelLoadProgress progress_;
};

// Every name a save holds, in every section of a played settlement's level document, replaced
// by one no configuration knows: each load either ends with a load code or reads the rest with
// a warning, and never stops the game.
TEST_F(DamagedLevelTest, AnUnknownNameInAnySectionEndsTheLoadWithACodeOrIsLeftOutWithAWarning) {
    playAndSave();
    // One case per section, element and attribute whose value is a name (no number).
    const std::vector<AttributePlace> places = attributePlaces(level(), [](const std::string& value) {
        return !value.empty() && !isNumber(value) && value != "true" && value != "false";
    });
    ASSERT_GE(places.size(), 5u);
    // A kind, skeleton or disease none of the session's configurations brings ends the load
    // (its code); the other names are read or left out with their line. Names not listed are the
    // scripts' own (limits, availability, statistics, user maps) and load as they are.
    struct Outcome {
        int code;
        const char* logged;
    };
    const std::map<std::string, Outcome> outcomes = {
        {"/buildings/b@n", {0, "WARNING! unknown building [zz_unknown] u ["}},
        {"/buildings/b/strg/r@n", {0, "Error! unknown resource [zz_unknown] x 7 in the storage of object "}},
        {"/workers/w@cn", {GameMap::loadUnknownConfiguration, "ERROR! unknown configuration in save [human zz_unknown]"}},
        {"/workers/w@tool", {0, "resource not found [zz_unknown]"}},
        {"/workers/w@dress", {0, "resource not found [zz_unknown]"}},
        {"/workers/w/l_o@skeleton",
         {GameMap::loadUnknownConfiguration, "ERROR! unknown configuration in save [skeleton zz_unknown]"}},
        {"/workers/w/l_o@aniN", {0, "WARNING! animation not found [zz_unknown] for object "}},
        {"/workers/w/l_o@disease",
         {GameMap::loadUnknownConfiguration, "ERROR! unknown configuration in save [disease zz_unknown]"}},
        {"/animals/a@n", {GameMap::loadUnknownConfiguration, "ERROR! unknown configuration in save [animal zz_unknown]"}},
        {"/animals/a/l_o@skeleton",
         {GameMap::loadUnknownConfiguration, "ERROR! unknown configuration in save [skeleton zz_unknown]"}},
        {"/animals/a/l_o@aniN", {0, "WARNING! animation not found [zz_unknown] for object "}},
        {"/abilities/a@n", {0, "Unknown ability in save [zz_unknown]"}},
    };
    std::set<std::string> met;
    for (const AttributePlace& place : places) {
        SCOPED_TRACE(place.key);
        const std::string before = attributeAt(level(), place).value();
        const int result = loadWith(place, "zz_unknown");
        const auto expected = outcomes.find(place.key);
        if (expected == outcomes.end()) {
            EXPECT_EQ(result, 0) << "was " << before;
            EXPECT_FALSE(testsupport::logContains("zz_unknown")) << "was " << before;
        } else {
            EXPECT_EQ(result, expected->second.code) << "was " << before;
            EXPECT_TRUE(testsupport::logContains(expected->second.logged)) << expected->second.logged;
            met.insert(place.key);
        }
    }
    for (const auto& [key, outcome] : outcomes)
        EXPECT_EQ(met.count(key), 1u) << key << " is no longer in the document";
}

// A building whose saved place is off the land or no number is left out of the load with its
// line; the rest of the level loads.
TEST_F(DamagedLevelTest, ABuildingSavedOffTheLandIsLeftOutWithAWarning) {
    playAndSave();
    const pugi::xml_node first = level().child("buildings").find_child([](const pugi::xml_node& b) {
        return *b.attribute("n").as_string("") != '\0' && b.attribute("pf").as_int(0) == 1;
    });
    ASSERT_TRUE(first);
    const std::string name = first.attribute("n").as_string(""), uid = first.child("gO").attribute("u").as_string("");
    const ObjectUID leftOut = readObjectUID(first.child("gO"), "u");
    std::vector<ObjectUID> others;
    for (const pugi::xml_node b : level().child("buildings").children("b"))
        if (*b.attribute("n").as_string("") != '\0' && b.child("gO").attribute("u").as_string("") != uid)
            others.push_back(readObjectUID(b.child("gO"), "u"));
    ASSERT_FALSE(others.empty());
    for (const char* value : {"nan", "-1e30", "1e30", "abc"}) {
        SCOPED_TRACE(value);
        bool checked = false;
        const int result = loadDamaged(
            [&](pugi::xml_document& damaged) {
                for (pugi::xml_node b : damaged.child("buildings").children("b"))
                    if (b.child("gO").attribute("u").as_string("") == uid)
                        b.child("gO").attribute("x") = value;
            },
            nullptr, 10, [&] {
                checked = true;
                EXPECT_EQ(map().findBuildingLocked(leftOut), nullptr);
                for (const ObjectUID other : others)
                    EXPECT_NE(map().findBuildingLocked(other), nullptr) << other;
            });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(checked);
        EXPECT_TRUE(testsupport::logContains("WARNING! building [" + name + "] u [" + uid + "] at (" + value))
            << "its line";
        EXPECT_TRUE(testsupport::logContains(") is off the land: left out"));
    }
}

// Each entry of the sections that name objects of other sections (riders, loot, reserved and
// free piles, queued removals and constructions) naming in turn a building, a citizen, an
// animal, an id no object has, 0 and the largest id: each load ends with a load code or loads,
// and the release after it runs, never stopping the game or reaching undefined behaviour.
TEST_F(DamagedLevelTest, AnEntryNamingAMissingOrOtherKindOfObjectEndsTheLoadWithACodeOrLoads) {
    playAndSave();
    const auto savedId = [this](const char* section, const char* entry, const char* object) {
        return std::string(level().child(section).child(entry).child(object).attribute("u").as_string(""));
    };
    const std::string building = savedId("buildings", "b", "gO"), citizen = savedId("workers", "w", "l_o"),
                      animal = savedId("animals", "a", "l_o");
    ASSERT_FALSE(building.empty() || citizen.empty() || animal.empty());
    struct Reference {
        const char* section;
        const char* entry;
        std::vector<std::pair<const char*, std::string>> attributes;
    };
    const Reference references[] = {
        {"saddle_animals", "w", {{"uid", citizen}, {"a_uid", animal}}},
        {"loots", "l", {{"o", animal}, {"a", citizen}, {"b", building}}},
        {"transport_storages", "b", {{"o", citizen}, {"s", building}}},
        {"transport_storages", "f0", {{"s", building}}},
        {"remove_resources", "u0", {{"v", building}}},
        {"construct_builder", "u0", {{"v", building}}},
    };
    const std::set<int> codes = {0, GameMap::loadBuildingsFailed, GameMap::loadBadValue};
    for (const Reference& reference : references)
        for (const auto& changed : reference.attributes)
            for (const std::string& value : {building, citizen, animal, std::string("4000000"), std::string("0"),
                                             std::string("4294967295")}) {
                SCOPED_TRACE(std::string(reference.section) + "/" + reference.entry + "@" + changed.first + " = " + value);
                const int result = loadDamaged([&](pugi::xml_document& d) {
                    pugi::xml_node section = d.child(reference.section);
                    if (!section)
                        section = d.append_child(reference.section);
                    // The entry first, so that it is read before any the writer gave.
                    section.remove_child(reference.entry);
                    pugi::xml_node entry = section.prepend_child(reference.entry);
                    for (const auto& [name, id] : reference.attributes)
                        entry.append_attribute(name) = (name == changed.first ? value : id).c_str();
                });
                EXPECT_EQ(codes.count(result), 1u) << result;
            }
}

// A building whose objects inside name ids that no living object of the save has (a damaged
// save, a mod's): the load drops each with a line once the living objects are loaded, keeps
// those that came back, and the next save holds no more of them.
TEST_F(DamagedLevelTest, AnIdInsideABuildingThatNoLivingObjectHasIsDroppedWithALine) {
    playAndSave();
    const pugi::xml_node saved = level().child("buildings").child("b");
    const ObjectUID building = saved.child("gO").attribute("u").as_uint();
    const ObjectUID citizen = level().child("workers").child("w").child("l_o").attribute("u").as_uint();
    const ObjectUID animal = level().child("animals").child("a").child("l_o").attribute("u").as_uint();
    ASSERT_TRUE(building != 0 && citizen != 0 && animal != 0);
    const ObjectUID missing[] = {4000000, 4000001};
    std::set<ObjectUID> inside, savedInside;
    uint32_t count = 0;
    const int result = loadDamaged(
        [&](pugi::xml_document& d) {
            setFirstBuildingInside(d, {citizen, missing[0], animal, missing[1]});
        },
        nullptr, 10,
        [&] {
            const std::shared_ptr<Building> loaded = map().findBuilding(building);
            ASSERT_NE(loaded, nullptr);
            inside = loaded->insideUIDs;
            count = loaded->getInsideCount();
            pugi::xml_document again, infoAgain;
            map().getLevelData(&again, &infoAgain);
            for (const pugi::xml_node b : again.child("buildings").children("b"))
                if (b.child("gO").attribute("u").as_uint() == building)
                    for (const pugi::xml_node lo : b.child("Ins").children("lo"))
                        savedInside.insert(lo.attribute("u").as_uint());
        });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(inside, (std::set<ObjectUID>{citizen, animal}));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(savedInside, inside);
    for (const ObjectUID uid : missing)
        EXPECT_TRUE(testsupport::logContains("Error! Building.load: no such living object inside [u=" +
                                             std::to_string(uid) + "] in building " + std::to_string(building) +
                                             " [Hut]"))
            << uid;
}

// A citizen inside the home whose saved id the horse has too (a damaged save): the load gives
// both new ids, and the home's objects inside follow the one inside it, so that its leaving
// empties the home. When neither says it is inside, the id is dropped with a line.
TEST_F(DamagedLevelTest, AnIdInsideABuildingFollowsTheLivingObjectThatTheLoadRenumbers) {
    playAndSave();
    const ObjectUID home = level().child("buildings").child("b").child("gO").attribute("u").as_uint();
    const ObjectUID shared = level().child("workers").child("w").child("l_o").attribute("u").as_uint();
    ASSERT_TRUE(home != 0 && shared != 0);
    struct Case {
        const char* what;
        bool citizenInside, horseInside;
    };
    for (const Case& c : {Case{"the citizen inside", true, false}, Case{"both inside", true, true},
                          Case{"neither says it is inside", false, false}}) {
        SCOPED_TRACE(c.what);
        std::set<ObjectUID> inside, expected;
        uint32_t afterLeaving = 99;
        const int result = loadDamaged(
            [&](pugi::xml_document& d) {
                setFirstBuildingInside(d, {shared});
                pugi::xml_node citizen = d.child("workers").child("w").child("l_o");
                pugi::xml_node horse = d.child("animals").child("a").child("l_o");
                horse.attribute("u") = shared;
                if (c.citizenInside)
                    citizen.append_attribute("house_inside_uid") = home;
                if (c.horseInside)
                    horse.append_attribute("house_inside_uid") = home;
            },
            nullptr, 10,
            [&] {
                const std::shared_ptr<Building> loaded = map().findBuilding(home);
                ASSERT_NE(loaded, nullptr);
                ASSERT_EQ(map().getCitizens().size(), 1u);
                ASSERT_EQ(map().getDomesticAnimals().size(), 1u);
                Human& citizen = *map().getCitizens().front();
                Animal& horse = *map().getDomesticAnimals().front();
                ASSERT_TRUE(citizen.getUID() != shared && horse.getUID() != shared);
                if (c.citizenInside)
                    expected.insert(citizen.getUID());
                if (c.horseInside)
                    expected.insert(horse.getUID());
                inside = loaded->insideUIDs;
                citizen.exitBuilding();
                horse.exitBuilding();
                afterLeaving = loaded->getInsideCount();
            });
        ASSERT_EQ(result, 0);
        EXPECT_EQ(inside, expected);
        EXPECT_EQ(afterLeaving, 0u);
        EXPECT_EQ(testsupport::logContains("Error! Building.load: renumbered id inside not told apart [u=" +
                                           std::to_string(shared) + "] in building " + std::to_string(home) +
                                           " [Hut]"),
                  expected.empty());
    }
}

// The horse has the saved id of the home too (a damaged save): the load gives both new ids, and
// the citizen's reserving and releasing tasks follow the horse, so that the release frees it.
TEST_F(DamagedLevelTest, AReleasingTaskFreesTheAnimalThatTheLoadRenumbers) {
    playAndSave();
    const ObjectUID shared = level().child("buildings").child("b").child("gO").attribute("u").as_uint();
    ASSERT_NE(shared, 0u);
    bool reservedAtLoad = false, reservedAfterRelease = true;
    ObjectUID horseId = 0;
    const int result = loadDamaged(
        [&](pugi::xml_document& d) {
            d.child("animals").child("a").child("l_o").attribute("u") = shared;
            for (pugi::xml_node w : d.child("saddle_animals").children("w"))
                w.attribute("a_uid") = shared;
            pugi::xml_node citizen = d.child("workers").child("w").child("l_o");
            citizen.remove_child("tsks");
            pugi::xml_node tasks = citizen.append_child("tsks");
            for (const char* reserve : {"true", "false"}) {
                pugi::xml_node task = tasks.append_child(reserve[0] == 't' ? "t0" : "t1");
                task.append_attribute("name") = "TaskReserveLiveObject";
                task.append_attribute("u") = shared;
                task.append_attribute("r") = reserve;
            }
        },
        nullptr, 10,
        [&] {
            ASSERT_EQ(map().getCitizens().size(), 1u);
            ASSERT_EQ(map().getDomesticAnimals().size(), 1u);
            Human& citizen = *map().getCitizens().front();
            Animal& horse = *map().getDomesticAnimals().front();
            horseId = horse.getUID();
            reservedAtLoad = horse.isReserved();
            citizen.clearAllTasks();
            reservedAfterRelease = horse.isReserved();
        });
    ASSERT_EQ(result, 0);
    EXPECT_NE(horseId, shared);
    EXPECT_TRUE(reservedAtLoad);
    EXPECT_FALSE(reservedAfterRelease);
}

// A citizen with a task of every kind that saves numbers, on a saddled horse with a disease:
// loaded and saved again, the level document is the one the game wrote.
TEST_F(DamagedLevelTest, AQueueOfEveryTaskKindComesBackAsItWasSaved) {
    playAndSave(true);
    pugi::xml_document again, infoAgain;
    const auto none = [](pugi::xml_document&) {};
    ASSERT_EQ(loadDamaged(none, none, 10, [&] { map().getLevelData(&again, &infoAgain); }), 0);
    expectSameSections(level(), again);
}

// A load that ends with its code after its script session, land, grids and buildings were
// made (a statistics entry beyond the table) leaves nothing of them to the next load, which
// gives the level the game wrote.
TEST_F(DamagedLevelTest, ALoadThatFailsHalfWayLeavesNothingToTheNextLoad) {
    playAndSave(true);
    ASSERT_EQ(loadDamaged([](pugi::xml_document& d) {
                  d.child("steamStats").prepend_child("s").append_attribute("i") = GameMap::steamStatCount;
              }),
              GameMap::loadBadValue);
    pugi::xml_document again, infoAgain;
    const auto none = [](pugi::xml_document&) {};
    ASSERT_EQ(loadDamaged(none, none, 10, [&] { map().getLevelData(&again, &infoAgain); }), 0);
    expectSameSections(level(), again);
    std::ostringstream infoText, infoTextAgain;
    info().print(infoText, "", pugi::format_raw);
    infoAgain.print(infoTextAgain, "", pugi::format_raw);
    EXPECT_EQ(infoTextAgain.str(), infoText.str());
}

// Every number a save holds, in every section, replaced by one no writer gives: no number, below
// 0, and beyond any 32-bit or float range. Each load ends with a load code or loads, and never
// stops the game or reaches undefined behaviour (the sanitizers' build ends the test there).
TEST_F(DamagedLevelTest, AnyNumberOutOfRangeInAnySectionEndsTheLoadWithACodeOrLoads) {
    playAndSave(true);
    const std::vector<AttributePlace> places = attributePlaces(level(), isNumber);
    ASSERT_GE(places.size(), 20u);
    const std::set<int> codes = {0, GameMap::loadNoInfo, GameMap::loadNoMain, GameMap::loadNoLandSize,
                                 GameMap::loadBuildingsFailed, GameMap::loadNoUserMaps, GameMap::loadNoStatistics,
                                 GameMap::loadBadLandSize, GameMap::loadUnknownConfiguration, GameMap::loadBadValue};
    for (const AttributePlace& place : places)
        for (const char* value : testsupport::outOfRangeNumbers) {
            SCOPED_TRACE(place.key + " = " + value);
            EXPECT_EQ(codes.count(loadWith(place, value)), 1u);
        }
}

// Every element of a played settlement's level document in turn left out, given twice, or its
// whole section moved to the front of the document: each load ends with a load code or loads,
// and never stops the game or reaches undefined behaviour.
TEST_F(DamagedLevelTest, AnyElementMissingTwiceOrOutOfOrderEndsTheLoadWithACodeOrLoads) {
    playAndSave(true);
    const std::vector<AttributePlace> places = testsupport::elementPlaces(level());
    ASSERT_GE(places.size(), 30u);
    const std::set<int> codes = {0, GameMap::loadNoMain, GameMap::loadNoLandSize, GameMap::loadBuildingsFailed,
                                 GameMap::loadNoUserMaps, GameMap::loadBadLandSize, GameMap::loadUnknownConfiguration,
                                 GameMap::loadBadValue};
    using Damage = std::function<void(pugi::xml_node)>;
    const std::pair<const char*, Damage> damages[] = {
        {"left out", [](pugi::xml_node e) { e.parent().remove_child(e); }},
        {"twice", [](pugi::xml_node e) { e.parent().insert_copy_after(e, e); }},
        {"section first",
         [](pugi::xml_node e) {
             while (e.parent().parent())
                 e = e.parent();
             e.parent().prepend_move(e);
         }},
    };
    for (const AttributePlace& place : places)
        for (const auto& [what, change] : damages) {
            SCOPED_TRACE(place.key + " " + what);
            const Damage& damage = change;
            const int result =
                loadDamaged([&](pugi::xml_document& d) { damage(testsupport::elementAt(d, place.path)); });
            EXPECT_EQ(codes.count(result), 1u) << result;
        }
    // The same for the information document, and each of its numbers out of range.
    const auto none = [](pugi::xml_document&) {};
    for (const AttributePlace& place : testsupport::elementPlaces(info()))
        for (const auto& [what, change] : damages) {
            SCOPED_TRACE("info " + place.key + " " + what);
            const Damage& damage = change;
            const int result =
                loadDamaged(none, [&](pugi::xml_document& d) { damage(testsupport::elementAt(d, place.path)); });
            EXPECT_EQ(codes.count(result) + (result == GameMap::loadNoInfo), 1u) << result;
        }
    for (const AttributePlace& place : attributePlaces(info(), isNumber))
        for (const char* value : testsupport::outOfRangeNumbers) {
            SCOPED_TRACE("info " + place.key + " = " + value);
            const int result = loadDamaged(none, [&](pugi::xml_document& d) { attributeAt(d, place) = value; });
            EXPECT_EQ(codes.count(result), 1u) << result;
        }    // A version the writer reports that no save of this game has: its layouts are read as far
    // as they fit, a block that the version asks for and the save lacks is the land's code.
    for (const uint32_t version : {0u, 3u, 4u, 5u, 7u, 9u, 11u, 4294967295u}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const int result = loadDamaged(none, none, version);
        EXPECT_TRUE(codes.count(result) == 1 || (result >= 6 && result <= 20)) << result;
    }
}

} // namespace levelloadsavetest
