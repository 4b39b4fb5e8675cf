// Resource sources and growing resources: yield, stages and scale, growth and death, their
// brushes and their save attributes; the collision-model counter.
#include "WorldTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/terrain/CollisionModel.h>
#include <game/world/GameResource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QNL;

namespace {

class GameResourceTest : public ::testing::Test {
protected:
    testsupport::CodeMadePrefabs scenePrefabs;
    GameResourceTest() : map(worldtest::freshScriptedMap()) {
        worldtest::useTestConfig();
        tree.name = "tree";
        tree.resourceOut = "wood";
        tree.resourceClass = 1;
        tree.resourceCount = 10;
        tree.growTime = 1000;
        tree.lifeTimeCoef = 2.0f;
        tree.temperatureMin = -20;
        tree.coldDieChance = 0.0f;
        const wchar_t* names[] = {L"tree0", L"tree1", L"tree2", L"tree3"};
        for (int i = 0; i < 4; ++i)
            tree.prefabs.push_back({0.2f * static_cast<float>(i + 1), 0.2f * static_cast<float>(i + 2), names[i]});
    }

    std::unique_ptr<GameResourceSource> source(uint32_t lifeTime) {
        auto made = std::make_unique<GameResourceSource>(tree, lifeTime);
        made->setPos(10.0f, 20.0f);
        return made;
    }

    GameMap& map;
    ResourceSourceConfig tree;
};

TEST_F(GameResourceTest, theYieldGrowsWithAgeAndIsNeverBelowOne) {
    const struct {
        uint32_t count, resourceClass, lifeTime, expected;
    } cases[] = {
        {10, 1, 250, 2}, {10, 1, 1000, 10}, {10, 1, 5000, 10}, {0, 1, 500, 1}, {10, 1, 0, 1},
        {10, 8, 0, 10},  {7, 32, 10, 7},
        // The largest count: held at the top once grown (its float is one past it).
        {0xFFFFFFFFu, 1, 1000, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1, 500, 2147483648u}, {4294967040u, 1, 1000, 4294967040u},
    };
    for (const auto& c : cases) {
        tree.resourceCount = c.count;
        tree.resourceClass = c.resourceClass;
        tree.additionalResourceCount = c.count;
        GameResourceSource s(tree, c.lifeTime);
        EXPECT_EQ(s.getResourceCount(), c.expected) << c.count << " " << c.resourceClass << " " << c.lifeTime;
        EXPECT_EQ(s.getAdditionResourceCount(), c.count ? c.expected : 0u);
    }
    tree.resourceClass = 8;
    EXPECT_EQ(GameResourceSource(tree, 0).getGrowScale(), 1.0f);
}

TEST_F(GameResourceTest, miningStopsAtTheYield) {
    auto s = source(250);
    EXPECT_EQ(s->getOutCfg()->name, "wood");
    EXPECT_EQ(s->getAdditionOutCfg(), nullptr);
    s->mine();
    EXPECT_FALSE(s->isMined());
    s->mine();
    s->mine();
    EXPECT_TRUE(s->isMined());
    EXPECT_EQ(s->getMinedCount(), 2u);

    // A yield beyond what the mined count holds ends at the count's top, not wrapping to 0.
    for (uint32_t yield : {65535u, 65536u, 100000u, 0xFFFFFFFFu}) {
        tree.resourceCount = yield;
        auto large = source(5000);
        for (uint32_t i = 0; i < 65535u; ++i)
            large->mine();
        EXPECT_TRUE(large->isMined()) << yield;
        large->mine();
        EXPECT_EQ(large->getMinedCount(), 65535u) << yield;
        EXPECT_TRUE(large->isMined()) << yield;
    }
}

TEST_F(GameResourceTest, stagesAndScalesFollowTheAge) {
    const struct {
        uint32_t lifeTime;
        size_t stage;
        float scale;
    } cases[] = {{0, 0, 0.2f}, {125, 0, 0.3f}, {249, 0, 0.3992f}, {250, 1, 0.4f}, {499, 1, 0.5992f},
                 {750, 3, 0.8f}, {875, 3, 0.9f}, {2000, 3, 1.0f}};
    for (const auto& c : cases) {
        auto s = source(c.lifeTime);
        EXPECT_EQ(s->getStage(c.lifeTime), c.stage) << c.lifeTime;
        EXPECT_NEAR(s->getVisualScale(), c.scale, 1e-5f) << c.lifeTime;
    }
}

TEST_F(GameResourceTest, theAngleIsKeptInTwoHundredFiftySixthsOfATurn) {
    auto s = source(0);
    s->setAngle(3.14159265f);
    EXPECT_FLOAT_EQ(s->getAngle(), 3.14159265f);
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("t");
    s->save(node);
    EXPECT_EQ(node.attribute("a").as_uint(), 128u);
    // A fresh source with nothing mined and no age writes only its place and angle.
    EXPECT_EQ(std::distance(node.attributes_begin(), node.attributes_end()), 4);

    // Whole turns and angles below 0 wrap; one that is no number (a script's) is 0.
    const float turn = 6.283185307f;
    const struct {
        float radians;
        unsigned units;
    } cases[] = {{turn * 64.5f / 256.0f, 64},
                 {turn * 832.5f / 256.0f, 64},
                 {-turn * 64.5f / 256.0f, 192},
                 {turn * 1.0e7f, 0},
                 {std::nanf(""), 0},
                 {INFINITY, 0},
                 {-INFINITY, 0},
                 {3.0e38f, 0}};
    for (const auto& c : cases) {
        s->setAngle(c.radians);
        EXPECT_NEAR(s->getAngle(), static_cast<float>(c.units) * turn / 256.0f, 1e-5f) << c.radians;
    }
}

TEST_F(GameResourceTest, theLifeTimeCoefficientIsHeldToWhatItsByteHolds) {
    const struct {
        float coef, kept;
    } cases[] = {{2.0f, 2.0f},       {0.5f, 0.5f},  {15.9375f, 15.9375f},  {16.0f, 15.9375f},
                 {1.0e9f, 15.9375f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}, {INFINITY, 15.9375f}};
    for (const auto& c : cases) {
        tree.lifeTimeCoef = c.coef;
        EXPECT_EQ(source(0)->getLifeTimeCoef(), c.kept) << c.coef;
    }
}

TEST_F(GameResourceTest, growthStopsAtTheLargestLifeTimeOrKillsADestroyedSource) {
    tree.lifeTimeCoef = 1.5f;
    auto s = source(900);
    s->grow(10.0f, 0);
    s->grow(10.0f, 700);
    EXPECT_EQ(s->getLifeTime(), 1500u);
    EXPECT_TRUE(s->isTransformDirty());
    s->updateTransform(false);
    s->grow(10.0f, 100);
    EXPECT_FALSE(s->isTransformDirty());
    EXPECT_TRUE(map.getQueuedGridRemovals(false).empty());

    tree.destroy = true;
    auto dying = source(1400);
    dying->grow(10.0f, 99);
    EXPECT_TRUE(map.getQueuedGridRemovals(false).empty());
    dying->grow(10.0f, 1);
    EXPECT_EQ(map.getQueuedGridRemovals(false), std::vector<ObjectUID>{dying->getUID()});
}

TEST_F(GameResourceTest, coldKillsOnlyWhenTimePasses) {
    tree.temperatureMin = 5;
    tree.coldDieChance = 100.0f;
    auto s = source(100);
    s->grow(-10.0f, 0);
    EXPECT_TRUE(map.getQueuedGridRemovals(false).empty());
    s->grow(-10.0f, 16);
    EXPECT_EQ(map.getQueuedGridRemovals(false).size(), 1u);
    EXPECT_EQ(s->getLifeTime(), 100u);
    // Warm enough: it grows.
    auto warm = source(100);
    warm->grow(6.0f, 16);
    EXPECT_EQ(warm->getLifeTime(), 116u);
    EXPECT_EQ(map.getQueuedGridRemovals(false).size(), 1u);
}

TEST_F(GameResourceTest, theBrushFollowsTheStageAndTheTransform) {
    scenePrefabs.sizes[L"tree0"] = 0.7f;
    scenePrefabs.sizes[L"tree1"] = 2.5f;
    tree.autumnColor = true;
    auto s = source(240);
    s->setAngle(0.0f);
    s->createBrush();
    const BrushHandle first = s->getBrush();
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(testsupport::layerMask(first), 0x7);
    EXPECT_EQ(testsupport::instanceParams(first).w, 1.0f);

    // Into the next stage: the old brush goes, the new one has that stage's model.
    const size_t brushes = testsupport::brushCount(map.getScene());
    s->grow(0.0f, 20);
    const BrushHandle second = s->getBrush();
    ASSERT_TRUE(second.isValid());
    EXPECT_EQ(testsupport::brushCount(map.getScene()), brushes);
    EXPECT_EQ(second.getPrefab()->prefabName, L"tree1");
    EXPECT_EQ(testsupport::layerMask(second), 0x1F);

    s->updateTransform(true);
    const D3DXMATRIX world = second.getWorldMatrix();
    EXPECT_NEAR(world._11, s->getVisualScale(), 1e-6f);
    EXPECT_EQ(world._41, 10.0f);
    EXPECT_EQ(world._42, s->getPos3D().y);
    EXPECT_EQ(world._43, 20.0f);
    EXPECT_FALSE(s->isTransformDirty());

    // A prefab the map cannot place leaves no handle behind.
    tree.prefabs[1].prefab.clear();
    s->createBrush();
    EXPECT_FALSE(s->getBrush().isValid());
    EXPECT_FALSE(testsupport::holdsBrush(second));
}

TEST_F(GameResourceTest, growingResourcesTakeTheConfiguredGrowTime) {
    GameConfig::getInstance()->growingResourceGrowTime = 400;
    tree.prefabs[0] = {0.5f, 1.5f, L"sprout"};
    GameGrowingResource g(tree, 100);
    g.setPos(3.0f, 4.0f);
    EXPECT_EQ(g.getGrowTimeMax(), 400u);
    EXPECT_FLOAT_EQ(g.getGrowScale(), 0.25f);
    EXPECT_FLOAT_EQ(g.getVisualScale(), 0.75f);
    g.initBrush();
    ASSERT_TRUE(g.getBrush().isValid());
    EXPECT_TRUE(g.isTransformDirty());
    g.updateBrush();
    EXPECT_FALSE(g.isTransformDirty());
    EXPECT_EQ(g.getBrush().getWorldMatrix()._43, 4.0f);
    const BrushHandle placed = g.getBrush();
    g.removeBrush();
    EXPECT_FALSE(testsupport::holdsBrush(placed));
    GameConfig::getInstance()->growingResourceGrowTime = 0;
    EXPECT_EQ(GameGrowingResource(tree, 0).getGrowScale(), 1.0f);
}

TEST_F(GameResourceTest, savedSourcesLoadBackToTheSameNode) {
    const char* sources[] = {R"(<t x="10" y="20" u="31" a="0"/>)", R"(<t x="1.5" y="2" u="32" mine="3" lT="999" a="255"/>)"};
    for (const char* text : sources) {
        pugi::xml_document in;
        const pugi::xml_node node = worldtest::parseNode(in, text);
        // The grid loader reads the age first and hands it to the constructor.
        GameResourceSource s(tree, node.attribute("lT").as_uint(0));
        s.load(node);
        pugi::xml_document out;
        pugi::xml_node again = out.append_child("t");
        s.save(again);
        EXPECT_EQ(worldtest::toText(again), text);
    }
    const char* growing[] = {R"(<g x="0" y="0" u="40" a="7"/>)", R"(<g x="4" y="5" u="41" lT="12" a="0"/>)"};
    for (const char* text : growing) {
        pugi::xml_document in;
        const pugi::xml_node node = worldtest::parseNode(in, text);
        GameGrowingResource g(tree, node.attribute("lT").as_uint(0));
        g.load(node);
        pugi::xml_document out;
        pugi::xml_node again = out.append_child("g");
        g.save(again);
        EXPECT_EQ(worldtest::toText(again), text);
    }
    // A damaged node: no angle, no id, a mined count that is not a number.
    pugi::xml_document in;
    GameResourceSource s(tree, 0);
    s.load(worldtest::parseNode(in, R"(<t x="2" mine="many"/>)"));
    EXPECT_EQ(s.getUID(), 0u);
    EXPECT_EQ(s.getMinedCount(), 0u);
    EXPECT_EQ(s.getAngle(), 0.0f);
}

TEST(CollisionModel, liveModelsAreCounted) {
    const int64_t before = CollisionModel::liveCount.load();
    {
        auto a = std::make_unique<CollisionModel>();
        CollisionModel b;
        b.vertices.push_back(D3DXVECTOR3(1, 2, 3));
        b.indices = {0, 0, 0};
        EXPECT_EQ(CollisionModel::liveCount.load(), before + 2);
    }
    EXPECT_EQ(CollisionModel::liveCount.load(), before);
}

} // namespace
