// Sliced searches against whole ones: on random levels, a queue of random pairs run through a
// manager a budget at a time finds exactly the ways, points and lengths that one search per
// pair finds, smoothed or not, and no pair that the whole search refuses.
#include "tests/navigation/SlicedTestSupport.h"

#include "Navigation/PathObject.h"
#include "Navigation/PathSlicedManager.h"
#include "Navigation/QuadTreePath.h"
#include "Navigation/QuadTreePathSliced.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace QNL;
using slicedtest::SlicedMap;
using slicedtest::SlicedMapCase;
using slicedtest::SlicedRoads;

namespace {

class SlicedWays : public ::testing::TestWithParam<SlicedMapCase> {};

TEST_P(SlicedWays, slicedSearchesFindTheWholeSearchesWays) {
    SlicedMap map(GetParam());
    std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>> pairs;
    for (int i = 0; i < 40; ++i)
        pairs.push_back({map.randomOpenPoint(), map.randomOpenPoint()});
    // A pair in the closed ring's inside, whose search is refused.
    ASSERT_GE(map.openPointInRing().x, 0.0f);
    pairs.push_back({map.openPointInRing(), map.randomOpenPointOutsideRing()});

    for (const bool smoothing : {false, true}) {
        SCOPED_TRACE(smoothing ? "smoothed" : "leaf centres");
        PathSlicedManager manager(map.pathfinder.get());
        manager.smoothing = smoothing;
        int work = 0;
        for (const auto& p : pairs) {
            manager.addNewPath(p.first, p.second, new PathObject);
            work += std::max(0, slicedtest::slicedExpansionsOf(map.tree(), p.first, p.second));
        }
        int updates = 0;
        while (!manager.idle && updates < 10000) {
            manager.update();
            ++updates;
        }
        EXPECT_LE(updates, work / 2000 + 2);

        QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
        QuadTreePathQuery* query = pool->getQuery();
        int found = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            QuadTreePathSliced& search = *manager.searches[i];
            std::vector<D3DXVECTOR2> way;
            const bool whole =
                map.tree().getWay(query, pairs[i].first, pairs[i].second, way, smoothing, false, 0.0f);
            ASSERT_EQ(search.state,
                      whole ? QuadTreePathSliced::SlicedFound : QuadTreePathSliced::SlicedFailed)
                << "pair " << i;
            found += whole ? 1 : 0;
            EXPECT_EQ(search.result->points, way) << "pair " << i;
            if (!smoothing) {
                QuadTreePath path(&map.tree(), pairs[i].first, pairs[i].second, nullptr);
                path.findPath(query, false, 0.0f);
                EXPECT_EQ(search.getLength(), path.getLength()) << "pair " << i;
            }
        }
        pool->freeQuery(query);
        EXPECT_GT(found, 10);
        EXPECT_EQ(manager.searches.back()->state, QuadTreePathSliced::SlicedFailed);
    }
}

const SlicedMapCase slicedWaysCases[] = {
    {64, 0.2, SlicedRoads::roads, 101},
    {128, 0.3, SlicedRoads::stoneRoads, 102},
    {256, 0.1, SlicedRoads::none, 103},
};

INSTANTIATE_TEST_SUITE_P(RandomLevels, SlicedWays, ::testing::ValuesIn(slicedWaysCases));

} // namespace
