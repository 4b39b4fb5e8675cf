// The lightning: the strike check in warm rain with its weight and land scale, the shown time,
// event 21, the bolt's mesh, flash and thunder through the sound engine, the fire it may
// start, the saved timer and the mesh limit.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/DisastersMode.h"
#include "tests/support/LevelDocuments.h"
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <game/app/Brackenmoor.h>
#include <game/app/SoundEngine.h>
#include <game/world/Lightning.h>

#include <engine/core/Log.h>

#include <plat/testing/config.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace QNL;
using namespace QNL::livetest;

namespace {

void lightningSetParam(std::vector<std::string>& names, const std::string& name, std::function<void(size_t)> set) {
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    set(static_cast<size_t>(at - names.begin()));
}

// A seed whose first rand() % 10001 is the draw.
unsigned lightningSeedWithFirstDraw(int draw) {
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % 10001 == draw)
            return seed;
    }
}

class LightningTest : public LiveWorldTest {
protected:
    LightningTest() {
        setInt("lightningRainfallMin", 15);
        setInt("lightningTemperatureMin", 10);
        setUint("lightningTimeout", 1000);
        setUint("lightningShowTime", 500);
        setFloat("lightningChance", 100.0f);
        setFloat("lightningFireChance", 100.0f);
        Game::instance().getGameInfo().ecosystemTimeCoeficient = 1.0f;
        weather(35, 20.0f);
        lightningFlash = 0.0f;
    }
    ~LightningTest() override {
        SoundEngine::destroyInstance();
        plat::testing::resetConfig();
    }

    GameParams& mutableParams() { return GameConfig::getInstance()->params; }
    void setInt(const std::string& name, int32_t v) {
        lightningSetParam(GameParams::intNames, name, [&](size_t i) { mutableParams().intValues[i] = v; });
    }
    void setUint(const std::string& name, uint32_t v) {
        lightningSetParam(GameParams::uintNames, name, [&](size_t i) { mutableParams().uintValues[i] = v; });
    }
    void setFloat(const std::string& name, float v) {
        lightningSetParam(GameParams::floatNames, name, [&](size_t i) { mutableParams().floatValues[i] = v; });
    }
    void weather(int32_t rain, float temperature) {
        GameTime::getInstance()->scriptRainFall = rain;
        GameTime::getInstance()->scriptTemperature = temperature;
        GameTime::emptyCaches();
    }
    Lightning& lightning() { return GameMap::getInstance()->getLightning(); }

    // The sound engine on the silent mixer with the generated thunder files.
    SoundEngine* silentSoundEngine() {
        setenv("ALSOFT_DRIVERS", "null", 1);
        plat::testing::setConfig("BRK_AUDIO", "silent");
        if (!std::filesystem::exists("sounds"))
            std::filesystem::copy(BRK_SOUNDS_DIR, "sounds", std::filesystem::copy_options::recursive);
        return SoundEngine::getInstance();
    }

    int events21() {
        int n = 0;
        for (const GameEvent& event : EventSystem::getInstance()->takeAll())
            if (event.id == 21) {
                EXPECT_EQ(event.text, "");
                ++n;
            }
        return n;
    }

    testsupport::DisastersMode disasters{true};
};

TEST_F(LightningTest, StrikeCheckNeedsWarmRainAndPassesByTheWeightedChance) {
    struct LightningCheckCase {
        const char* what;
        int32_t rain;
        float temperature;
        float chance;
        int draw;
        bool strikes;
        int32_t rainMin = 15;
    };
    // The weight is 1 at rain 35 and 0.375 halfway between the minimum (15) and 35.
    for (const LightningCheckCase& c : {
             LightningCheckCase{"rain at the minimum", 15, 20.0f, 100.0f, 0, false},
             LightningCheckCase{"temperature at the minimum", 35, 10.0f, 100.0f, 0, false},
             LightningCheckCase{"full weight, draw at the chance", 35, 20.0f, 40.0f, 4000, true},
             LightningCheckCase{"full weight, draw above the chance", 35, 20.0f, 40.0f, 4001, false},
             LightningCheckCase{"weight 0.375, draw within", 25, 20.0f, 100.0f, 3700, true},
             LightningCheckCase{"weight 0.375, draw beyond", 25, 20.0f, 100.0f, 3800, false},
             LightningCheckCase{"a minimum far below 0, full weight", 35, 20.0f, 100.0f, 10000, true, INT32_MIN},
         }) {
        lightning().reset();
        lightning() = Lightning();
        EventSystem::getInstance()->takeAll();
        weather(c.rain, c.temperature);
        setFloat("lightningChance", c.chance);
        setInt("lightningRainfallMin", c.rainMin);
        std::srand(lightningSeedWithFirstDraw(c.draw));
        lightning().updateCataclysm(999);
        EXPECT_FALSE(lightning().isPending()) << c.what;
        lightning().updateCataclysm(1);
        EXPECT_EQ(lightning().isPending(), c.strikes) << c.what;
        EXPECT_EQ(events21(), c.strikes ? 1 : 0) << c.what;
        EXPECT_EQ(lightning().getTimer(), 0u) << c.what;
        if (c.strikes) {
            const D3DXVECTOR3 pos = lightning().getPos();
            EXPECT_EQ(pos.y, 100.0f);
            EXPECT_LT(pos.x, 64.0f);
            EXPECT_LT(pos.z, 64.0f);
            EXPECT_EQ(lightning().getShowTimeLeft(), 500u);
        }
    }
}

TEST_F(LightningTest, ShownBoltStopsTheTimerAndTheLandScaleSlowsIt) {
    weather(0, 20.0f);
    Game::instance().getGameInfo().ecosystemTimeCoeficient = 4.0f;
    lightning().updateCataclysm(0);
    lightning().updateCataclysm(999);
    EXPECT_EQ(lightning().getTimer(), 249u);
    // Several periods at once: each makes one check and leaves the rest.
    lightning().updateCataclysm(9000);
    EXPECT_EQ(lightning().getTimer(), (249u + 2250u) % 1000u);

    lightning().start(D3DXVECTOR3(10.0f, 100.0f, 10.0f));
    EXPECT_EQ(lightning().getTimer(), 0u);
    lightning().update();
    EXPECT_GT(lightningIndexCount.load(), 0u);
    lightning().updateCataclysm(400);
    EXPECT_EQ(lightning().getShowTimeLeft(), 100u);
    EXPECT_EQ(lightning().getTimer(), 0u);
    EXPECT_GT(lightningIndexCount.load(), 0u);
    lightning().updateCataclysm(4000);
    EXPECT_EQ(lightning().getShowTimeLeft(), 0u);
    EXPECT_EQ(lightningIndexCount.load(), 0u);
    EXPECT_EQ(lightning().getTimer(), 0u);
    lightning().updateCataclysm(4000);
    EXPECT_EQ(lightning().getTimer(), 0u);
    lightning().updateCataclysm(400);
    EXPECT_EQ(lightning().getTimer(), 100u);
}

TEST_F(LightningTest, BoltReachesTheGroundFlashesAndThundersByDistance) {
    SoundEngine* engine = silentSoundEngine();
    ASSERT_TRUE(engine->hasDevice());
    // The camera stands at the origin (no render view).
    struct LightningBoltCase {
        D3DXVECTOR3 top;
        float flash;
        bool thunder;
    };
    for (const LightningBoltCase& c : {LightningBoltCase{{0.0f, 20.0f, 0.0f}, 1.0f, true},
                                       LightningBoltCase{{100.0f, 100.0f, 0.0f}, 1.0f - (std::sqrt(20000.0f) - 30.0f) / 300.0f, true},
                                       LightningBoltCase{{600.0f, 100.0f, 0.0f}, 0.0f, false}}) {
        const size_t playing = engine->playingListSize();
        lightning().start(c.top);
        lightning().update();
        EXPECT_FALSE(lightning().isPending());
        EXPECT_EQ(lightningStrikePos, c.top);
        EXPECT_NEAR(lightningFlash, c.flash, 1e-4f);
        EXPECT_EQ(engine->playingListSize(), playing + (c.thunder ? 1u : 0u)) << c.top.x;
        ASSERT_FALSE(lightningGroundPoints.empty());
        EXPECT_LE(lightningGroundPoints.size(), 17u);
        for (const D3DXVECTOR3& ground : lightningGroundPoints)
            EXPECT_LE(ground.y, 0.0f);
        // Each branch of n points is n - 1 segments of two indices.
        EXPECT_EQ(lightningIndexCount.load() % 2u, 0u);
        // A built bolt is not built again.
        lightning().update();
        EXPECT_EQ(engine->playingListSize(), playing + (c.thunder ? 1u : 0u));
    }
    EXPECT_EQ(events21(), 3);
    // 1 within 50 units, silent from 550.
    for (const auto& [distance, loudness] : std::vector<std::pair<float, float>>{
             {0.0f, 1.0f}, {50.0f, 1.0f}, {300.0f, 0.5f}, {550.0f, 0.0f}, {600.0f, -0.1f}})
        EXPECT_NEAR(Lightning::thunderLoudness(distance), loudness, 1e-5f) << distance;

    // The frame fades the flash per millisecond.
    lightningFlash = 1.0f;
    Lightning::fadeFlash(1);
    EXPECT_FLOAT_EQ(lightningFlash, 0.995f);
    Lightning::fadeFlash(100000);
    EXPECT_EQ(lightningFlash, 0.0f);
    EXPECT_EQ(Lightning::getLightningFlash(), 0.0f);
    // From 1, however the milliseconds are split over frames: 0 after 402.
    for (const auto& [steps, flash] : std::vector<std::pair<std::vector<uint32_t>, float>>{
             {{16}, 0.92235589f}, {{100}, 0.58722895f}, {{50, 50}, 0.58722895f}, {{402}, 0.0f}, {{400, 2}, 0.0f}}) {
        lightningFlash = 1.0f;
        for (uint32_t ms : steps)
            Lightning::fadeFlash(ms);
        EXPECT_FLOAT_EQ(lightningFlash, flash) << steps.size() << " " << steps[0];
    }
    lightningFlash = 1.0f;
    Lightning::fadeFlash(401);
    EXPECT_GT(lightningFlash, 0.0f);
    // A step of 0 keeps a positive flash; a negative one or one that is not a number is +0.
    for (const auto& [start, kept] : std::vector<std::pair<float, float>>{
             {0.5f, 0.5f}, {-0.25f, 0.0f}, {-0.0f, 0.0f}, {std::nanf(""), 0.0f}}) {
        lightningFlash = start;
        Lightning::fadeFlash(0);
        EXPECT_TRUE(lightningFlash == kept && !std::signbit(lightningFlash)) << start;
    }

    // Many bolts: never more than 16 side branches.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::srand(seed);
        buildLightningMesh(32.0f, 100.0f, 32.0f);
        EXPECT_LE(lightningGroundPoints.size(), 17u) << seed;
    }
}

TEST_F(LightningTest, BoltSetsOneBuildingOnFireOnlyWithDisastersOn) {
    BuildingConfig burning;
    burning.fireChance = 0.5f;
    burning.extinguishCount = 5;
    BuildingConfig fireproof;
    fireproof.fireChance = 0.0f;
    auto makeWholeMapBuilding = [this](const BuildingConfig* config) {
        std::shared_ptr<LiveTestBuilding> building = makeHouse(32.0f, 32.0f, config);
        building->area = BuildingArea::fromCells(-64, -64, 127, 127);
        return building;
    };
    const std::shared_ptr<LiveTestBuilding> proof = makeWholeMapBuilding(&fireproof);
    const std::shared_ptr<LiveTestBuilding> first = makeWholeMapBuilding(&burning);
    const std::shared_ptr<LiveTestBuilding> second = makeWholeMapBuilding(&burning);

    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    lightning().start(D3DXVECTOR3(32.0f, 100.0f, 32.0f));
    lightning().update();
    EXPECT_GT(lightningIndexCount.load(), 0u);
    EXPECT_EQ(first->fireStarts.load() + second->fireStarts.load(), 0u);

    Game::instance().getGameInfo().startGameInfo.disastersModeActive = true;
    lightning().start(D3DXVECTOR3(32.0f, 100.0f, 32.0f));
    lightning().update();
    EXPECT_EQ(proof->fireStarts.load(), 0u);
    EXPECT_EQ(first->fireStarts.load(), 1u);
    EXPECT_EQ(second->fireStarts.load(), 0u);
    EXPECT_TRUE(first->getWorkStatus(BURNING));
}

TEST_F(LightningTest, ScriptBoltReplacesTheShownOneAtTheNextFrame) {
    lightning().start(D3DXVECTOR3(10.0f, 100.0f, 10.0f));
    lightning().update();
    lightning().start(D3DXVECTOR3(50.0f, 80.0f, 40.0f));
    EXPECT_EQ(lightningStrikePos, D3DXVECTOR3(10.0f, 100.0f, 10.0f));
    lightning().update();
    EXPECT_EQ(lightningStrikePos, D3DXVECTOR3(50.0f, 80.0f, 40.0f));
    EXPECT_EQ(events21(), 2);
}

TEST_F(LightningTest, TimerIsSavedOnTheLevelAndTheReleaseClearsIt) {
    weather(0, 20.0f);
    lightning().updateCataclysm(765);
    testsupport::SavedLevel saved;
    testsupport::saveLevelDocuments(*GameMap::getInstance(), saved);
    EXPECT_STREQ(saved.main().attribute("lightning_timeout").value(), "765");
    lightning().updateCataclysm(100);
    testsupport::loadSavedSections(*GameMap::getInstance(), saved);
    EXPECT_EQ(lightning().getTimer(), 765u);
    saved.main().remove_attribute("lightning_timeout");
    testsupport::loadSavedSections(*GameMap::getInstance(), saved);
    EXPECT_EQ(lightning().getTimer(), 0u);

    lightning().updateCataclysm(300);
    lightning().start(D3DXVECTOR3(10.0f, 100.0f, 10.0f));
    lightning().update();
    GameMap::getInstance()->releaseMap();
    EXPECT_EQ(lightningIndexCount.load(), 0u);
    EXPECT_EQ(lightning().getTimer(), 0u);
    EXPECT_EQ(lightning().getShowTimeLeft(), 0u);
    EXPECT_FALSE(lightning().isPending());
}

TEST_F(LightningTest, ASavedTimerNotBelowItsPeriodIsTakenModuloIt) {
    QNL::openLogFile();
    weather(0, 20.0f);
    const struct {
        const char* saved;
        uint32_t timer;
    } cases[] = {{"999", 999u}, {"1000", 0u}, {"4294967295", 295u}};
    testsupport::SavedLevel saved;
    testsupport::saveLevelDocuments(*GameMap::getInstance(), saved);
    for (const auto& c : cases) {
        saved.main().attribute("lightning_timeout").set_value(c.saved);
        testsupport::loadSavedSections(*GameMap::getInstance(), saved);
        EXPECT_EQ(lightning().getTimer(), c.timer) << c.saved;
        // One update makes at most one check: the timer stays below the period.
        lightning().updateCataclysm(1);
        EXPECT_LT(lightning().getTimer(), 1000u) << c.saved;
    }
    EXPECT_TRUE(testsupport::logContains("Lightning timer 4294967295 is not below its period 1000"));
}

TEST_F(LightningTest, ScriptBoltFromFarUpStartsLowerAndOneOfNoNumberIsRefused) {
    QNL::openLogFile();
    const float nan = std::nanf("");
    const float inf = INFINITY;
    for (const D3DXVECTOR3& bad : {D3DXVECTOR3(nan, 100.0f, 10.0f), D3DXVECTOR3(10.0f, nan, 10.0f),
                                   D3DXVECTOR3(10.0f, inf, 10.0f), D3DXVECTOR3(10.0f, 100.0f, -inf)}) {
        lightning() = Lightning();
        Game::instance().startLightning(bad);
        EXPECT_FALSE(lightning().isPending()) << bad.x << " " << bad.y << " " << bad.z;
        EXPECT_EQ(lightning().getShowTimeLeft(), 0u);
    }
    EXPECT_EQ(events21(), 0);
    EXPECT_TRUE(testsupport::logContains("is no number: no bolt"));

    for (unsigned seed = 1; seed <= 5; ++seed) {
        lightning() = Lightning();
        Game::instance().startLightning(D3DXVECTOR3(32.0f, 1.0e6f, 32.0f));
        ASSERT_EQ(lightning().getPos(), D3DXVECTOR3(32.0f, 1000.0f, 32.0f));
        std::srand(seed);
        lightning().update();
        EXPECT_EQ(lightningStrikePos, D3DXVECTOR3(32.0f, 1000.0f, 32.0f)) << seed;
        EXPECT_GT(lightningIndexCount.load(), 0u) << seed;
    }
    EXPECT_TRUE(testsupport::logContains("lies too high: the bolt starts at 1000"));
    // A top within reach is kept.
    Game::instance().startLightning(D3DXVECTOR3(32.0f, 1000.0f, 32.0f));
    EXPECT_EQ(lightning().getPos(), D3DXVECTOR3(32.0f, 1000.0f, 32.0f));
}

TEST_F(LightningTest, TooTallABoltStopsTheProgram) {
    EXPECT_STOPS_LOGGING(buildLightningMesh(32.0f, 1.0e6f, 32.0f), "Too many lightning vertices");
}

} // namespace
