// Many threads reading the flat tree at once, without a lock, while no update runs: every
// thread gets the answers that one thread alone gets.
#include "Navigation/MapQuadTree.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTreeOptimized.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

struct FlatReadersQuery {
    D3DXVECTOR2 from, to;
    QuadRect area;
};

struct FlatReadersAnswer {
    const QuadTreeOptimized* fromLeaf;
    const QuadTreeOptimized* toLeaf;
    bool sameIsland;
    bool canWay;
    std::vector<const QuadTreeOptimized*> leaves;

    bool operator==(const FlatReadersAnswer& o) const {
        return fromLeaf == o.fromLeaf && toLeaf == o.toLeaf && sameIsland == o.sameIsland && canWay == o.canWay &&
               leaves == o.leaves;
    }
};

FlatReadersAnswer flatReadersAsk(const MapQuadTree& tree, const FlatReadersQuery& q) {
    FlatReadersAnswer a;
    a.fromLeaf = tree.findQuad(q.from);
    a.toLeaf = tree.findQuad(q.to);
    a.sameIsland = a.fromLeaf && a.toLeaf && a.fromLeaf->island == a.toLeaf->island;
    a.canWay = MapQuadTree::canWay(a.fromLeaf, a.toLeaf);
    tree.optimizedRoot->findQuadsChecked(q.area, a.leaves, 0xFFFF);
    return a;
}

TEST(FlatTreeReaders, eightThreadsQueryingAtOnceAgreeWithOneThread) {
    constexpr int width = 127;
    std::unique_ptr<PathfindingA> pathfinder(new PathfindingA(nullptr, width, width));
    std::mt19937 random(42);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x) {
            pathfinder->setPassability(x, y, share(random) > 0.3);
            if (share(random) < 0.1)
                pathfinder->setCellType(x, y, share(random) < 0.5 ? PathfindingA::cellRoad : PathfindingA::cellBuilding);
        }
    pathfinder->build();
    const MapQuadTree& tree = *pathfinder->getQuadTree();
    ASSERT_NE(tree.optimizedRoot, nullptr);

    std::uniform_real_distribution<float> coordinate(-2.0f, width + 2.0f), side(0.0f, 8.0f);
    std::vector<FlatReadersQuery> queries(2000);
    for (FlatReadersQuery& q : queries) {
        q.from = D3DXVECTOR2(coordinate(random), coordinate(random));
        q.to = D3DXVECTOR2(coordinate(random), coordinate(random));
        const float x = coordinate(random), y = coordinate(random);
        q.area = QuadRect(x, y, x + side(random), y + side(random));
    }
    std::vector<FlatReadersAnswer> expected;
    expected.reserve(queries.size());
    for (const FlatReadersQuery& q : queries)
        expected.push_back(flatReadersAsk(tree, q));

    std::atomic<int> mismatches{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < queries.size(); ++i) {
                    const size_t at = (i * 7 + static_cast<size_t>(t) * 251) % queries.size();
                    if (!(flatReadersAsk(tree, queries[at]) == expected[at]))
                        ++mismatches;
                }
        });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
