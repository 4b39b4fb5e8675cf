// The resource grid's two arrays: insertion and batch removal with their invariants and
// stops, the bucket key and its borders, the visits over the search map, the level-document
// section (round trip, old documents, replaced names) and the growth, refresh and re-seating
// passes.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/StopChecks.h"

#include <game/map/GameMap.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/GameResourcesGrid.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

// A grid of every kind that records its removal calls; big kinds get brushes.
class ResourceBaseTestGrid : public ResourceGridBase {
public:
    using ResourceGridBase::ResourceGridBase;
    bool acceptResource(const GameResourceSource&) override { return true; }
    void onRemoveResource(GameResourceSource& source) override { removed.push_back(source.getUID()); }
    void onAddResource(GameResourceSource& source) override {
        if (withBrushes)
            source.createBrush();
    }
    std::vector<ObjectUID> removed;
    bool withBrushes = false;
};

class ResourceGridBaseTest : public ResourceMapTest {
protected:
    // The shipped replacement table renames some of the test kinds: the tests use their own.
    ResourceGridBaseTest() : savedReplacements(GameConfig::getInstance()->resourcesReplacement) {
        GameConfig::getInstance()->resourcesReplacement.clear();
    }
    ~ResourceGridBaseTest() override { GameConfig::getInstance()->resourcesReplacement = savedReplacements; }

    std::map<std::string, std::string> savedReplacements;

    // A source of the kind with the given id and position, added to the grid.
    void put(ResourceGridBase& grid, ObjectUID uid, float x, float y, const std::string& kindName = "stump") {
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("r");
        node.append_attribute("x") = x;
        node.append_attribute("y") = y;
        node.append_attribute("u") = uid;
        GameResourceSource source(sources.at(kindName), 0);
        source.load(node);
        grid.addResource(source);
    }

    // Trees 10 and 12 and rock 11, whose kinds are saved under their own names.
    void putTwoTreesAndARock(ResourceGridBase& grid) {
        sources["tree"].wideName = L"tree";
        sources["rock"].wideName = L"rock";
        put(grid, 10, 1.5f, 2.5f, "tree");
        put(grid, 11, 3.0f, 4.0f, "rock");
        put(grid, 12, 5.0f, 6.0f, "tree");
    }

    static std::vector<ObjectUID> ids(const ResourceGridBase& grid) {
        std::vector<ObjectUID> out;
        for (const GameResourceSource& s : grid.getResources())
            out.push_back(s.getUID());
        return out;
    }

    // Both invariants: ids ascending, the search map a permutation sorted by key.
    static void expectInvariants(const ResourceGridBase& grid) {
        const auto& r = grid.getResources();
        for (size_t i = 1; i < r.size(); ++i)
            ASSERT_LE(r[i - 1].getUID(), r[i].getUID());
        std::vector<uint32_t> sorted = grid.getSearchMap();
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t i = 0; i < sorted.size(); ++i)
            ASSERT_EQ(sorted[i], i);
        ASSERT_EQ(sorted.size(), r.size());
        const auto& m = grid.getSearchMap();
        for (size_t i = 1; i < m.size(); ++i)
            ASSERT_LE(static_cast<int32_t>(grid.getBucketKey(r[m[i - 1]])),
                      static_cast<int32_t>(grid.getBucketKey(r[m[i]])));
    }
};

TEST_F(ResourceGridBaseTest, constructionSizesTheCellsAndReservesFourSourcesPerCell) {
    ResourceBaseTestGrid grid(512u, 32u, "Trees");
    EXPECT_EQ(grid.cellSize, 16u);
    EXPECT_GE(grid.resources.capacity(), 4096u);
    EXPECT_EQ(grid.visualCursor, 0u);
    EXPECT_FALSE(grid.inUpdate);
    EXPECT_STOPS_LOGGING(ResourceBaseTestGrid(512u, 30u, "Trees"), "Land size must be a multiple of grid splits");
}

TEST_F(ResourceGridBaseTest, theBucketKeyPutsBordersIntoTheHigherCell) {
    ResourceBaseTestGrid grid(512u, 32u, "Trees");
    const struct {
        float x, y;
        uint32_t key;
    } cases[] = {{31.99f, 16.0f, 65537u}, {16.0f, 0.0f, 1u}, {15.9f, 0.0f, 0u}, {0.0f, 15.99f, 0u}, {511.0f, 511.0f, (31u << 16) | 31u}};
    for (const auto& c : cases) {
        GameResourceSource source(sources.at("stump"), 0);
        source.setPos(c.x, c.y);
        EXPECT_EQ(grid.getBucketKey(source), c.key) << c.x << " " << c.y;
    }
}

TEST_F(ResourceGridBaseTest, insertionKeepsIdsSortedAndTheSearchMapInKeyOrder) {
    ResourceBaseTestGrid grid(512u, 32u, "Trees");
    put(grid, 50, 40.0f, 40.0f);
    EXPECT_EQ(grid.getSearchMap(), (std::vector<uint32_t>{0}));
    // A smaller id goes to position 0 and raises the existing entries first.
    put(grid, 10, 100.0f, 5.0f);
    EXPECT_EQ(ids(grid), (std::vector<ObjectUID>{10, 50}));
    EXPECT_EQ(grid.getSearchMap(), (std::vector<uint32_t>{0, 1}));
    // Same cell as id 50: the later one stands first in the cell's run.
    put(grid, 70, 41.0f, 42.0f);
    EXPECT_EQ(grid.getSearchMap(), (std::vector<uint32_t>{0, 2, 1}));
    // An equal id goes in front of the stored one.
    put(grid, 50, 200.0f, 200.0f);
    EXPECT_EQ(ids(grid), (std::vector<ObjectUID>{10, 50, 50, 70}));
    EXPECT_EQ(grid.getResources()[1].getPos().x, 200.0f);
    expectInvariants(grid);
    EXPECT_EQ(grid.getResourceByUID(10)->getPos().x, 100.0f);
    EXPECT_EQ(grid.getResourceByUID(11), nullptr);
    EXPECT_FALSE(grid.inUpdate);
}

TEST_F(ResourceGridBaseTest, removalSweepsOnceAndClosesTheGaps) {
    ResourceBaseTestGrid grid(512u, 32u, "Trees");
    put(grid, 3, 10.0f, 10.0f);
    put(grid, 5, 300.0f, 10.0f);
    put(grid, 7, 10.0f, 300.0f);
    ResourceGridBase::UIDList none;
    grid.removeResources(none);
    EXPECT_EQ(grid.getResourceCount(), 3u);
    EXPECT_FALSE(grid.inUpdate);

    ResourceGridBase::UIDList list{7, 3};
    grid.removeResources(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(ids(grid), (std::vector<ObjectUID>{5}));
    EXPECT_EQ(grid.getSearchMap(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(grid.removed, (std::vector<ObjectUID>{3, 7}));
}

TEST_F(ResourceGridBaseTest, manyAddsAndRemovalsKeepBothArraysConsistent) {
    ResourceBaseTestGrid grid(64u, 8u, "Trees");
    std::srand(5);
    std::set<ObjectUID> expected;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 150; ++i) {
            const ObjectUID uid = static_cast<ObjectUID>(1 + std::rand() % 100000);
            if (!expected.insert(uid).second)
                continue;
            put(grid, uid, static_cast<float>(std::rand() % 6400) * 0.01f, static_cast<float>(std::rand() % 6400) * 0.01f);
        }
        ResourceGridBase::UIDList list;
        for (ObjectUID uid : expected)
            if (std::rand() % 3 == 0)
                list.push_back(uid);
        std::reverse(list.begin(), list.end());
        for (ObjectUID uid : list)
            expected.erase(uid);
        grid.removeResources(list);
        ASSERT_EQ(ids(grid), std::vector<ObjectUID>(expected.begin(), expected.end()));
        expectInvariants(grid);
    }
    // Every source is found by a visit of the whole land exactly once.
    struct {
        std::vector<GameResourceSource*> seen;
        void visit(GameResourceSource* s) { seen.push_back(s); }
    } all;
    grid.visitRect(-5.0f, -5.0f, 100.0f, 100.0f, all);
    EXPECT_EQ(all.seen.size(), expected.size());
}

TEST_F(ResourceGridBaseTest, theVisitsReadTheSearchMapByCellRows) {
    ResourceBaseTestGrid grid(64u, 4u, "Trees"); // cells of 16
    put(grid, 1, 16.0f, 0.0f);  // column 1
    put(grid, 2, 15.9f, 0.0f);  // column 0
    put(grid, 3, 20.0f, 16.0f); // row 1
    put(grid, 4, 63.0f, 63.0f);
    struct {
        std::vector<ObjectUID> seen;
        void visit(GameResourceSource* s) { seen.push_back(s->getUID()); }
    } column1, everything;
    grid.visitRect(16.0f, 0.0f, 31.0f, 15.0f, column1);
    EXPECT_EQ(column1.seen, (std::vector<ObjectUID>{1}));
    grid.visitRect(-100.0f, -100.0f, 1000.0f, 1000.0f, everything);
    EXPECT_EQ(everything.seen, (std::vector<ObjectUID>{2, 1, 3, 4}));
    const auto& map = grid.getSearchMap();
    const auto row1 = GameResourcesGrid::findBucketStart(grid, map.cbegin(), map.cend(), ResourceGridBase::makeBucketKey(1, 0));
    EXPECT_EQ(grid.getResources()[*row1].getUID(), 3u);
}

// The corners are truncated and held to the grid before the test for a rectangle beyond it,
// and the visit goes by whole cells.
TEST_F(ResourceGridBaseTest, aRectangleVisitTruncatesItsCornersBeforeHoldingThemToTheGrid) {
    const struct {
        uint32_t splits;
        float x0, y0, x1, y1;
        std::vector<ObjectUID> seen;
    } cases[] = {
        {64u, -5.5f, 2.2f, 3.9f, 3.0f, {1, 4, 2}}, // cells 0-3 by 2-3
        {16u, -5.5f, 2.2f, 3.9f, 3.0f, {1, 2, 4, 5, 6}}, // the whole cell (0, 0) of four
        {64u, -3.0f, -3.0f, -0.5f, -0.5f, {5}}, // just outside: the corner cell
        {64u, 63.5f, 63.2f, 70.0f, 80.0f, {7}}, // just beyond: the far corner
        {64u, 70.0f, 70.0f, 80.0f, 80.0f, {}},
        {64u, 5.0f, 0.0f, 1.0f, 1.0f, {}},
    };
    for (const auto& c : cases) {
        ResourceBaseTestGrid grid(64u, c.splits, "Trees");
        put(grid, 1, 0.5f, 2.5f);
        put(grid, 2, 3.5f, 3.5f);
        put(grid, 3, 4.5f, 2.5f);
        put(grid, 4, 1.5f, 3.0f);
        put(grid, 5, 0.5f, 0.5f);
        put(grid, 6, 2.5f, 1.5f);
        put(grid, 7, 63.5f, 63.5f);
        struct {
            std::vector<ObjectUID> seen;
            void visit(GameResourceSource* s) { seen.push_back(s->getUID()); }
        } visitor;
        grid.visitRect(c.x0, c.y0, c.x1, c.y1, visitor);
        if (c.splits == 16u)
            std::sort(visitor.seen.begin(), visitor.seen.end());
        std::vector<ObjectUID> expected = c.seen;
        if (c.splits == 16u)
            std::sort(expected.begin(), expected.end());
        EXPECT_EQ(visitor.seen, expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST_F(ResourceGridBaseTest, everyRemovalFaultAndEveryUseDuringAChangeStops) {
    ResourceBaseTestGrid grid(64u, 4u, "Trees");
    put(grid, 3, 1.0f, 1.0f);
    put(grid, 5, 20.0f, 1.0f);
    put(grid, 7, 40.0f, 1.0f);
    const struct {
        ResourceGridBase::UIDList list;
        const char* message;
    } faults[] = {{{5, 5}, "duplicated UID's to remove"},
                  {{9}, "ResourceSource not found"},
                  {{3, 4}, "UID's doesn't mach"}};
    for (const auto& f : faults) {
        ResourceGridBase::UIDList list = f.list;
        EXPECT_STOPS_LOGGING(grid.removeResources(list), f.message);
    }
    // A source moved behind the grid's back is no longer where its key says.
    grid.getResourceByUID(7)->setPos(D3DXVECTOR2(1.0f, 2.0f));
    ResourceGridBase::UIDList moved{7};
    EXPECT_STOPS_LOGGING(grid.removeResources(moved), "resource (i=0, index=2, ID=[7]) not found in search map");
    grid.getResourceByUID(7)->setPos(D3DXVECTOR2(40.0f, 1.0f));

    grid.inUpdate = true;
    const char* busy = "ERROR! Resource grid[Trees] is in update state";
    GameResourceSource extra(sources.at("stump"), 0);
    ResourceGridBase::UIDList one{3};
    EXPECT_STOPS_LOGGING(grid.addResource(extra), busy);
    EXPECT_STOPS_LOGGING(grid.removeResources(one), busy);
    EXPECT_STOPS_LOGGING(grid.getResourceByUID(3), busy);
    EXPECT_STOPS_LOGGING(grid.initResources(), busy);
    grid.inUpdate = false;
}

// A damaged document's positions that are no number or beyond the int range load: their keys
// count them far below or beyond the grid, and both arrays stay ordered.
TEST_F(ResourceGridBaseTest, sourcesAtNoNumberOrFarAwayLoadWithKeysHeldToTheIntRange) {
    const int32_t low = std::numeric_limits<int32_t>::min() / 16, high = std::numeric_limits<int32_t>::max() / 16;
    const struct {
        const char *x, *y;
        int32_t row, column;
    } cases[] = {{"nan", "5", 0, low}, {"7", "-nan", low, 0}, {"1e40", "3", 0, high}, {"3", "-1e40", low, 0},
                 {"5e9", "-5e9", low, high}};
    ResourceBaseTestGrid grid(512u, 32u, "Trees");
    put(grid, 1, 40.0f, 40.0f);
    ObjectUID uid = 10;
    for (const auto& c : cases) {
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("res_grid");
        pugi::xml_node group = node.append_child("res");
        group.append_attribute("n") = "stump";
        pugi::xml_node entry = group.append_child("r");
        entry.append_attribute("x") = c.x;
        entry.append_attribute("y") = c.y;
        entry.append_attribute("u") = uid;
        std::atomic<int32_t> counter{0};
        grid.load(node, counter, 8, [](const ResourceSourceConfig&) { return true; });
        const GameResourceSource* loaded = grid.getResourceByUID(uid);
        ASSERT_NE(loaded, nullptr) << c.x << " " << c.y;
        EXPECT_EQ(grid.getBucketKey(*loaded), static_cast<uint32_t>(ResourceGridBase::makeBucketKey(c.row, c.column)))
            << c.x << " " << c.y;
        ++uid;
    }
    expectInvariants(grid);
    EXPECT_EQ(ids(grid), (std::vector<ObjectUID>{1, 10, 11, 12, 13, 14}));
}

TEST_F(ResourceGridBaseTest, theSectionRoundTripsGroupedByConfiguration) {
    ResourceBaseTestGrid grid(64u, 4u, "Trees");
    putTwoTreesAndARock(grid);
    grid.getResourceByUID(12)->mine();
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("res_grid");
    grid.save(node);
    // One group per configuration, in order of their first source.
    std::vector<std::string> groups;
    for (const pugi::xml_node g : node.children("res"))
        groups.push_back(g.attribute("n").as_string());
    EXPECT_EQ(groups, (std::vector<std::string>{"tree", "rock"}));
    EXPECT_EQ(std::distance(node.child("res").children("r").begin(), node.child("res").children("r").end()), 2);

    ResourceBaseTestGrid copy(64u, 4u, "Trees");
    std::atomic<int32_t> counter{0};
    copy.load(node, counter, 8, [](const ResourceSourceConfig& c) { return c.name != "rock"; });
    EXPECT_EQ(counter.load(), 2);
    EXPECT_EQ(ids(copy), (std::vector<ObjectUID>{10, 12}));
    const GameResourceSource& back = *copy.getResourceByUID(12);
    const GameResourceSource& front = *grid.getResourceByUID(12);
    EXPECT_EQ(back.getPos(), front.getPos());
    EXPECT_EQ(back.getMinedCount(), 1u);
    EXPECT_EQ(back.getAngleByte(), front.getAngleByte());
    EXPECT_EQ(back.getCfg(), &sources.at("tree"));
}

// Sources that wait for the grid's next removal step (mined out, cleared away) are not
// written; a kind left without sources gets no group.
TEST_F(ResourceGridBaseTest, theSectionLeavesOutTheSourcesQueuedForRemoval) {
    ResourceBaseTestGrid grid(64u, 4u, "Trees");
    putTwoTreesAndARock(grid);
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("res_grid");
    grid.save(node, {12, 11, 40});
    EXPECT_EQ(pugi::xpath_query("count(res)").evaluate_number(node), 1.0);
    EXPECT_EQ(pugi::xpath_query("string(res/@n)").evaluate_string(node), "tree");
    EXPECT_EQ(pugi::xpath_query("count(res/r)").evaluate_number(node), 1.0);
    EXPECT_EQ(pugi::xpath_query("string(res/r/@u)").evaluate_string(node), "10");
    // The grid itself keeps them until its removal step.
    EXPECT_EQ(ids(grid), (std::vector<ObjectUID>{10, 11, 12}));
}

TEST_F(ResourceGridBaseTest, oldDocumentsNameTheConfigurationPerEntry) {
    GameConfig::getInstance()->resourcesReplacement["oldBush"] = "";
    GameConfig::getInstance()->resourcesReplacement["oldTree"] = "tree";
    pugi::xml_document doc;
    doc.load_string("<g><r n='oldTree' x='1' y='2' u='40' lT='30' mine='65537' a='259'/>"
                    "<r n='oldBush' x='3' y='4' u='41'/><r n='rock' x='5' y='6' u='42'/></g>");
    ResourceBaseTestGrid grid(64u, 4u, "Trees");
    std::atomic<int32_t> counter{0};
    grid.load(doc.child("g"), counter, 7, [](const ResourceSourceConfig&) { return true; });
    EXPECT_EQ(counter.load(), 3);
    EXPECT_EQ(ids(grid), (std::vector<ObjectUID>{40, 42}));
    const GameResourceSource& tree = *grid.getResourceByUID(40);
    EXPECT_EQ(tree.getCfg(), &sources.at("tree"));
    EXPECT_EQ(tree.getLifeTime(), 30u);
    EXPECT_EQ(tree.getMinedCount(), 1u);
    EXPECT_EQ(tree.getAngleByte(), 3u);
}

TEST_F(ResourceGridBaseTest, growthAtAmountZeroChangesNothingEvenInTheCold) {
    sources["stump"].temperatureMin = 50;
    sources["stump"].coldDieChance = 100.0f;
    sources["stump"].growTime = 1000;
    ResourceBaseTestGrid grid(64u, 4u, "Trees");
    put(grid, 1, 5.0f, 5.0f);
    grid.updateResources(0);
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty());
    // A source that dies stays until the next removal.
    grid.updateResources(10);
    EXPECT_EQ(map().getQueuedGridRemovals(false), std::vector<ObjectUID>{1});
    EXPECT_NE(grid.getResourceByUID(1), nullptr);
}

TEST_F(ResourceGridBaseTest, theSlicedRefreshVisitsEighthsWithOverlap) {
    sources["tree"].growTime = 100000;
    const struct {
        uint32_t n;
        std::vector<std::pair<uint32_t, uint32_t>> slices; // first, end
    } cases[] = {
        {100, {{0, 20}, {12, 32}, {25, 45}, {37, 57}, {50, 70}, {62, 82}, {75, 95}, {87, 100}, {0, 20}}},
        {5, {{0, 5}, {0, 5}, {1, 5}, {1, 5}, {2, 5}, {3, 5}, {3, 5}, {4, 5}}},
        {0, {{0, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        ResourceBaseTestGrid grid(64u, 4u, "Trees");
        grid.withBrushes = true;
        for (uint32_t i = 0; i < c.n; ++i)
            put(grid, 100 + i, static_cast<float>(i % 60), 5.0f, "tree");
        uint32_t cursor = 0;
        for (const auto& slice : c.slices) {
            for (GameResourceSource& s : grid.resources)
                s.grow(20.0f, 1); // flags every source again
            grid.updateVisual(false);
            for (uint32_t i = 0; i < c.n; ++i)
                EXPECT_EQ(!grid.resources[i].isTransformDirty(), i >= slice.first && i < slice.second)
                    << c.n << " slice " << slice.first << " at " << i;
            cursor = (cursor + 1) & 7;
            EXPECT_EQ(grid.visualCursor, cursor);
        }
        // All at once: the cursor stays.
        for (GameResourceSource& s : grid.resources)
            s.grow(20.0f, 1);
        grid.updateVisual(true);
        EXPECT_EQ(grid.visualCursor, cursor);
        for (const GameResourceSource& s : grid.resources)
            EXPECT_FALSE(s.isTransformDirty());
    }
}

TEST_F(ResourceGridBaseTest, reseatingQueuesTheSourcesBelowHeightZero) {
    ResourceBaseTestGrid grid(64u, 4u, "Trees");
    put(grid, 1, 5.0f, 5.0f);
    put(grid, 2, 40.0f, 40.0f);
    std::vector<float> heights(64 * 64, 1.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            heights[static_cast<size_t>(x + y * 64)] = -0.5f;
    testsupport::setLandHeights(64, heights);
    grid.initResources();
    EXPECT_FLOAT_EQ(grid.getResourceByUID(1)->getTerrainHeight(), -0.5f);
    EXPECT_FLOAT_EQ(grid.getResourceByUID(2)->getTerrainHeight(), 1.0f);
    EXPECT_EQ(map().getQueuedGridRemovals(false), std::vector<ObjectUID>{1});
    EXPECT_NE(grid.getResourceByUID(1), nullptr);
}

} // namespace
