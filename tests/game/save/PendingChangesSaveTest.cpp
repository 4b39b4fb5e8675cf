// What the last step left queued for the next one when the game is saved: the living objects
// still to be made (a newborn, an animal a building or a script asked for) and the buildings
// and roads still to be taken away. Saved through the real save writer and loaded back, the
// game goes on as it would have without the load.
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/GameConfig.h>
#include <game/map/LevelLoadProgress.h>
#include <game/render/Landscape.h>
#include <game/save/AsyncSave.h>
#include <game/save/SaveFileHeader.h>
#include <game/world/Animal.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace QNL;

namespace levelloadsavetest {

class PendingChangesSaveTest : public livetest::LiveWorldTest {
protected:
    PendingChangesSaveTest() {
        BuildingConfig hut;
        hut.name = "Hut";
        hut.type = House;
        hut.width = 3;
        hut.length = 4;
        hut.workersMax = 4;
        hut.animalsMax = 2;
        hut.upgrade = "Hut";
        kinds["Hut"] = hut;
        BuildingConfig road;
        road.name = "Road";
        road.type = Road;
        road.width = 1;
        road.length = 1;
        kinds["Road"] = road;
        animals["grazer"] = livetest::makeKind("grazer", "Grazer", false);
        useKinds();
        // Dry land: roads load only on cells a path reaches.
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, 2.0f));
        testsupport::buildOpenNavigation();
        linkWriter();
    }
    ~PendingChangesSaveTest() override {
        map().releaseMap();
        GameConfig::getInstance()->buildingCfgs = savedBuildings;
        GameConfig::getInstance()->animalCfgs = savedAnimals;
    }
    static GameMap& map() { return *GameMap::getInstance(); }

    void useKinds() {
        GameConfig* config = GameConfig::getInstance();
        savedBuildings = config->buildingCfgs;
        savedAnimals = config->animalCfgs;
        config->buildingCfgs = &kinds;
        config->animalCfgs = &animals;
    }

    // Saved as the frame saves, with the map's queues as the step left them.
    static void save(const std::string& name) {
        AsyncSave job(name);
        ASSERT_TRUE(job.succeeded());
        job.execute();
        ASSERT_TRUE(job.succeeded());
    }
    // The map released and the save loaded, the test's kinds in the new session's place.
    void load(const std::string& name) {
        map().releaseMap();
        SaveFileHeader header{};
        header.init();
        LevelLoadProgress progress;
        progress.onStep = [this](const char* step) {
            if (std::string(step) == "reinitStuff")
                useKinds();
        };
        const std::string path = "save//" + name + ".lvl";
        ASSERT_TRUE(loadServed(std::wstring(path.begin(), path.end()), &header, &progress));
    }

    std::shared_ptr<Building> hut(float x, float y) {
        std::shared_ptr<Building> building = map().createBuilding("Hut", D3DXVECTOR2(x, y), 0.0f, 3, 4);
        EXPECT_NE(building, nullptr);
        return building;
    }

    // Every living object as the merge makes it, without its own id.
    static std::multiset<std::string> living() {
        std::multiset<std::string> out;
        const auto describe = [](const LiveObject& object, const std::string& kind) {
            const Building* home = object.getHouse();
            return kind + " age " + std::to_string(object.getAge()) + (object.isMale() ? " male" : " female") +
                   " at " + std::to_string(object.getPos().x) + "," + std::to_string(object.getPos().y) +
                   " home " + std::to_string(home ? home->getUID() : 0) +
                   (object.getSurvivalMode() ? " survival" : "");
        };
        for (const auto* list : {&map().getCitizens(), &map().getStrangers()})
            for (const auto& human : *list)
                out.insert(describe(*human, human->getConfig()->getName()));
        for (const auto* list : {&map().getDomesticAnimals(), &map().getWildAnimals()})
            for (const auto& animal : *list)
                out.insert(describe(*animal, animal->getConfig()->name));
        return out;
    }

    static std::set<ObjectUID> buildingIds() {
        std::set<ObjectUID> out;
        for (const auto* list : {&map().getBuildings(), &map().getRoads()})
            for (const auto& building : *list)
                out.insert(building->getUID());
        return out;
    }

    // The road kinds of the cells x (row 40) as the land keeps them.
    static std::vector<int> roadKinds(const std::vector<int32_t>& cells) {
        std::vector<int> out;
        for (const int32_t x : cells)
            out.push_back(map().getLandscape()->getRoadType(x, 40));
        return out;
    }

    BuildingCfgs kinds;
    AnimalCfgs animals;
    BuildingCfgs* savedBuildings = nullptr;
    AnimalCfgs* savedAnimals = nullptr;
    SaveFolder folder;
};

// A newborn of a house, a grown citizen, a riding animal of a building and a wild animal
// queued in the step before the save: the save leaves the queue as it was, and after the
// load the first merge makes what it would have made without the load.
TEST_F(PendingChangesSaveTest, CreationsQueuedBeforeTheSaveAreMadeAfterTheLoad) {
    const std::shared_ptr<Building> home = hut(20.5f, 20.0f);
    ASSERT_NE(home, nullptr);
    home->setCurrentState(BUILDING_BUILT);
    home->resetMaxWorkerCount();
    struct Request {
        uint32_t kind;
        const char* name;
        bool male;
        uint32_t age;
        D3DXVECTOR3 position;
        ObjectUID home;
        bool survival;
    };
    const Request requests[] = {{0, "Peasant", true, 0, D3DXVECTOR3(22.25f, 0.0f, 24.5f), home->getUID(), false},
                                {0, "Peasant", false, 31, D3DXVECTOR3(30.5f, 0.0f, 12.75f), 0, false},
                                {1, "grazer", false, 2, D3DXVECTOR3(18.5f, 0.0f, 26.5f), home->getUID(), true},
                                {1, "grazer", true, 4, D3DXVECTOR3(40.125f, 0.0f, 41.5f), 0, false}};
    for (const Request& r : requests)
        map().createLiveObjectOnUpdate(r.kind, r.name, r.male, r.age, r.position, r.home, r.survival);
    save("births");
    ASSERT_EQ(map().pendingLiveObjectCount(), 4u) << "the save took the queued creations";
    map().addNewLiveObjects();
    const std::multiset<std::string> unloaded = living();
    ASSERT_EQ(unloaded.size(), 4u);

    load("births");
    EXPECT_EQ(map().pendingLiveObjectCount(), 4u);
    EXPECT_TRUE(living().empty());
    map().addNewLiveObjects();
    EXPECT_EQ(living(), unloaded);
}

// Buildings and roads queued for removal after the step's removal point: after the load the
// land holds what the next removal step leaves of them, as without the load. A finished
// upgrade stays for its successor; a finished road is a built road cell, and a planned one a
// script removed leaves its cell free.
TEST_F(PendingChangesSaveTest, BuildingsQueuedForRemovalStayAwayAfterTheLoad) {
    const std::shared_ptr<Building> kept = hut(10.5f, 10.0f);
    const std::shared_ptr<Building> destroyed = hut(20.5f, 20.0f);
    const std::shared_ptr<Building> upgraded = hut(30.5f, 30.0f);
    const std::shared_ptr<Building> deletedRoad =
        map().createBuilding("Road", D3DXVECTOR2(40.5f, 40.5f), 0.0f, 0, 0);
    const std::shared_ptr<Building> keptRoad = map().createBuilding("Road", D3DXVECTOR2(42.5f, 40.5f), 0.0f, 0, 0);
    const std::shared_ptr<Building> finishedRoad =
        map().createBuilding("Road", D3DXVECTOR2(44.5f, 40.5f), 0.0f, 0, 0);
    const std::shared_ptr<Building> removedRoad =
        map().createBuilding("Road", D3DXVECTOR2(46.5f, 40.5f), 0.0f, 0, 0);
    ASSERT_TRUE(kept && destroyed && upgraded && deletedRoad && keptRoad && finishedRoad && removedRoad);
    ASSERT_EQ(buildingIds().size(), 7u);
    upgraded->setFlag(UPGRADING);
    map().removeBuildingOnUpdate(*destroyed);
    map().removeBuildingOnUpdate(*upgraded);
    map().deleteRoad(40, 40);
    finishedRoad->setCurrentState(BUILDING_BUILT);
    map().queueBuildingRemoval(finishedRoad);
    map().removeBuildingOnUpdate(*removedRoad);
    const std::vector<int32_t> roadCells{40, 42, 44, 46};
    save("removals");
    // As the step goes on after its removal point.
    map().realRemoveBuildings();
    map().updateAllRoadsTexture();
    const std::set<ObjectUID> unloaded = buildingIds();
    ASSERT_EQ(unloaded, (std::set<ObjectUID>{kept->getUID(), upgraded->getUID(), keptRoad->getUID()}));
    const std::vector<int> unloadedRoads = roadKinds(roadCells);
    ASSERT_EQ(unloadedRoads, (std::vector<int>{0, 3, 1, 0})) << "released, planned, built, released";

    load("removals");
    EXPECT_EQ(buildingIds(), unloaded);
    EXPECT_EQ(roadKinds(roadCells), unloadedRoads);
}

} // namespace levelloadsavetest
