// A live world over the shipped building and citizen scripts on a flat, open land of 64
// cells, in a quiet season (no disasters). The shipped classes plan and take orders on every
// worker at once, each on its own script thread state, as in the game.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/jobs/TaskManager.h>
#include <game/world/GameResourcesGrid.h>
#include <game/world/StatusIcons.h>

#include <memory>
#include <string>
#include <vector>

namespace QNL::livetest {

class ShippedWorldTest : public LiveWorldTest {
protected:
    static void SetUpTestSuite() { luaThreadStates = TaskManager::getInstance()->workerCount + 1; }
    static void TearDownTestSuite() { luaThreadStates = 1; }

    static constexpr const char* shippedScripts = "require 'scripts/buildings' require 'scripts/citizens'";

    explicit ShippedWorldTest(float ground) : ground(ground) {
        initBuildingStatusIcons();
        initCitizenIcons();
        test::useShippedBuildingScripts();
        runScript(shippedScripts);
        StartGameInfo& start = Game::instance().getGameInfo().startGameInfo;
        savedDisasters = start.disastersModeActive;
        start.disastersModeActive = false;
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, ground));
        testsupport::buildOpenNavigation();
    }

    ~ShippedWorldTest() override {
        if (GameMap::hasInstance()) {
            for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens())
                citizen->releaseIcons();
            for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings())
                building->releaseIcons();
        }
        releaseWorld();
        Game::instance().getGameInfo().startGameInfo.disastersModeActive = savedDisasters;
    }

    // A building of the shipped kind, finished at once.
    static std::shared_ptr<Building> worldBuilt(const std::string& name, const D3DXVECTOR2& at) {
        std::shared_ptr<Building> building = GameMap::getInstance()->createBuilding(name, at, 0.0f, 1, 1);
        EXPECT_TRUE(building) << name;
        if (building)
            building->instantlyBuild();
        return building;
    }

    // A grown-up, fed citizen of the shipped kind with the work role, living in the house.
    std::shared_ptr<Human> worldCitizen(float x, float y, const std::string& role, Building* house) {
        auto citizen =
            std::make_shared<Human>(true, 25, &GameConfig::getInstance()->getHumanCfg("Peasant"), "");
        EXPECT_TRUE(citizen->initFromConfig(D3DXVECTOR3(x, ground, y)));
        citizen->setSatiety(citizen->getSatietyMax());
        citizen->setWorkRole(role);
        citizen->setHouse(house);
        GameMap::getInstance()->insertHuman(citizen);
        return citizen;
    }

    // One frame as the frame driver runs it: the clock, the big grid's update of the world
    // graph, the agents' grid and way searches, then the simulation step.
    static void worldFrame() {
        GameTime::getInstance()->time += worldFrameMs;
        jobBigResUpdate(static_cast<uint32_t>(worldFrameMs));
        GameMap::getInstance()->getPathAgentManager()->updateGrid();
        jobPathfinderUpdate(0);
        gameUpdate(worldFrameMs, worldFrameMs);
    }

    static constexpr uint64_t worldFrameMs = 100;
    const float ground;

private:
    bool savedDisasters = true;
};

// The shipped world in mild, dry weather, stepped half a second at a time: the map's step, then
// the wild animals' batch, which the frame's job graph runs beside it.
class MildWeatherWorldTest : public ShippedWorldTest {
protected:
    explicit MildWeatherWorldTest(float ground) : ShippedWorldTest(ground) {}

    void SetUp() override {
        GameTime* clock = GameTime::getInstance();
        clock->scriptWeather = true;
        clock->scriptTemperature = 15.0f;
        clock->scriptRainFall = 0;
    }
    void TearDown() override { GameTime::getInstance()->scriptWeather = false; }

    static void step() {
        GameMap& map = *GameMap::getInstance();
        GameTime::getInstance()->time += stepMs;
        jobBigResUpdate(static_cast<uint32_t>(stepMs));
        map.getPathAgentManager()->updateGrid();
        jobPathfinderUpdate(0);
        gameUpdate(stepMs, stepMs);
        std::vector<std::shared_ptr<AsyncJob>> wild;
        runJobsAndWait(map.prepareWildAnimalJobs(wild, stepMs, stepMs));
    }

    static constexpr uint64_t stepMs = 500;
};

} // namespace QNL::livetest
