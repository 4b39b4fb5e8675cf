// The flood's bounds are, bit for bit, those of the plain flood below (a loop over every start
// leaf for each estimate, a bound for every start): limits reached, walls, holes, starts
// outside the tree, in the goal's leaf and sharing leaves.
#include "tests/navigation/WaysTestSupport.h"

#include "Navigation/WayLengthBounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace QNL;
using waystest::cell;

namespace {

using Leaf = const QuadTreeOptimized*;
using Points = std::vector<D3DXVECTOR2>;

constexpr float infinity = std::numeric_limits<float>::infinity();

float referenceStep(Leaf a, Leaf b) {
    const D3DXVECTOR2 p = a->center(), q = b->center();
    const float dx = q.x - p.x, dy = q.y - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The flood as first written; limited tells whether settleLimit stopped it.
void referenceBounds(const MapQuadTree& tree, const D3DXVECTOR2& end, const Points& starts,
                     std::vector<float>& bounds, uint32_t settleLimit, bool& limited) {
    struct State {
        float distance = infinity;
        bool settled = false;
        bool start = false;
    };
    limited = false;
    bounds.assign(starts.size(), 0.0f);
    const Leaf goal = tree.findQuad(end);
    if (!goal)
        return;
    std::vector<Leaf> leaves(starts.size(), nullptr);
    Points targets;
    std::unordered_map<Leaf, State> states;
    uint32_t startsLeft = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const Leaf leaf = tree.findQuad(starts[i]);
        if (!leaf || leaf == goal)
            continue;
        leaves[i] = leaf;
        State& state = states[leaf];
        if (!state.start) {
            state.start = true;
            targets.push_back(leaf->center());
            if (leaf->cellType != 0)
                ++startsLeft;
        }
    }
    if (targets.empty())
        return;
    const auto estimate = [&targets](Leaf leaf) {
        const D3DXVECTOR2 c = leaf->center();
        float least = infinity;
        for (const D3DXVECTOR2& t : targets)
            least = std::min(least, (t.x - c.x) * (t.x - c.x) + (t.y - c.y) * (t.y - c.y));
        return std::sqrt(least) * 0.999f;
    };
    struct Entry {
        float key;
        float distance;
        Leaf leaf;
        bool operator>(const Entry& other) const { return key > other.key; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    states[goal].distance = 0.0f;
    open.push(Entry{estimate(goal), 0.0f, goal});
    uint32_t settled = 0;
    float stoppedAt = infinity;
    while (!open.empty()) {
        const Entry top = open.top();
        State& state = states[top.leaf];
        if (state.settled || top.distance > state.distance) {
            open.pop();
            continue;
        }
        if (startsLeft == 0 || settled >= settleLimit) {
            limited = startsLeft != 0;
            stoppedAt = top.key;
            break;
        }
        open.pop();
        state.settled = true;
        ++settled;
        if (state.start && top.leaf->cellType != 0)
            --startsLeft;
        Leaf const* links = top.leaf->neighborLinks();
        for (uint32_t k = 0; k < top.leaf->neighborCount; ++k) {
            const Leaf next = links[k];
            const float distance = top.distance + referenceStep(top.leaf, next);
            State& other = states[next];
            if (!other.settled && distance < other.distance) {
                other.distance = distance;
                open.push(Entry{distance + estimate(next), distance, next});
            }
        }
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        const Leaf leaf = leaves[i];
        if (!leaf)
            continue;
        float bound = infinity;
        Leaf const* links = leaf->neighborLinks();
        for (uint32_t k = 0; k < leaf->neighborCount; ++k) {
            const auto found = states.find(links[k]);
            const float reach = found != states.end() && found->second.settled
                                    ? found->second.distance + referenceStep(links[k], leaf)
                                    : stoppedAt;
            bound = std::min(bound, reach);
        }
        bounds[i] = bound * 0.999f;
    }
}

class WayLengthBoundsTest : public waystest::WaysTreeTest {
protected:
    // Leaves of 16 down to half cells at random places, a wall of cut cells at column wall (none
    // when negative) with one gap at gapY (none when negative), random holes and leaves of no
    // cell type.
    void build(std::mt19937& random, int side, int wall, int gapY) {
        make(side, false);
        const float widths[] = {16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f};
        for (int i = 0; i < side * 3; ++i)
            waystest::refine(tree->root,
                             cell(static_cast<int>(random() % side), static_cast<int>(random() % side)),
                             widths[random() % 6]);
        // Each quarter of a wall cell, as a cell may hold four half cells.
        for (int y = 0; wall >= 0 && y < side; ++y)
            for (const D3DXVECTOR2 quarter : {D3DXVECTOR2(0.25f, 0.25f), D3DXVECTOR2(0.75f, 0.25f),
                                              D3DXVECTOR2(0.25f, 0.75f), D3DXVECTOR2(0.75f, 0.75f)}) {
                const D3DXVECTOR2 p = D3DXVECTOR2(static_cast<float>(wall), static_cast<float>(y)) + quarter;
                waystest::refine(tree->root, p, 1.0f);
                if (y != gapY)
                    waystest::cut(tree->root, p);
            }
        for (int i = 0; i < side / 4; ++i) {
            const D3DXVECTOR2 p = cell(static_cast<int>(random() % side), static_cast<int>(random() % side));
            QuadTree* leaf = waystest::refine(tree->root, p, 1.0f);
            if (leaf && i % 2 == 0)
                waystest::cut(tree->root, p);
            else if (leaf)
                leaf->cellType = 0;
        }
        waystest::finish(*tree);
    }
};

TEST_F(WayLengthBoundsTest, boundsMatchThePlainFloodBitForBit) {
    constexpr uint32_t noLimit = std::numeric_limits<uint32_t>::max();
    const struct {
        const char* name;
        int side, wall, gapY, starts;
        uint32_t settleLimit;
        // Whether settleLimit stops the flood; whether some start must be out of reach.
        bool limited, unreachable;
    } cases[] = {
        {"every start settled", 64, -1, -1, 150, noLimit, false, false},
        {"few starts", 64, -1, -1, 6, noLimit, false, false},
        {"one start", 32, -1, -1, 1, noLimit, false, false},
        {"three starts, settle limit reached", 64, -1, -1, 3, 40, true, false},
        {"settle limit reached", 64, -1, -1, 150, 60, true, false},
        {"settle limit of none", 32, -1, -1, 80, 0, true, false},
        {"wall leaves starts unreachable", 64, 30, -1, 150, noLimit, false, true},
        {"wall and settle limit", 64, 30, -1, 150, 200, true, false},
        {"gap in the wall", 64, 20, 50, 150, noLimit, false, false},
    };
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed * 7919u);
            build(random, c.side, c.wall, c.gapY);
            const float side = static_cast<float>(c.side);
            const auto anywhere = [&random, side](float margin) {
                const auto at = [&] {
                    return -margin + (side + 2.0f * margin) * static_cast<float>(random() % 65536) / 65536.0f;
                };
                const float x = at();
                return D3DXVECTOR2(x, at());
            };
            // The end left of any wall, inside the tree.
            D3DXVECTOR2 end = cell(static_cast<int>(random() % 8), static_cast<int>(random() % c.side));
            while (!tree->findQuad(end))
                end.y = std::fmod(end.y + 1.0f, side);
            Points starts;
            for (int i = 0; i < c.starts; ++i)
                starts.push_back(anywhere(2.0f));
            // In the goal's leaf, outside the tree, and starts sharing leaves.
            starts.push_back(end);
            starts.push_back(end + D3DXVECTOR2(0.01f, 0.0f));
            starts.emplace_back(-3.0f, 5.0f);
            starts.emplace_back(side + 1.0f, side + 1.0f);
            for (int i = 0; i < 10; ++i)
                starts.push_back(starts[random() % starts.size()] + D3DXVECTOR2(0.001f, 0.001f));

            std::vector<float> want, got{1.0f, 2.0f};
            bool limited = false;
            referenceBounds(*tree, end, starts, want, c.settleLimit, limited);
            WayLengthBounds::compute(*tree, end, starts, got, c.settleLimit);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(float)), 0)
                    << "start " << i << ": " << got[i] << " for " << want[i];
            // The case holds what it is named after.
            EXPECT_EQ(limited, c.limited);
            EXPECT_TRUE(!c.unreachable ||
                        std::any_of(want.begin(), want.end(), [](float b) { return b == infinity; }));
            EXPECT_EQ(want[static_cast<size_t>(c.starts)], 0.0f) << "a start in the goal's leaf";
            EXPECT_EQ(want[static_cast<size_t>(c.starts) + 2], 0.0f) << "a start outside the tree";
        }
    }
}

TEST_F(WayLengthBoundsTest, anEndOutsideTheTreeBoundsNothing) {
    std::mt19937 random(5u);
    build(random, 32, -1, -1);
    const Points starts{cell(3, 3), cell(20, 7)};
    std::vector<float> got{7.0f};
    for (const D3DXVECTOR2& end : {D3DXVECTOR2(-1.0f, 4.0f), D3DXVECTOR2(4.0f, 40.0f)}) {
        WayLengthBounds::compute(*tree, end, starts, got, 1000);
        EXPECT_EQ(got, std::vector<float>(2, 0.0f));
    }
}

} // namespace
