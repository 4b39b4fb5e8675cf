// The ecosystem: attempts per elapsed period scaled by the land scale (none for a paused
// step), the timers' draw at a reset, a load and a new map, plants under enough mature trees,
// trees spreading only onto dry land near few trees, thinning where too dense, and wild
// animals brought in through the live-object queue.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/LevelDocuments.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/config/ConfigDifficult.h>
#include <game/config/GenerationConfig.h>
#include <game/world/Ecosystem.h>

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

using namespace QNL;

namespace {

constexpr int ecoLand = 64;

struct EcoCell {
    int x = 0;
    int y = 0;
};

// The cell that the next attempt after srand(seed) draws.
EcoCell ecoCellOf(unsigned seed) {
    std::srand(seed);
    EcoCell cell;
    cell.x = std::rand() % ecoLand;
    cell.y = std::rand() % ecoLand;
    return cell;
}

// A seed whose first cell lies at least 12 cells inside the land.
unsigned ecoInnerSeed() {
    for (unsigned seed = 1;; ++seed) {
        const EcoCell c = ecoCellOf(seed);
        if (c.x >= 12 && c.x < ecoLand - 12 && c.y >= 12 && c.y < ecoLand - 12)
            return seed;
    }
}

// How many rand() draws were made since srand(seed).
size_t ecoDrawsSince(unsigned seed) {
    const int next = std::rand();
    std::srand(seed);
    for (size_t k = 0; k < 100000; ++k)
        if (std::rand() == next)
            return k;
    return SIZE_MAX;
}

class EcosystemTest : public restest::ResourceMapTest {
protected:
    EcosystemTest() {
        GameConfig* config = GameConfig::getInstance();
        savedParams = config->params;
        savedResGen = config->resGenCfgs;
        savedAnimals = config->animalCfgs;
        savedWild = config->wildAnimals;
        savedScale = Game::instance().getGameInfo().ecosystemTimeCoeficient;
        sources["tree"].growTime = 1000;
        sources["tree"].resourceOut = "wood";
        sources["bush"].resourceOut = "berries";
        generation.resize(2);
        generation[0].percent = 50.0f;
        generation[0].resourceSource = &sources["tree"];
        generation[1].percent = 50.0f;
        generation[1].resourceSource = &sources["bush"];
        config->resGenCfgs = &generation;
        Game::instance().getGameInfo().ecosystemTimeCoeficient = 1.0f;
        livetest::setGameParam("ecosystemVegetableWaterRadiusIgnore", 0.0f);
        for (const char* key : {"ecosystemAnimalTimeout", "ecosystemPlantTimeout", "ecosystemDestroyTreeTimeout",
                                "ecosystemCreateTreeTimeout"})
            livetest::setGameParam(key, 100.0f);
        dryLand();
    }

    ~EcosystemTest() override {
        GameConfig* config = GameConfig::getInstance();
        config->params = savedParams;
        config->resGenCfgs = savedResGen;
        config->animalCfgs = savedAnimals;
        config->wildAnimals = savedWild;
        Game::instance().getGameInfo().ecosystemTimeCoeficient = savedScale;
    }

    // Every vertex at height 1, but for the listed wet cells.
    void dryLand(const std::vector<EcoCell>& wet = {}) {
        std::vector<float> heights(ecoLand * ecoLand, 1.0f);
        for (const EcoCell& c : wet)
            heights[static_cast<size_t>(c.x + c.y * ecoLand)] = 0.0f;
        testsupport::setLandHeights(ecoLand, heights);
    }

    // A tree in the big grid, mature or still growing.
    GameResourceSource* tree(float x, float y, bool mature) {
        GameResourceSource source(sources.at("tree"), mature ? 5000u : 500u);
        source.setPos(x, y);
        map().bigResourceGrid->addResource(source);
        return map().bigResourceGrid->getResourceByUID(source.getUID());
    }

    // One attempt of an operation at the cell that srand(seed) draws first.
    void attempt(unsigned seed, const std::function<void(Ecosystem&, uint32_t)>& operation) {
        std::srand(seed);
        Ecosystem eco;
        operation(eco, 100);
    }

    GameParams savedParams;
    ResGenCfgs* savedResGen = nullptr;
    AnimalCfgs* savedAnimals = nullptr;
    std::vector<std::string> savedWild;
    float savedScale = 0.0f;
    ResGenCfgs generation;
};

struct EcoOperation {
    const char* name;
    const char* timeoutKey;
    uint32_t Ecosystem::*timer;
    void (Ecosystem::*update)(uint32_t);
};

const EcoOperation ecoOperations[] = {
    {"animals", "ecosystemAnimalTimeout", &Ecosystem::animalsTimer, &Ecosystem::updateAnimalsCreation},
    {"plants", "ecosystemPlantTimeout", &Ecosystem::plantsTimer, &Ecosystem::updatePlantsCreation},
    {"thinning", "ecosystemDestroyTreeTimeout", &Ecosystem::treesDestroyTimer, &Ecosystem::updateTreesDestruction},
    {"spreading", "ecosystemCreateTreeTimeout", &Ecosystem::treesCreateTimer, &Ecosystem::updateTreesCreation},
};

TEST_F(EcosystemTest, eachOperationMakesOneAttemptPerElapsedPeriodOfTheScaledTimeout) {
    // Under water every attempt draws its cell (two draws) and ends there.
    std::vector<float> water(ecoLand * ecoLand, 0.0f);
    testsupport::setLandHeights(ecoLand, water);
    const struct {
        float scale;
        uint32_t timeout, timer, step, attempts, timerAfter;
    } cases[] = {
        {0.25f, 3, 0, 5, 5, 0},         // 0.75 truncates to 0, raised to a period of 1
        {1.0f, 300, 0, 1000, 3, 100},   // several periods in one step
        {4.0f, 100, 50, 350, 1, 0},     // 512 cells: four times the timeout
        {0.25f, 1000, 100, 0, 0, 100},  // paused: nothing
        {1.0f, 300, 300, 0, 1, 0},      // paused, but the timer stands at its period
        {1.0f, 0, 0, 7, 7, 0},          // no timeout: a period of 1
        {4.0f, 100, 399, 0, 0, 399},    // just below the period
    };
    for (const EcoOperation& op : ecoOperations)
        for (const auto& c : cases) {
            Game::instance().getGameInfo().ecosystemTimeCoeficient = c.scale;
            livetest::setGameParam(op.timeoutKey, static_cast<float>(c.timeout));
            Ecosystem eco;
            eco.*op.timer = c.timer;
            std::srand(99);
            (eco.*op.update)(c.step);
            EXPECT_EQ(ecoDrawsSince(99), 2 * c.attempts) << op.name << " " << c.scale << " " << c.timeout;
            EXPECT_EQ(eco.*op.timer, c.timerAfter) << op.name << " " << c.scale << " " << c.timeout;
        }
    EXPECT_EQ(map().pendingLiveObjectCount(), 0u);
    EXPECT_EQ(map().getNewGrowingResourceCount(), 0u);
    EXPECT_EQ(map().getNewResourceSourceCount(), 0u);
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty());
}

TEST_F(EcosystemTest, timersStartAtARandomPointOfTheirFirstPeriod) {
    Game::instance().getGameInfo().ecosystemTimeCoeficient = 0.25f;
    const uint32_t timeouts[] = {1000, 3, 0, 50000};
    const char* keys[] = {"ecosystemAnimalTimeout", "ecosystemPlantTimeout", "ecosystemDestroyTreeTimeout",
                          "ecosystemCreateTreeTimeout"};
    for (size_t i = 0; i < 4; ++i)
        livetest::setGameParam(keys[i], static_cast<float>(timeouts[i]));
    const uint32_t bounds[] = {251, 1, 1, 12501};
    const auto expectDrawn = [&](const Ecosystem& eco, unsigned seed) {
        std::srand(seed);
        const uint32_t timers[] = {eco.animalsTimer, eco.plantsTimer, eco.treesDestroyTimer, eco.treesCreateTimer};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(timers[i], static_cast<uint32_t>(std::rand()) % bounds[i]) << keys[i];
    };
    Ecosystem eco;
    std::srand(5);
    eco.resetTimers();
    expectDrawn(eco, 5);

    // A level load draws them again.
    GameMap& m = map();
    m.ecosystem.animalsTimer = m.ecosystem.treesCreateTimer = 4000000000u;
    testsupport::SavedLevel empty;
    std::srand(8);
    testsupport::loadSavedSections(m, empty);
    expectDrawn(m.ecosystem, 8);

    // So does a new map.
    GameMap::destroyInstance();
    std::srand(13);
    expectDrawn(GameMap::getInstance()->ecosystem, 13);
}

TEST_F(EcosystemTest, aScaledTimeoutBeyondTheCountRangeIsHeldAtItsTop) {
    const struct {
        float scale;
        uint32_t timeout, period;
    } cases[] = {
        {4.0f, 0xFFFFFFFFu, 0xFFFFFFFFu},  // four times the largest timeout
        {4.0f, 1500000000u, 0xFFFFFFFFu},
        {4.0f, 1000000000u, 4000000000u},  // still within the range
        {0.25f, 0xFFFFFFFFu, 1073741824u},
    };
    for (const auto& c : cases) {
        Game::instance().getGameInfo().ecosystemTimeCoeficient = c.scale;
        EXPECT_EQ(Ecosystem::period(c.timeout), c.period) << c.scale << " " << c.timeout;
    }

    // "Never" on the smallest land: no attempt in a long step, and the timers drawn at a reset
    // lie within the held period.
    Game::instance().getGameInfo().ecosystemTimeCoeficient = 4.0f;
    GameParams& params = GameConfig::getInstance()->params;
    for (const EcoOperation& op : ecoOperations) {
        const auto& names = GameParams::uintNames;
        const auto at = std::find(names.begin(), names.end(), std::string(op.timeoutKey));
        ASSERT_NE(at, names.end()) << op.timeoutKey;
        params.uintValues[static_cast<size_t>(at - names.begin())] = 0xFFFFFFFFu;
    }
    for (const EcoOperation& op : ecoOperations) {
        Ecosystem eco;
        std::srand(99);
        (eco.*op.update)(10000);
        EXPECT_EQ(ecoDrawsSince(99), 0u) << op.name;
        EXPECT_EQ(eco.*op.timer, 10000u) << op.name;
    }
    Ecosystem eco;
    std::srand(21);
    eco.resetTimers();
    std::srand(21);
    for (uint32_t timer : {eco.animalsTimer, eco.plantsTimer, eco.treesDestroyTimer, eco.treesCreateTimer})
        EXPECT_EQ(timer, static_cast<uint32_t>(std::rand()) % 0xFFFFFFFFu);
}

TEST_F(EcosystemTest, plantsSpringUpOnlyUnderEnoughMatureTrees) {
    livetest::setGameParam("ecosystemPlantK", 3);
    livetest::setGameParam("ecosystemPlantRadius", 4.0f);
    const unsigned seed = ecoInnerSeed();
    const EcoCell c = ecoCellOf(seed);
    const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
    const auto plants = [](Ecosystem& eco, uint32_t step) { eco.updatePlantsCreation(step); };
    tree(x + 1.0f, y, true);
    tree(x, y + 1.0f, true);
    for (int i = 0; i < 3; ++i)
        tree(x - 1.0f, y - static_cast<float>(i), false);
    attempt(seed, plants);
    EXPECT_EQ(map().getNewGrowingResourceCount(), 0u) << "two mature trees and three young ones";
    tree(x + 4.0f, y, true);
    attempt(seed, plants);
    EXPECT_EQ(map().getNewGrowingResourceCount(), 0u) << "the third stands on the radius";
    tree(x + 2.0f, y + 2.0f, true);
    attempt(seed, plants);
    EXPECT_EQ(map().getNewGrowingResourceCount(), 1u);

    // Only trees count: no bush is born of bushes.
    livetest::setGameParam("ecosystemPlantK", 0);
    dryLand();
    place("bush", x + 1.0f, y);
    attempt(seed, plants);
    EXPECT_EQ(map().getNewGrowingResourceCount(), 1u) << "no tree at all";
    tree(x, y + 1.0f, true);
    attempt(seed, plants);
    EXPECT_EQ(map().getNewGrowingResourceCount(), 2u) << "a K of 0 still needs one mature tree";

    // Nothing of the plant classes to choose: no plant.
    generation.pop_back();
    attempt(seed, plants);
    EXPECT_EQ(map().getNewGrowingResourceCount(), 2u);
}

TEST_F(EcosystemTest, treesSpreadOnlyOntoDryLandNearFewMatureTrees) {
    livetest::setGameParam("ecosystemCreateTreeK", 2);
    livetest::setGameParam("ecosystemOldTreeRadius", 5.0f);
    const unsigned seed = ecoInnerSeed();
    const EcoCell c = ecoCellOf(seed);
    const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
    const auto spread = [](Ecosystem& eco, uint32_t step) { eco.updateTreesCreation(step); };
    tree(x + 1.0f, y, false);
    tree(x + 20.0f, y, true);
    attempt(seed, spread);
    EXPECT_EQ(map().getNewResourceSourceCount(), 0u) << "no mature tree near";
    tree(x - 2.0f, y, true);
    attempt(seed, spread);
    EXPECT_EQ(map().getNewResourceSourceCount(), 1u);
    tree(x, y - 3.0f, true);
    attempt(seed, spread);
    EXPECT_EQ(map().getNewResourceSourceCount(), 2u) << "two mature trees are still few";
    tree(x + 3.0f, y + 3.0f, true);
    attempt(seed, spread);
    EXPECT_EQ(map().getNewResourceSourceCount(), 2u) << "three are too many";
    map().clearNewResourceSources();

    // A K of 0: trees never spread.
    livetest::setGameParam("ecosystemCreateTreeK", 0);
    dryLand();
    tree(x + 1.0f, y, true);
    attempt(seed, spread);
    EXPECT_EQ(map().getNewResourceSourceCount(), 0u);

    // A wet cell: nothing, though one tree stands near.
    livetest::setGameParam("ecosystemCreateTreeK", 2);
    dryLand({c});
    tree(x + 1.0f, y, true);
    attempt(seed, spread);
    EXPECT_EQ(map().getNewResourceSourceCount(), 0u);
    attempt(seed, [](Ecosystem& eco, uint32_t step) { eco.updatePlantsCreation(step); });
    EXPECT_EQ(map().getNewGrowingResourceCount(), 0u);
}

TEST_F(EcosystemTest, treesAreFelledOnlyWhereTheyStandTooDense) {
    livetest::setGameParam("ecosystemDestroyTreeK", 2);
    livetest::setGameParam("ecosystemOldTreeRadius", 3.0f);
    const unsigned seed = ecoInnerSeed();
    const EcoCell c = ecoCellOf(seed);
    const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
    const auto thin = [](Ecosystem& eco, uint32_t step) { eco.updateTreesDestruction(step); };
    tree(x + 11.0f, y, true);
    tree(x + 11.0f, y + 1.0f, true);
    tree(x + 12.0f, y, true);
    attempt(seed, thin);
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty()) << "no mature tree within 10";

    const std::vector<GameResourceSource*> grove = {tree(x + 2.0f, y, true), tree(x + 3.0f, y, true),
                                                    tree(x + 2.0f, y + 1.0f, false)};
    attempt(seed, thin);
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty()) << "two mature trees are not too dense";
    const std::vector<GameResourceSource*> more = {tree(x + 2.0f, y - 1.0f, true)};
    attempt(seed, thin);
    const std::vector<ObjectUID> felled = map().getQueuedGridRemovals(false);
    ASSERT_EQ(felled.size(), 1u);
    const ObjectUID matures[] = {grove[0]->getUID(), grove[1]->getUID(), more[0]->getUID()};
    EXPECT_NE(std::find(std::begin(matures), std::end(matures), felled[0]), std::end(matures));

    // With a K of 0 a lone mature tree counts itself and falls.
    map().applyBigGridRemovals();
    livetest::setGameParam("ecosystemDestroyTreeK", 0);
    dryLand();
    GameResourceSource* lone = tree(x + 5.0f, y + 5.0f, true);
    attempt(seed, thin);
    EXPECT_EQ(map().getQueuedGridRemovals(false), std::vector<ObjectUID>{lone->getUID()});
}

TEST_F(EcosystemTest, wildAnimalsComeThroughTheLiveObjectQueue) {
    AnimalCfgs animals;
    animals["wolf"] = livetest::makeKind("wolf", "WildAnimal", true);
    animals["wolf"].ageGrown = 3;
    GameConfig::getInstance()->animalCfgs = &animals;
    GameConfig::getInstance()->wildAnimals = {"wolf"};
    livetest::setGameParam("ecosystemAnimalK", 2);
    livetest::setGameParam("ecosystemAnimalRadius", 6.0f);
    livetest::setGameParam("ecosystemAnimalDisplacementRadius", 3.0f);
    const unsigned seed = ecoInnerSeed();
    const EcoCell c = ecoCellOf(seed);
    const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
    const auto animalsStep = [](Ecosystem& eco, uint32_t step) { eco.updateAnimalsCreation(step); };
    tree(x + 2.0f, y, true);
    tree(x, y + 6.0f, true);
    testsupport::buildMapNavigation();
    attempt(seed, animalsStep);
    EXPECT_EQ(map().pendingLiveObjectCount(), 0u) << "one tree strictly within the radius";
    tree(x - 3.0f, y + 3.0f, false);
    testsupport::setNavigationCells({{c.x, c.y}}, false);
    attempt(seed, animalsStep);
    EXPECT_EQ(map().pendingLiveObjectCount(), 0u) << "no navigation quad";
    testsupport::setNavigationCells({{c.x, c.y}}, true);
    attempt(seed, animalsStep);
    ASSERT_EQ(map().pendingLiveObjectCount(), 1u);
    EXPECT_TRUE(map().getWildAnimals().empty()) << "only queued";

    map().addNewLiveObjects();
    ASSERT_EQ(map().getWildAnimals().size(), 1u);
    const Animal& wolf = *map().getWildAnimals().front();
    EXPECT_EQ(wolf.getName(), "wolf");
    EXPECT_LT(wolf.getAge(), 3u);
    EXPECT_NEAR(wolf.getPos().x, x, 0.01f);
    EXPECT_NEAR(wolf.getPos().y, y, 0.01f);

    // The wolf's own agent, once the grid filed it, keeps the next one away.
    map().getPathAgentManager()->updateGrid();
    attempt(seed, animalsStep);
    EXPECT_EQ(map().pendingLiveObjectCount(), 0u);
}

} // namespace
