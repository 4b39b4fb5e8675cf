// The earthquake: the idle timer that wraps over the land-scaled game time, the damaging part
// (dust, then building damage by distance and grown trees knocked down, only when it
// destroys), the real-time tail that only counts down, the end, the save and load, and a
// configuration without its periods.
#include "tests/game/world/DisasterTestSupport.h"
#include "tests/support/LevelDocuments.h"
#include "tests/support/LogMessages.h"
#include "tests/support/ScenePrefabs.h"

#include <engine/core/Log.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace QNL;
using namespace QNL::disastertest;

namespace {

class EarthquakeTest : public DisasterTest {
protected:
    Earthquake& quake() { return map().earthquake; }

    // As the script's start writes it; a radius of 0.5 puts every damage point on the centre.
    void startQuake(uint32_t time, uint32_t realTime, bool destroy, float radius = 0.5f) {
        quake().pos = D3DXVECTOR2(20.0f, 20.0f);
        quake().timeLeft = time;
        quake().realTimeLeft = realTime;
        quake().strength = 1.0f;
        quake().radius = radius;
        quake().destroy = destroy;
        quake().timer = 0;
    }
};

TEST_F(EarthquakeTest, theIdleTimerWrapsOverTheLandScaledGameTime) {
    const struct {
        float scale;
        uint32_t ms;
    } cases[] = {{4.0f, 2000}, {4.0f, 2500}, {1.0f, 500}, {0.25f, 400}};
    for (const auto& c : cases) {
        Game::instance().getGameInfo().ecosystemTimeCoeficient = c.scale;
        quake().timer = 0;
        quake().update(c.ms, 0);
        quake().update(c.ms, 0);
        // 2 x trunc(ms / scale) modulo earthquakTimeout 600.
        EXPECT_EQ(quake().timer, (2 * static_cast<uint32_t>(c.ms / c.scale)) % 600) << c.scale << " " << c.ms;
        EXPECT_FALSE(quake().isActive());
    }
    EXPECT_EQ(map().getDustEmissionCount(), 0u);
}

TEST_F(EarthquakeTest, aDestroyingQuakeDamagesBuildingsByDistanceAndFellsGrownTrees) {
    auto centre = building(20.0f, 20.0f);
    auto near = building(20.0f, 20.25f);
    auto beyond = building(23.0f, 20.0f);
    auto exempt = building(20.0f, 20.0f, 4, &ignored);
    auto site = building(20.0f, 20.0f, 2);
    sources.at("tree").growTime = 1000;
    GameResourceSource* young = place("tree", 21.0f, 20.0f);
    GameResourceSource* grown = place("tree", 20.0f, 21.0f);
    grown->grow(20.0f, 1500);
    ASSERT_GT(grown->getLifeTime(), grown->getGrowTime());
    ASSERT_LE(young->getLifeTime(), young->getGrowTime());

    startQuake(5000, 3000, true);
    quake().update(2500, 700);
    EXPECT_EQ(quake().timeLeft, 2500u);
    EXPECT_EQ(quake().realTimeLeft, 3000u) << "not counted while damaging";
    EXPECT_EQ(map().getDustEmissionCount(), 2u) << "one step per 1000 ms";
    const GameMap::DustEmission dust = map().getLastDustEmission();
    EXPECT_EQ(dust.x0, 14);
    EXPECT_EQ(dust.x1, 26);
    EXPECT_EQ(dust.particles, 68u) << "13 x 13 cells (both corners included) x 2 x 0.2, rounded up";

    map().applyBuildingDamage();
    EXPECT_EQ(centre->damages, std::vector<uint32_t>{40}) << "earthquakeDamage 20 per step at the centre";
    EXPECT_EQ(near->damages, std::vector<uint32_t>{20}) << "half way to the quake's radius";
    EXPECT_TRUE(beyond->damages.empty()) << "outside the quake's radius";
    EXPECT_TRUE(exempt->damages.empty());
    EXPECT_TRUE(site->damages.empty());
    EXPECT_EQ(map().getQueuedGridRemovals(false), std::vector<ObjectUID>{grown->getUID()});

    // The rest of the damaging part, the remainder of the accumulator, then the tail.
    quake().update(2500, 0);
    EXPECT_EQ(quake().timeLeft, 0u);
    EXPECT_EQ(map().getDustEmissionCount(), 5u);
    EXPECT_TRUE(quake().isActive());
    EXPECT_FLOAT_EQ(quake().strength, 1.0f);
    quake().update(0, 2999);
    EXPECT_TRUE(quake().isActive());
    quake().update(0, 5);
    EXPECT_FALSE(quake().isActive());
    EXPECT_FLOAT_EQ(quake().strength, 0.0f);
}

TEST_F(EarthquakeTest, aQuakeThatDoesNotDestroyOnlyRaisesDust) {
    auto centre = building(20.0f, 20.0f);
    sources.at("tree").growTime = 1000;
    GameResourceSource* grown = place("tree", 20.0f, 21.0f);
    grown->grow(20.0f, 1500);
    startQuake(3000, 0, false);
    quake().update(3000, 0);
    EXPECT_EQ(map().getDustEmissionCount(), 3u);
    map().applyBuildingDamage();
    EXPECT_TRUE(centre->damages.empty());
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty());
    EXPECT_FALSE(quake().isActive());
}

TEST_F(EarthquakeTest, aRealTimeOnlyQuakeIsActiveForItsRealTimeAndDoesNoDamage) {
    auto centre = building(20.0f, 20.0f);
    startQuake(0, 5000, true);
    for (int i = 0; i < 4; ++i) {
        quake().update(500, 1000);
        EXPECT_TRUE(quake().isActive()) << i;
    }
    quake().update(500, 1000);
    EXPECT_FALSE(quake().isActive());
    EXPECT_EQ(quake().timer, 0u) << "the idle timer waits for the end";
    EXPECT_EQ(map().getDustEmissionCount(), 0u);
    map().applyBuildingDamage();
    EXPECT_TRUE(centre->damages.empty());
}

TEST_F(EarthquakeTest, damagePointsStayWithinTheRadiusOnTheLand) {
    startQuake(20000, 0, false, 4.0f);
    for (int i = 0; i < 20; ++i) {
        quake().update(1000, 0);
        const GameMap::DustEmission dust = map().getLastDustEmission();
        // r = 6: the point is the rectangle's centre.
        const float dx = static_cast<float>(dust.x0 + 6) - 20.0f,
                    dy = static_cast<float>(dust.y0 + 6) - 20.0f;
        EXPECT_LT(dx * dx + dy * dy, 16.0f);
    }
    // Near the corner, points off the land fall back to the centre.
    EXPECT_EQ(map().getRandomPosInRadius(D3DXVECTOR2(0.0f, 0.0f), 0.5f), D3DXVECTOR2(0.0f, 0.0f));
    for (int i = 0; i < 50; ++i) {
        const D3DXVECTOR2 p = map().getRandomPosInRadius(D3DXVECTOR2(0.5f, 0.5f), 3.0f);
        EXPECT_GE(p.x, 0.0f);
        EXPECT_GE(p.y, 0.0f);
    }
    EXPECT_EQ(map().getRandomPosInRadius(D3DXVECTOR2(5.0f, 5.0f), 0.2f), D3DXVECTOR2(5.0f, 5.0f));
}

// A script's quake at no number or far off the land raises its dust at the rectangle held
// to the integer range (and no dust on the land).
TEST_F(EarthquakeTest, aQuakeAtNoNumberOrFarOffTheLandRaisesNoDustOnTheLand) {
    const struct {
        D3DXVECTOR2 at;
        int x0;
    } cases[] = {{D3DXVECTOR2(std::numeric_limits<float>::quiet_NaN(), 20.0f), 0},
                 {D3DXVECTOR2(3e9f, 20.0f), INT32_MAX},
                 {D3DXVECTOR2(-3e9f, 20.0f), INT32_MIN}};
    for (const auto& c : cases) {
        startQuake(3000, 0, false);
        quake().pos = c.at;
        quake().update(1000, 0);
        EXPECT_EQ(map().getLastDustEmission().x0, c.x0) << c.at.x;
    }
}

TEST_F(EarthquakeTest, aSavedQuakeComesBackWithoutItsRealTimeTail) {
    startQuake(4000, 6000, false, 7.5f);
    quake().strength = 0.75f;
    quake().timer = 123;
    testsupport::SavedLevel saved;
    testsupport::saveLevelDocuments(map(), saved);
    const pugi::xml_node level = saved.main();
    EXPECT_EQ(level.attribute("earthquake_timeout").as_uint(), 123u);
    const pugi::xml_node node = level.child("earthquake");
    ASSERT_TRUE(node);
    const char* order[] = {"e_lt", "e_pos_x", "e_pos_y", "e_strength", "e_r", "e_destr"};
    size_t i = 0;
    for (const pugi::xml_attribute a : node.attributes())
        EXPECT_STREQ(a.name(), order[i++]);
    EXPECT_EQ(i, 6u);
    EXPECT_STREQ(node.attribute("e_destr").value(), "false");

    Earthquake loaded;
    loaded.load(level);
    EXPECT_EQ(loaded.timer, 123u);
    EXPECT_EQ(loaded.timeLeft, 4000u);
    EXPECT_EQ(loaded.realTimeLeft, 0u);
    EXPECT_EQ(loaded.pos, D3DXVECTOR2(20.0f, 20.0f));
    EXPECT_FLOAT_EQ(loaded.strength, 0.75f);
    EXPECT_FLOAT_EQ(loaded.radius, 7.5f);
    EXPECT_FALSE(loaded.destroy);

    // Through the map's level reader.
    quake().reset();
    testsupport::loadSavedSections(map(), saved);
    EXPECT_EQ(map().earthquake.timeLeft, 4000u);
    EXPECT_EQ(map().earthquake.timer, 123u);
}

TEST_F(EarthquakeTest, theMapReleaseResetsBothDisasters) {
    // In a child: the release deletes the script machine that the other tests share.
    EXPECT_EXIT(
        {
            map().tornado.timeout = 50;
            map().tornado.start(D3DXVECTOR2(0.0f, 5.0f), D3DXVECTOR2(60.0f, 5.0f), 5000);
            map().tornado.update(100);
            const BrushHandle brush = map().tornado.brush;
            startQuake(1000, 1000, true);
            quake().timer = 9;
            map().releaseMap();
            const Tornado& t = map().tornado;
            const bool tornadoGone = !t.isRunning() && t.timeout == 0 && !t.brush.isValid() &&
                                     t.sound == nullptr && testsupport::brushCount(map().getScene()) == 0;
            const bool quakeGone = !quake().isActive() && quake().timer == 0 && quake().strength == 0.0f;
            std::exit(brush.isValid() && tornadoGone && quakeGone ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(EarthquakeTest, theDestroyFlagAndMissingValuesLoadWithTheirDefaults) {
    const struct {
        const char* xml;
        bool destroy;
    } cases[] = {{R"(<l earthquake_timeout="9"><earthquake e_lt="100"/></l>)", true},
                 {R"(<l><earthquake e_lt="100" e_destr=""/></l>)", false},
                 {R"(<l><earthquake e_destr="Yes"/></l>)", true},
                 {R"(<l><earthquake e_destr="1"/></l>)", true},
                 {R"(<l><earthquake e_destr="no"/></l>)", false},
                 {R"(<l/>)", true}};
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        Earthquake loaded;
        loaded.destroy = !c.destroy;
        loaded.strength = 3.0f;
        loaded.load(doc.child("l"));
        EXPECT_EQ(loaded.destroy, c.destroy) << c.xml;
        EXPECT_FLOAT_EQ(loaded.strength, 0.0f) << c.xml;
    }
    pugi::xml_document idle;
    pugi::xml_node level = idle.append_child("l");
    Earthquake().save(level);
    EXPECT_STREQ(level.attribute("earthquake_timeout").value(), "0");
    EXPECT_FALSE(level.child("earthquake"));
}

// The camera shakes by the strength: a script's or a save's strength of no number starts no
// quake (a running one goes on as it was) and loads as over.
TEST_F(EarthquakeTest, aStrengthOfNoNumberStartsNoQuakeAndLoadsAsOver) {
    QNL::openLogFile();
    Game::instance().startEarthquake(D3DXVECTOR2(20.0f, 20.0f), 3000, 500, 2.0f, 4.0f, true);
    ASSERT_TRUE(quake().isActive());
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        Game::instance().startEarthquake(D3DXVECTOR2(30.0f, 30.0f), 9000, 0, bad, 1.0f, false);
        EXPECT_EQ(quake().pos, D3DXVECTOR2(20.0f, 20.0f)) << bad;
        EXPECT_EQ(quake().timeLeft, 3000u) << bad;
        EXPECT_FLOAT_EQ(quake().strength, 2.0f) << bad;
        EXPECT_TRUE(quake().destroy) << bad;
    }
    EXPECT_TRUE(testsupport::logContains("Earthquake strength nan is no number: no earthquake"));
    quake().reset();
    Game::instance().startEarthquake(D3DXVECTOR2(20.0f, 20.0f), 0, 500, std::nanf(""), 4.0f, true);
    EXPECT_FALSE(quake().isActive());

    for (const char* xml : {R"(<l><earthquake e_lt="100" e_strength="nan"/></l>)",
                            R"(<l><earthquake e_lt="100" e_strength="inf"/></l>)",
                            R"(<l><earthquake e_strength="-inf"/></l>)"}) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml));
        Earthquake loaded;
        loaded.load(doc.child("l"));
        EXPECT_FALSE(loaded.isActive()) << xml;
        EXPECT_EQ(loaded.strength, 0.0f) << xml;
    }
    EXPECT_TRUE(testsupport::logContains("is no number: the earthquake is over"));
}

TEST_F(EarthquakeTest, aScriptsRadiusOfNoNumberOrBelowZeroStartsNoQuake) {
    QNL::openLogFile();
    Game::instance().startEarthquake(D3DXVECTOR2(20.0f, 20.0f), 3000, 500, 2.0f, 4.0f, true);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity(), -4.0f}) {
        Game::instance().startEarthquake(D3DXVECTOR2(30.0f, 30.0f), 9000, 0, 1.0f, bad, false);
        EXPECT_EQ(quake().pos, D3DXVECTOR2(20.0f, 20.0f)) << bad;
        EXPECT_FLOAT_EQ(quake().radius, 4.0f) << bad;
    }
    EXPECT_TRUE(testsupport::logContains("Earthquake radius -4 is no number or below 0: no earthquake"));
}

TEST_F(EarthquakeTest, aSavedRadiusOfNoNumberOrBelowZeroDamagesNothing) {
    QNL::openLogFile();
    auto centre = building(20.0f, 20.0f);
    auto beyond = building(23.0f, 20.0f);
    for (const char* r : {"-4", "nan", "inf", "-inf"}) {
        pugi::xml_document doc;
        const std::string xml = std::string(R"(<l><earthquake e_lt="3000" e_pos_x="20" e_pos_y="20" )") +
                                R"(e_strength="1" e_r=")" + r + R"("/></l>)";
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        quake().load(doc.child("l"));
        EXPECT_EQ(quake().radius, 0.0f) << r;
        quake().update(1000, 0);
        map().applyBuildingDamage();
        EXPECT_TRUE(centre->damages.empty()) << r;
        EXPECT_TRUE(beyond->damages.empty()) << r;
        quake().reset();
    }
    EXPECT_TRUE(testsupport::logContains("Earthquake radius -4 is no number or below 0: the earthquake damages nothing"));
}

TEST_F(EarthquakeTest, aConfigurationWithoutItsPeriodsIsReportedAndDoesNotHang) {
    setUint("earthquakTimeout", 0);
    setUint("earthquakeDamageTimeout", 0);
    quake().update(500, 0);
    EXPECT_EQ(quake().timer, 500u);
    startQuake(1000, 0, true);
    quake().update(500, 0);
    EXPECT_EQ(quake().timeLeft, 500u);
    EXPECT_EQ(map().getDustEmissionCount(), 0u);
    EXPECT_TRUE(testsupport::logContains("config: [earthquakTimeout] is missing or not above 0"));
    EXPECT_TRUE(testsupport::logContains("config: [earthquakeDamageTimeout] is missing or not above 0"));
}

} // namespace
