// Buildings: catching fire by chance, by spreading and on request, burning damage and going
// out, and the one emitter that shows smoke or flames at the model's pivots.
#include "tests/support/BuildingModelTestSupport.h"
#include "tests/support/LogMessages.h"

#include <engine/scene/Emitter.h>
#include <game/config/GameConfig.h>
#include <game/config/GameParams.h>
#include <game/world/Game.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace QNL;
using QNL::modeltest::BuildingModelWorld;

namespace {

// The next chance roll after std::srand(seed), as the fire code draws it.
float fireRollAfter(unsigned seed) {
    std::srand(seed);
    return static_cast<float>(std::rand() % 10001) * 0.01f;
}

size_t fireEventCount(uint32_t id) {
    size_t count = 0;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        if (event.id == id)
            ++count;
    return count;
}

size_t fireLogCount(const std::string& exact) {
    size_t count = 0;
    for (const std::string& message : testsupport::logMessages())
        if (message == exact)
            ++count;
    return count;
}

void fireSetDisasters(bool on) {
    StartGameInfo info = Game::instance().getGameInfo().getStartGameInfo();
    info.disastersModeActive = on;
    Game::instance().getGameInfo().setStartGameInfo(info);
}

class BuildingFireTest : public BuildingModelWorld {
protected:
    BuildingFireTest() {
        writeModelPrefabs("<pivot name=\"Smoke_1\" pos=\"1 2 0\" size=\"0.5 0.5 0.5\"/>"
                          "<pivot name=\"Fire_1\" pos=\"0 1 0\" size=\"2 1 3\"/>",
                          "fire");
        config = modelConfig("PlainHouse", 2, 2, "fire");
        config.fireCheckTime = 1000;
        config.fireSpreadTime = 2000;
        config.fireRadius = 10.0f;
        bare = modelConfig("PlainHouse", 2, 2, "fire");
        bare.prefabSteps = {L"models/test/bare.prefab"};
        test::writeFile("models/test/bare.prefab", "<model res=\"models/test/house.msm\"/>");
        fireSetDisasters(true);
    }

    ~BuildingFireTest() override { fireSetDisasters(true); }

    BuildingConfig config;
    BuildingConfig bare;
};

} // namespace

TEST_F(BuildingFireTest, onlyABuiltFlammableBuildingCatchesFireOnce) {
    BuildingConfig fireproof = config;
    fireproof.extinguishCount = 0;
    std::shared_ptr<Building> site = place(&config, 10.0f, 10.0f);
    site->startFire();
    std::shared_ptr<Building> stone = placeBuilt(&fireproof, 20.0f, 10.0f);
    stone->startFire();
    std::shared_ptr<Building> area = placeBuilt(nullptr, 30.0f, 10.0f);
    area->startFire();
    for (Building* building : {site.get(), stone.get(), area.get()})
        EXPECT_FALSE(building->hasFlag(BURNING));
    EXPECT_EQ(fireEventCount(16), 0u);

    std::shared_ptr<Building> house = placeBuilt(&config, 40.0f, 10.0f);
    house->fireTime = 300;
    house->extinguishWater = 2;
    house->fireSpreadTimer = 700;
    house->startFire();
    house->startFire();
    EXPECT_TRUE(house->hasFlag(BURNING));
    EXPECT_EQ(house->fireTime, 0u);
    EXPECT_EQ(house->extinguishWater, 0u);
    EXPECT_EQ(house->fireSpreadTimer, 0u);
    EXPECT_EQ(fireEventCount(16), 1u);
}

TEST_F(BuildingFireTest, theSpontaneousTestIgnitesOnlyAboveTheRoll) {
    std::shared_ptr<Building> house = placeBuilt(&config, 10.0f, 10.0f);
    // A chance equal to the roll does not ignite; the period is taken off in any case.
    config.fireChance = fireRollAfter(7);
    std::srand(7);
    house->fireCheckTimer = 900;
    house->checkSpontaneousFire(200);
    EXPECT_FALSE(house->hasFlag(BURNING));
    EXPECT_EQ(house->fireCheckTimer, 100u);
    // Nothing is tested until the timer passes the period.
    config.fireChance = 100.0f;
    house->checkSpontaneousFire(900);
    EXPECT_FALSE(house->hasFlag(BURNING));
    config.fireChance = fireRollAfter(7) + 0.005f;
    std::srand(7);
    house->checkSpontaneousFire(1);
    EXPECT_TRUE(house->hasFlag(BURNING));
    EXPECT_EQ(house->fireCheckTimer, 1u);
    // While burning the timer only grows.
    house->checkSpontaneousFire(5000);
    EXPECT_EQ(house->fireCheckTimer, 5001u);

    // A chance of at most 0.0001 never ignites, nor does anything with disasters off.
    std::shared_ptr<Building> other = placeBuilt(&config, 30.0f, 10.0f);
    config.fireChance = 0.0001f;
    for (int i = 0; i < 200; ++i)
        other->checkSpontaneousFire(1001);
    config.fireChance = 100.0f;
    fireSetDisasters(false);
    other->checkSpontaneousFire(5000);
    EXPECT_FALSE(other->hasFlag(BURNING));
}

TEST_F(BuildingFireTest, fireSpreadsToNeighboursAtOrBelowTheirChance) {
    BuildingConfig eager = config;
    std::shared_ptr<Building> burning = placeBuilt(&config, 10.0f, 10.0f);
    std::shared_ptr<Building> near = placeBuilt(&eager, 15.0f, 10.0f);
    std::shared_ptr<Building> far = placeBuilt(&eager, 25.0f, 10.0f);
    burning->startFire();
    // The spread test uses "at or below": a chance equal to the roll ignites.
    eager.fireChanceBySpread = fireRollAfter(11);
    std::srand(11);
    burning->updateFire(100);
    EXPECT_TRUE(near->hasFlag(BURNING));
    EXPECT_FALSE(far->hasFlag(BURNING));
    EXPECT_EQ(burning->fireSpreadTimer, 2000u);
    // The next test waits for the timer.
    near->resetFlag(BURNING);
    eager.fireChanceBySpread = 100.0f;
    burning->updateFire(1999);
    EXPECT_FALSE(near->hasFlag(BURNING));
    burning->updateFire(1);
    EXPECT_TRUE(near->hasFlag(BURNING));
}

TEST_F(BuildingFireTest, burningDamagesEveryHalfSecondUntilTheWaterIsEnough) {
    std::shared_ptr<Building> house = placeBuilt(&config, 10.0f, 10.0f);
    house->startFire();
    const uint32_t full = house->durability;
    const float perPeriod = GameConfig::getInstance()->params.getFloat("fireDamage") * 500.0f;
    const uint32_t amount = std::max<uint32_t>(1u, static_cast<uint32_t>(perPeriod));
    house->updateFire(1600);
    EXPECT_EQ(house->fireTime, 100u);
    GameMap::getInstance()->applyBuildingDamage();
    EXPECT_EQ(house->durability, full - 3 * amount);

    house->extinguisFire();
    house->setExtinguishWater(config.extinguishCount);
    house->updateFire(1600);
    EXPECT_FALSE(house->hasFlag(BURNING));
    EXPECT_EQ(house->fireTime, 100u);
    GameMap::getInstance()->applyBuildingDamage();
    EXPECT_EQ(house->durability, full - 3 * amount);
}

TEST_F(BuildingFireTest, aLoadedFireTimeIsPaidInWholePeriodsAtOnce) {
    const float perPeriod = GameConfig::getInstance()->params.getFloat("fireDamage") * 500.0f;
    const uint32_t amount = std::max<uint32_t>(1u, static_cast<uint32_t>(perPeriod));
    const struct {
        uint32_t fireTime;
        uint64_t step;
        uint32_t left;
        bool burnt;
    } cases[] = {
        {1600, 0, 100, false},
        // The time of a damaged save: one request that takes the whole durability.
        {4294967000u, 16, 16, true},
        {0, uint64_t(1) << 40, 295, true},
    };
    float x = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fireTime);
        std::shared_ptr<Building> house = placeBuilt(&config, x, 10.0f);
        x += 10.0f;
        house->startFire();
        const uint32_t full = house->durability;
        house->fireTime = c.fireTime;
        house->updateFire(c.step);
        EXPECT_EQ(house->fireTime, c.left);
        GameMap::getInstance()->applyBuildingDamage();
        EXPECT_EQ(house->hasFlag(BURNT), c.burnt);
        EXPECT_EQ(house->durability, c.burnt ? 0u : full - 3 * amount);
    }
}

TEST_F(BuildingFireTest, aConfiguredFireDamageOutOfRangeBurnsOneAPeriodOrAllAtOnce) {
    const auto at = std::find(GameParams::floatNames.begin(), GameParams::floatNames.end(), "fireDamage");
    ASSERT_NE(at, GameParams::floatNames.end());
    float& fireDamage = GameConfig::getInstance()->params.floatValues[static_cast<size_t>(at - GameParams::floatNames.begin())];
    const float kept = fireDamage;
    const struct {
        float fireDamage;
        uint32_t perPeriod; // 0: the whole durability
    } cases[] = {
        {0.125f, 62},
        {0.0f, 1},
        {-1.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
        {-std::numeric_limits<float>::infinity(), 1},
        {1e10f, 0},
        {std::numeric_limits<float>::infinity(), 0},
    };
    float x = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fireDamage);
        fireDamage = c.fireDamage;
        std::shared_ptr<Building> house = placeBuilt(&config, x, 10.0f);
        x += 10.0f;
        house->startFire();
        const uint32_t full = house->durability;
        house->updateFire(1600);
        GameMap::getInstance()->applyBuildingDamage();
        EXPECT_EQ(house->hasFlag(BURNT), c.perPeriod == 0);
        EXPECT_EQ(house->durability, c.perPeriod == 0 ? 0u : full - 3 * c.perPeriod);
    }
    fireDamage = kept;
}

TEST_F(BuildingFireTest, theEmitterShowsSmokeWhileHeatedAndFlamesWhileBurning) {
    std::shared_ptr<Building> house = placeBuilt(&config, 20.0f, 20.0f);
    house->updateModel();
    house->updateEmitters();
    EXPECT_FALSE(house->hasEmitter());
    EXPECT_EQ(house->emitterMode, 0);

    house->heatingTimer = 5000;
    house->updateEmitters();
    ASSERT_TRUE(house->hasEmitter());
    EXPECT_EQ(house->emitterMode, 1);
    Emitter* emitter = house->emitter;
    EXPECT_TRUE(emitter->enabled);
    EXPECT_FLOAT_EQ(emitter->position.x, 21.0f);
    EXPECT_FLOAT_EQ(emitter->position.y, 2.0f);
    EXPECT_FLOAT_EQ(emitter->bornRate, 10.0f / 3.0f);
    const auto box = std::dynamic_pointer_cast<EmitVolumeCube>(emitter->volume);
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->sizeX, 0.5f);
    EXPECT_FLOAT_EQ(emitter->speed.y, 1.5f);

    house->startFire();
    house->updateEmitters();
    EXPECT_EQ(house->emitterMode, 2);
    EXPECT_EQ(house->emitter, emitter);
    EXPECT_FLOAT_EQ(emitter->position.y, 1.0f);
    EXPECT_FLOAT_EQ(emitter->bornRate, 12.0f);
    EXPECT_FLOAT_EQ(emitter->speed.y, 2.2f);

    // The map advances enabled emitters with the frame's time: a second at 12 a second (the
    // last one may wait for the next step, the accumulator must exceed the interval).
    GameMap::getInstance()->updateEmitter(1000);
    const size_t born = emitter->getParticleCount();
    EXPECT_GE(born, 11u);
    EXPECT_LE(born, 12u);

    // A model rebuild switches the emitter off until the next refresh places it again.
    house->updateModel();
    EXPECT_EQ(house->emitterMode, 0);
    EXPECT_FALSE(emitter->enabled);
    // No particle is born while it is off; those alive (6 s at least) go on.
    GameMap::getInstance()->updateEmitter(1000);
    EXPECT_EQ(emitter->getParticleCount(), born);
    house->resetFlag(BURNING);
    house->heatingTimer = 0;
    house->updateEmitters();
    EXPECT_EQ(house->emitterMode, 0);
}

TEST_F(BuildingFireTest, aModelWithoutFirePivotsLogsOnceAndShowsNothing) {
    std::shared_ptr<Building> house = placeBuilt(&bare, 20.0f, 20.0f);
    house->updateModel();
    house->enableFire(true);
    house->enableFire(true);
    EXPECT_FALSE(house->hasEmitter());
    EXPECT_EQ(fireLogCount("Building [TestHouse] has no pivots [Fire_XXX]"), 1u);
    house->enableSmoke(true);
    house->enableSmoke(true);
    EXPECT_EQ(fireLogCount("Building has no pivots [Smoke_XXX]"), 1u);
}

// A prefab from a mod may give its fire pivot no floor (no size, or a flat one): the fire
// burns without flames, the prefab and the pivot go into the log, and the smoke goes out.
TEST_F(BuildingFireTest, aFirePivotWithoutAFloorShowsNoFlamesAndTheGameGoesOn) {
    const struct {
        const char* set;
        const char* pivot;
    } cases[] = {
        {"nosize", "<pivot name=\"Fire_1\" pos=\"0 1 0\"/>"},
        {"flat", "<pivot name=\"Fire_1\" pos=\"0 1 0\" size=\"2 1 0\"/>"},
    };
    float x = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        writeModelPrefabs("<pivot name=\"Smoke_1\" pos=\"1 2 0\" size=\"0.5 0.5 0.5\"/>" + std::string(c.pivot), c.set);
        BuildingConfig flat = modelConfig("PlainHouse", 2, 2, c.set);
        std::shared_ptr<Building> house = placeBuilt(&flat, x += 10.0f, 20.0f);
        house->updateModel();
        house->enableSmoke(true);
        ASSERT_TRUE(house->hasEmitter());
        house->startFire();
        house->enableFire(true);
        EXPECT_TRUE(house->hasFlag(BURNING));
        EXPECT_EQ(house->emitterMode, 2);
        EXPECT_FALSE(house->emitter->enabled);
        EXPECT_TRUE(testsupport::logHas("Building [TestHouse] prefab [models/" + std::string(c.set) +
                                        "/damaged.prefab]: pivot [Fire_1] has no size, no flames shown"));
    }
}

TEST_F(BuildingFireTest, aClassWithItsOwnEmitterUpdateIsLeftToIt) {
    BuildingConfig own = config;
    own.luaClass = "EmitterHouse";
    std::shared_ptr<Building> house = placeBuilt(&own, 20.0f, 20.0f);
    house->updateModel();
    house->heatingTimer = 1000;
    house->updateEmitters();
    EXPECT_EQ(calls("EmitterHouse:updateEmitter"), 1);
    EXPECT_EQ(house->emitterMode, 0);
    // Without the flag the built-in refresh does nothing either.
    std::shared_ptr<Building> quiet = placeBuilt(&config, 30.0f, 20.0f);
    quiet->updateModel();
    quiet->setUpdateEmitterFlag(false);
    quiet->heatingTimer = 1000;
    quiet->updateEmitters();
    EXPECT_EQ(quiet->emitterMode, 0);
}

TEST_F(BuildingFireTest, theScriptsSetAndPutOutTheFire) {
    std::shared_ptr<Building> house = placeBuilt(&config, 20.0f, 20.0f);
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    {
        LuaMutexGuard lock(L);
        luaPush(L, static_cast<const ILuaClass*>(house.get()));
        lua_setglobal(L, "house");
    }
    runScript("house:startFire() house:extinguisFire() house:extinguisFire() water = house:getExtinguishWater()");
    EXPECT_TRUE(house->hasFlag(BURNING));
    EXPECT_EQ(scriptNumber("water"), 2.0);
    runScript("house:setExtinguishWater(9)");
    EXPECT_EQ(house->extinguishWater, 9u);
}
