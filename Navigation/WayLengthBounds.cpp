#include "Navigation/WayLengthBounds.h"

#include "Navigation/MapQuadTree.h"
#include "Navigation/QuadTreeOptimized.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace QNL {

namespace {

using Leaf = const QuadTreeOptimized*;

constexpr float infinity = std::numeric_limits<float>::infinity();

// One segment of a way's polyline, computed as Path2d::getPathLen computes it.
float stepLength(Leaf a, Leaf b) {
    const D3DXVECTOR2 p = a->center(), q = b->center();
    const float dx = q.x - p.x, dy = q.y - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// What the flood knows of a leaf, in an open-addressed table keyed by the leaf; estimate and
// bound are negative until first needed.
struct LeafState {
    Leaf leaf;
    float distance;
    float estimate;
    float bound;
    bool settled;
    bool start;
};

constexpr LeafState emptyState{nullptr, infinity, -1.0f, -1.0f, false, false};

class LeafTable {
public:
    // slots: a power of two.
    explicit LeafTable(size_t slots) : slots_(slots, emptyState) {}

    size_t slotCount() const { return slots_.size(); }

    LeafState& at(Leaf leaf) {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        LeafState& state = slotOf(leaf);
        if (!state.leaf) {
            state.leaf = leaf;
            ++count_;
        }
        return state;
    }
    const LeafState* find(Leaf leaf) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hashOf(leaf) & mask;; i = (i + 1) & mask) {
            if (slots_[i].leaf == leaf)
                return &slots_[i];
            if (!slots_[i].leaf)
                return nullptr;
        }
    }

private:
    static size_t hashOf(Leaf leaf) {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(leaf) * 0x9E3779B97F4A7C15ull) >> 32);
    }
    LeafState& slotOf(Leaf leaf) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hashOf(leaf) & mask;; i = (i + 1) & mask)
            if (slots_[i].leaf == leaf || !slots_[i].leaf)
                return slots_[i];
    }
    void grow() {
        std::vector<LeafState> old(slots_.size() * 2, emptyState);
        old.swap(slots_);
        for (const LeafState& state : old)
            if (state.leaf)
                slotOf(state.leaf) = state;
    }

    std::vector<LeafState> slots_;
    size_t count_ = 0;
};

} // namespace

void WayLengthBounds::compute(const MapQuadTree& tree, const D3DXVECTOR2& end, const std::vector<D3DXVECTOR2>& starts,
                              std::vector<float>& bounds, uint32_t settleLimit) {
    bounds.assign(starts.size(), 0.0f);
    const Leaf goal = tree.findQuad(end);
    if (!goal)
        return;
    // Each start's leaf; the distinct ones the flood heads for and still has to settle (a leaf
    // of no cell type is no link's target: it is measured by its own links only).
    std::vector<Leaf> leaves(starts.size(), nullptr);
    std::vector<D3DXVECTOR2> targets;
    // A thread's floods are much alike: each starts with as many slots as its last one ended
    // with, so that it seldom grows.
    thread_local size_t lastSlots = size_t(1) << 10;
    LeafTable states(lastSlots);
    uint32_t startsLeft = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const Leaf leaf = tree.findQuad(starts[i]);
        if (!leaf || leaf == goal)
            continue;
        leaves[i] = leaf;
        LeafState& state = states.at(leaf);
        if (!state.start) {
            state.start = true;
            targets.push_back(leaf->center());
            if (leaf->cellType != 0)
                ++startsLeft;
        }
    }
    if (targets.empty())
        return;
    // The straight distance to the nearest start leaf's centre, a little shortened: no chain
    // of centres to a start leaf is shorter, so the flood settles leaves by their distance.
    // A leaf is pushed as often as its distance drops; its estimate is found once.
    const auto estimate = [&targets](Leaf leaf, LeafState& state) {
        if (state.estimate < 0.0f) {
            const D3DXVECTOR2 c = leaf->center();
            float least = infinity;
            for (const D3DXVECTOR2& t : targets)
                least = std::min(least, (t.x - c.x) * (t.x - c.x) + (t.y - c.y) * (t.y - c.y));
            state.estimate = std::sqrt(least) * 0.999f;
        }
        return state.estimate;
    };
    struct Entry {
        float key;
        float distance;
        Leaf leaf;
        bool operator>(const Entry& other) const { return key > other.key; }
    };
    std::vector<Entry> heap;
    heap.reserve(1024);
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open(std::greater<Entry>(),
                                                                             std::move(heap));
    LeafState& goalState = states.at(goal);
    goalState.distance = 0.0f;
    open.push(Entry{estimate(goal, goalState), 0.0f, goal});
    uint32_t settled = 0;
    // Every leaf not settled is at least this far by any chain, its estimate added (infinity
    // once none is left).
    float stoppedAt = infinity;
    while (!open.empty()) {
        const Entry top = open.top();
        LeafState& state = states.at(top.leaf);
        if (state.settled || top.distance > state.distance) {
            open.pop();
            continue;
        }
        if (startsLeft == 0 || settled >= settleLimit) {
            stoppedAt = top.key;
            break;
        }
        open.pop();
        state.settled = true;
        ++settled;
        if (state.start && top.leaf->cellType != 0)
            --startsLeft;
        const Leaf leaf = top.leaf;
        Leaf const* links = leaf->neighborLinks();
        for (uint32_t k = 0; k < leaf->neighborCount; ++k) {
            const Leaf next = links[k];
            const float distance = top.distance + stepLength(leaf, next);
            LeafState& other = states.at(next);
            if (!other.settled && distance < other.distance) {
                other.distance = distance;
                open.push(Entry{distance + estimate(next, other), distance, next});
            }
        }
    }
    // A way's last step leaves the start's leaf by one of its own links; the estimate of that
    // link's leaf is at most the step, so a leaf left unsettled is at least stoppedAt away.
    // The float sums of the flood and of a way may part by a unit in the last place a step.
    // Starts that share a leaf share its bound.
    for (size_t i = 0; i < starts.size(); ++i) {
        const Leaf leaf = leaves[i];
        if (!leaf)
            continue;
        LeafState& state = states.at(leaf);
        if (state.bound < 0.0f) {
            float bound = infinity;
            Leaf const* links = leaf->neighborLinks();
            for (uint32_t k = 0; k < leaf->neighborCount; ++k) {
                const Leaf next = links[k];
                const LeafState* found = states.find(next);
                const float reach =
                    found && found->settled ? found->distance + stepLength(next, leaf) : stoppedAt;
                bound = std::min(bound, reach);
            }
            state.bound = bound * 0.999f;
        }
        bounds[i] = state.bound;
    }
    lastSlots = states.slotCount();
}

} // namespace QNL
