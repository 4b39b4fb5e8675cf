// The tornado: its timeout counted down by game time over the land scale, the start check
// (year's entry, disaster switch, temperature, chance) and the start across the map with its
// event and log line; the bent path; the damage to the small test map's resources and
// buildings; the model, sound and dust that follow it; its end; the save and load; and a
// configuration without a path length.
#include "tests/game/world/DisasterTestSupport.h"
#include "tests/support/LevelDocuments.h"
#include "tests/support/LogMessages.h"
#include "tests/support/ScenePrefabs.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/app/SoundEngine.h>
#include <game/ui/WindowLogs.h>

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <plat/sound.h>
#include <plat/testing/config.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace QNL;
using namespace QNL::disastertest;

namespace {

class TornadoTest : public DisasterTest {
protected:
    // The sound kit's silent mixer; the generated tornado sound where the game looks for it.
    TornadoTest() {
        if (const char* drivers = std::getenv("ALSOFT_DRIVERS"))
            savedDrivers = drivers;
        setenv("ALSOFT_DRIVERS", "null", 1);
        plat::testing::setConfig("BRK_AUDIO", "silent");
        SoundEngine::destroyInstance();
        madeSounds = std::filesystem::create_directories("sounds");
        std::filesystem::copy_file(std::string(BRK_SOUNDS_DIR) + "/event_tornado.ogg",
                                   "sounds/event_tornado.ogg",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The folder made here goes (a later test copies the whole sound set only where there is
    // none), and the mixer choice is given back.
    ~TornadoTest() override {
        map().tornado.release();
        SoundEngine::destroyInstance();
        plat::testing::resetConfig();
        if (madeSounds) {
            std::error_code ignored;
            std::filesystem::remove_all("sounds", ignored);
        }
        if (savedDrivers)
            setenv("ALSOFT_DRIVERS", savedDrivers->c_str(), 1);
        else
            unsetenv("ALSOFT_DRIVERS");
    }

    bool madeSounds = false;
    std::optional<std::string> savedDrivers;

    Tornado& tornado() { return map().tornado; }

    // A tornado along y = 32 from x = 0 to x = 64 over 6400 ms (straight: no offsets).
    void startStraight(uint32_t life = 6400) {
        tornado().start(D3DXVECTOR2(0.0f, 32.0f), D3DXVECTOR2(64.0f, 32.0f), life);
    }
};

TEST_F(TornadoTest, theTimeoutRunsOutByGameTimeOverTheLandScale) {
    // Disasters off: each run-out only draws the next timeout (entry 0: 7000).
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    GameTime::getInstance()->time = inYear(0);
    // A timeout of 1000 runs out after 4000 ms at scale 4, 1000 ms at 1, 250 ms at 0.25.
    const struct {
        float scale;
        uint32_t sliceMs;
        int slices;
    } cases[] = {{4.0f, 500, 8}, {1.0f, 500, 2}, {0.25f, 125, 2}};
    for (const auto& c : cases) {
        Game::instance().getGameInfo().ecosystemTimeCoeficient = c.scale;
        tornado().timeout = 1000;
        for (int i = 1; i < c.slices; ++i)
            tornado().update(c.sliceMs);
        EXPECT_EQ(tornado().timeout, 1000u - static_cast<uint32_t>(c.sliceMs / c.scale) * (c.slices - 1))
            << c.scale;
        tornado().update(c.sliceMs);
        EXPECT_EQ(tornado().timeout, 7000u) << c.scale;
        EXPECT_FALSE(tornado().isRunning());
    }
}

TEST_F(TornadoTest, aNewMapChecksAtOnceWithTheEntryOfTheYear) {
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    const struct {
        uint64_t year;
        uint32_t timeout;
    } cases[] = {{0, 7000}, {1, 8000}, {2, 9000}, {7, 9000}};
    for (const auto& c : cases) {
        GameTime::getInstance()->time = inYear(c.year);
        tornado().timeout = 0;
        tornado().update(0);
        EXPECT_EQ(tornado().timeout, c.timeout) << "year " << c.year;
    }
}

TEST_F(TornadoTest, theCheckStartsATornadoFromOneEdgeToTheOppositeOne) {
    WindowLogs logs;
    GameTime::getInstance()->time = inYear(1);
    Game::instance().getGameInfo().ecosystemTimeCoeficient = 4.0f;
    const float L = static_cast<float>(map().getLandSize());
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::srand(seed);
        EventSystem::getInstance()->takeAll();
        tornado().reset();
        tornado().update(0);
        ASSERT_TRUE(tornado().isRunning()) << seed;
        EXPECT_EQ(tornado().timeout, 8000u);
        EXPECT_EQ(tornado().lifeTime, 2000u) << "life time over the land scale";
        EXPECT_EQ(tornado().timeLeft, 2000u);
        const D3DXVECTOR2 s = tornado().startPos, e = tornado().endPos;
        const bool acrossX = (s.x == 0.0f && e.x == L) || (s.x == L && e.x == 0.0f);
        const bool acrossY = (s.y == 0.0f && e.y == L) || (s.y == L && e.y == 0.0f);
        EXPECT_TRUE(acrossX || acrossY) << seed << ": " << s.x << "," << s.y << " -> " << e.x << "," << e.y;
        for (float v : {s.x, s.y, e.x, e.y}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, L);
        }
        const auto events = EventSystem::getInstance()->takeAll();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, 5);
        EXPECT_EQ(events[0].text, "");
    }
    const std::vector<WindowLogs::Entry> entries = logs.entries();
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries.back().kind, LOG_DISASTER);
    EXPECT_EQ(entries.back().colour, LOG_COLOR_WARNING);
    EXPECT_FALSE(entries.back().position.has_value());
    EXPECT_EQ(entries.back().uid, tornado().uid);
    EXPECT_NE(entries[0].uid, entries[1].uid) << "a new id for each tornado";
}

TEST_F(TornadoTest, theCheckStartsNothingWhenSwitchedOffTooColdOrUnlucky) {
    GameTime::getInstance()->time = inYear(1);
    const struct {
        const char* what;
        bool disasters;
        float temperature;
        float chance;
    } cases[] = {{"disasters off", false, 20.0f, 100.0f},
                 {"too cold", true, 11.5f, 100.0f},
                 {"no chance", true, 20.0f, -1.0f}};
    for (const auto& c : cases) {
        Game::instance().getGameInfo().startGameInfo.disastersModeActive = c.disasters;
        GameTime::getInstance()->scriptTemperature = c.temperature;
        tornadoTable[1].chance = c.chance;
        EventSystem::getInstance()->takeAll();
        tornado().timeout = 0;
        tornado().update(0);
        EXPECT_FALSE(tornado().isRunning()) << c.what;
        EXPECT_EQ(tornado().timeout, 8000u) << c.what << ": the next timeout is drawn all the same";
        EXPECT_TRUE(EventSystem::getInstance()->takeAll().empty()) << c.what;
    }
}

TEST_F(TornadoTest, thePathIsBentWithinTheOffsetAndTheSameForTheSameSeed) {
    setFloat("tornadoOffsetLen", 3.0f);
    Tornado t;
    t.startPos = D3DXVECTOR2(0.0f, 32.0f);
    t.endPos = D3DXVECTOR2(64.0f, 32.0f);
    t.lifeTime = 6400;
    t.seed = 1234;
    t.buildPath();
    // s = 0, 10, ..., 70: a little beyond the end, the last time beyond the life time.
    ASSERT_EQ(t.path.size(), 8u);
    bool bent = false;
    for (size_t i = 0; i < t.path.size(); ++i) {
        const PathPoint& p = t.path[i];
        EXPECT_EQ(p.time, 1000u * i);
        EXPECT_FLOAT_EQ(p.position.x, 10.0f * static_cast<float>(i));
        EXPECT_EQ(p.position.y, 0.0f);
        const float off = p.position.z - 32.0f;
        EXPECT_EQ(off, std::round(off)) << "whole offsets";
        EXPECT_LE(std::fabs(off), 3.0f);
        bent = bent || off != 0.0f;
        if (i + 1 < t.path.size()) {
            // Control points halfway toward the next point, on both sides.
            const D3DXVECTOR3 half = (t.path[i + 1].position - p.position) * 0.5f;
            EXPECT_FLOAT_EQ(p.outControl.x, p.position.x + half.x);
            EXPECT_FLOAT_EQ(p.outControl.z, p.position.z + half.z);
            EXPECT_FLOAT_EQ(p.inControl.z, p.position.z - half.z);
        }
    }
    EXPECT_TRUE(bent);
    EXPECT_EQ(t.path.back().inControl, t.path.back().position);

    const std::vector<PathPoint> first = t.path;
    t.buildPath();
    ASSERT_EQ(t.path.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(t.path[i].position, first[i].position);
    t.seed = 99;
    t.buildPath();
    bool differs = false;
    for (size_t i = 0; i < first.size(); ++i)
        differs = differs || !(t.path[i].position == first[i].position);
    EXPECT_TRUE(differs);
}

TEST_F(TornadoTest, anOffsetOfNoNumberOrBeyondTheLandGivesAStraightPath) {
    QNL::openLogFile();
    for (const float offset : {std::nanf(""), INFINITY, -INFINITY, 1e30f, -3e9f, 2e9f}) {
        setFloat("tornadoOffsetLen", offset);
        Tornado t;
        t.startPos = D3DXVECTOR2(0.0f, 32.0f);
        t.endPos = D3DXVECTOR2(64.0f, 32.0f);
        t.lifeTime = 6400;
        t.seed = 1234;
        t.buildPath();
        ASSERT_EQ(t.path.size(), 8u) << offset;
        for (const PathPoint& p : t.path)
            EXPECT_EQ(p.position.z, 32.0f) << offset;
        t.release();
    }
    EXPECT_TRUE(testsupport::logContains("config: [tornadoOffsetLen]"));
}

TEST_F(TornadoTest, damageStepsKnockDownNearResourcesAndDamageBuildingsByDistance) {
    GameResourceSource* tree = place("tree", 2.0f, 32.0f);
    GameResourceSource* rock = place("rock", 1.0f, 33.0f);
    GameResourceSource* bush = place("bush", 0.0f, 30.5f);
    GameResourceSource* herb = place("herb", 1.0f, 31.0f);
    GameResourceSource* farTree = place("tree", 0.0f, 35.0f);
    auto centre = building(0.0f, 32.0f);
    auto half = building(0.0f, 36.0f);
    auto edge = building(0.0f, 40.0f);
    auto exempt = building(0.0f, 32.0f, 4, &ignored);
    auto site = building(1.0f, 32.0f, 1);

    startStraight();
    tornado().update(500);
    EXPECT_EQ(tornado().pos, D3DXVECTOR2(0.0f, 32.0f)) << "ten steps at the start point";
    EXPECT_EQ(tornado().timeLeft, 5900u);

    const std::vector<ObjectUID> big = map().getQueuedGridRemovals(false);
    EXPECT_EQ(big, std::vector<ObjectUID>{tree->getUID()}) << "the rock's class and the far tree stay";
    const std::vector<ObjectUID> small = map().getQueuedGridRemovals(true);
    EXPECT_EQ(small.size(), 2u);
    for (GameResourceSource* s : {bush, herb})
        EXPECT_NE(std::find(small.begin(), small.end(), s->getUID()), small.end());
    (void)rock;
    (void)farTree;
    // The tree falls away from the tornado: v = pos - tree = (-2, 0).
    const std::vector<FallingObject> falls = map().getFallingObjects(1);
    ASSERT_FALSE(falls.empty());
    EXPECT_NEAR(falls[0].fallDirection, vectorAngle(-1.0f, -0.0f), 1e-5f);

    map().applyBuildingDamage();
    EXPECT_EQ(centre->damages, std::vector<uint32_t>{50}) << "100 x 0.05 per step";
    EXPECT_EQ(half->damages, std::vector<uint32_t>{20}) << "trunc(2.5) per step";
    EXPECT_TRUE(edge->damages.empty()) << "0 at the radius";
    EXPECT_TRUE(exempt->damages.empty());
    EXPECT_TRUE(site->damages.empty());
}

TEST_F(TornadoTest, theModelFollowsThePathOnTheWaterSurfaceAndDustRises) {
    std::vector<float> heights(65 * 65, 2.0f);
    for (int y = 0; y <= 64; ++y)
        for (int x = 32; x <= 64; ++x)
            heights[static_cast<size_t>(y) * 65 + static_cast<size_t>(x)] = -3.0f;
    testsupport::setLandHeights(65, heights);
    startStraight();
    const uint64_t dustBefore = map().getDustEmissionCount();
    tornado().update(1000);
    ASSERT_TRUE(tornado().brush.isValid());
    const BrushHandle brush = tornado().brush;
    D3DXMATRIX m = brush.getWorldMatrix();
    EXPECT_FLOAT_EQ(m._41, 0.0f);
    EXPECT_FLOAT_EQ(m._42, 2.0f);
    EXPECT_FLOAT_EQ(m._43, 32.0f);
    EXPECT_EQ(map().getDustEmissionCount(), dustBefore + 3);
    const GameMap::DustEmission last = map().getLastDustEmission();
    EXPECT_EQ(last.x0, -4);
    EXPECT_EQ(last.y0, 27);
    EXPECT_EQ(last.x1, 4);
    EXPECT_EQ(last.y1, 36);
    EXPECT_EQ(last.particles, 2u) << "9 x 10 cells (both corners included) x 2 x 0.01, rounded up";

    // 4000 ms in: x = 40, over water.
    tornado().update(3000);
    tornado().update(0);
    EXPECT_NEAR(tornado().pos.x, 40.0f, 1e-3f);
    m = brush.getWorldMatrix();
    EXPECT_NEAR(m._41, 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m._42, 0.0f);
}

TEST_F(TornadoTest, anEndedTornadoPausesItsSoundAndHidesItsModelForTheNext) {
    ASSERT_TRUE(SoundEngine::getInstance()->hasDevice());

    startStraight(1000);
    tornado().update(600);
    ASSERT_NE(tornado().sound, nullptr);
    irrklang::ISound* sound = tornado().sound;
    EXPECT_FALSE(sound->getIsPaused());
    EXPECT_TRUE(sound->isLooped());
    const BrushHandle brush = tornado().brush;
    tornado().update(600);
    EXPECT_FALSE(tornado().isRunning());
    EXPECT_TRUE(tornado().path.empty());
    EXPECT_TRUE(sound->getIsPaused());
    EXPECT_FLOAT_EQ(brush.getWorldMatrix()._42, -1000.0f);
    EXPECT_EQ(tornado().timeout, 0u) << "the countdown goes on from where it was";

    startStraight(1000);
    tornado().update(100);
    EXPECT_EQ(tornado().sound, sound);
    EXPECT_FALSE(sound->getIsPaused());
    EXPECT_EQ(tornado().brush.id, brush.id);

    // What the map's release and destructor do.
    tornado().reset();
    tornado().release();
    EXPECT_EQ(tornado().sound, nullptr);
    EXPECT_FALSE(testsupport::holdsBrush(brush));
}

TEST_F(TornadoTest, aSavedTornadoComesBackOnTheSamePath) {
    setFloat("tornadoOffsetLen", 4.0f);
    GameTime::getInstance()->time = inYear(1) + 777;
    tornado().timeout = 4321;
    tornado().start(D3DXVECTOR2(0.0f, 10.0f), D3DXVECTOR2(64.0f, 50.0f), 6000);
    tornado().update(1500);
    tornado().update(0);

    testsupport::SavedLevel written;
    testsupport::saveLevelDocuments(map(), written);
    const pugi::xml_node level = written.main();
    EXPECT_EQ(level.attribute("tornado_timeout").as_uint(), 4321u);
    const pugi::xml_node tor = level.child("tor");
    ASSERT_TRUE(tor);
    const char* order[] = {"ltm", "lt", "x", "y", "sx", "sy", "ex", "ey", "u", "rs"};
    size_t i = 0;
    for (const pugi::xml_attribute a : tor.attributes())
        EXPECT_STREQ(a.name(), order[i++]);
    EXPECT_EQ(i, 10u);

    const Tornado saved = tornado();
    Tornado loaded;
    loaded.load(level);
    EXPECT_EQ(loaded.timeout, 4321u);
    EXPECT_EQ(loaded.lifeTime, 6000u);
    EXPECT_EQ(loaded.timeLeft, 4500u);
    EXPECT_EQ(loaded.seed, saved.seed);
    EXPECT_EQ(loaded.uid, saved.uid);
    EXPECT_EQ(loaded.startPos, saved.startPos);
    EXPECT_EQ(loaded.endPos, saved.endPos);
    ASSERT_EQ(loaded.path.size(), saved.path.size());
    for (size_t p = 0; p < saved.path.size(); ++p)
        EXPECT_EQ(loaded.path[p].position, saved.path[p].position);
    EXPECT_EQ(loaded.pos, saved.pos);
    EXPECT_TRUE(loaded.brush.isValid()) << "the load's update brings the model back";
    loaded.release();

    // Through the map's level reader.
    map().tornado.reset();
    testsupport::loadSavedSections(map(), written);
    EXPECT_EQ(map().tornado.timeLeft, 4500u);
    EXPECT_EQ(map().tornado.seed, saved.seed);
}

TEST_F(TornadoTest, missingOrDamagedSaveValuesLoadAsZero) {
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    pugi::xml_document doc;
    doc.load_string(R"(<level><tor lt="300" ltm="900" sx="1" sy="2" ex="30" ey="2" rs="abc"/></level>)");
    Tornado t;
    t.seed = 5;
    t.load(doc.child("level"));
    EXPECT_EQ(t.seed, 0u);
    EXPECT_EQ(t.timeLeft, 300u);
    EXPECT_EQ(t.lifeTime, 900u);
    EXPECT_FALSE(t.path.empty());
    EXPECT_EQ(t.timeout, 0u);
    t.release();

    // Ends beyond the land or no number, and a life time beyond the counter's range: the path
    // stays on the land with its times in range, or there is none and no tornado runs.
    const float L = static_cast<float>(map().getLandSize());
    const struct {
        const char* xml;
        bool running;
    } damaged[] = {
        {R"(<level><tor lt="1000" ltm="99999999999" sx="0" sy="2" ex="30" ey="2"/></level>)", true},
        {R"(<level><tor lt="300" ltm="900" sx="1" sy="2" ex="1e30" ey="2"/></level>)", true},
        {R"(<level><tor lt="300" ltm="900" sx="-1e30" sy="-5" ex="1e10" ey="1e10"/></level>)", true},
        {R"(<level><tor lt="300" ltm="900" sx="1" sy="2" ex="nan" ey="2"/></level>)", false},
        {R"(<level><tor lt="300" ltm="900" sx="-inf" sy="2" ex="30" ey="2"/></level>)", false},
    };
    for (const auto& c : damaged) {
        pugi::xml_document bad;
        ASSERT_TRUE(bad.load_string(c.xml));
        Tornado loaded;
        loaded.load(bad.child("level"));
        EXPECT_EQ(loaded.isRunning(), c.running) << c.xml;
        EXPECT_EQ(loaded.path.empty(), !c.running) << c.xml;
        // Across the land's diagonal in parts of 10, and one part beyond.
        EXPECT_LE(loaded.path.size(), static_cast<size_t>(L * 1.5f / 10.0f) + 2) << c.xml;
        for (const PathPoint& p : loaded.path) {
            EXPECT_GE(p.position.x, -10.0f) << c.xml;
            EXPECT_LE(p.position.x, L + 10.0f) << c.xml;
            EXPECT_GE(p.position.z, -10.0f) << c.xml;
            EXPECT_LE(p.position.z, L + 10.0f) << c.xml;
        }
        if (!loaded.path.empty())
            EXPECT_GE(loaded.path.back().time, loaded.path.front().time) << c.xml;
        loaded.release();
    }

    pugi::xml_document idle;
    pugi::xml_node level = idle.append_child("level");
    Tornado none;
    none.save(level);
    EXPECT_EQ(level.attribute("tornado_timeout").as_string(), std::string("0"));
    EXPECT_FALSE(level.child("tor"));
}

TEST_F(TornadoTest, aSavedTimeLeftAboveTheLifeTimeStartsAgainFromTheStart) {
    QNL::openLogFile();
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    for (const char* lt : {"1001", "5000", "4294967295"}) {
        pugi::xml_document doc;
        const std::string xml = std::string(R"(<level><tor ltm="1000" lt=")") + lt +
                                R"(" x="50" y="2" sx="1" sy="2" ex="50" ey="2" rs="3"/></level>)";
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        Tornado loaded;
        loaded.load(doc.child("level"));
        EXPECT_EQ(loaded.timeLeft, 1000u) << lt;
        ASSERT_GT(loaded.path.size(), 1u) << lt;
        const D3DXVECTOR3& first = loaded.path.front().position;
        EXPECT_EQ(loaded.pos, D3DXVECTOR2(first.x, first.z)) << lt;
        loaded.release();
    }
    EXPECT_TRUE(testsupport::logContains("above its life time 1000: it starts again from its start"));
}

TEST_F(TornadoTest, aConfigurationWithoutAPathLengthIsReportedAndStartsNothing) {
    setFloat("tornadoPartLen", 0.0f);
    startStraight();
    tornado().update(500);
    EXPECT_FALSE(tornado().isRunning());
    EXPECT_TRUE(testsupport::logContains("config: [tornadoPartLen] is missing or not above 0"));
}

} // namespace
