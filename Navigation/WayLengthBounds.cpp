#include "Navigation/WayLengthBounds.h"

#include "Navigation/LeastKeyHeap.h"
#include "Navigation/MapQuadTree.h"
#include "Navigation/QuadTreeOptimized.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// What the flood knows of a leaf; estimate and bound are negative until first needed. mark
// holds the flood's number over the settled and start bits: a mark of another flood is a leaf
// this one has not met.
struct LeafState {
    float distance;
    float estimate;
    float bound;
    uint32_t mark;

    static constexpr uint32_t settledBit = 1, startBit = 2, floodShift = 2;
    bool settled() const { return (mark & settledBit) != 0; }
    bool start() const { return (mark & startBit) != 0; }
};

// A leaf no flood has met, or (with the flood's mark) one this flood meets first.
constexpr LeafState unmet{infinity, -1.0f, -1.0f, 0};

// A thread's leaf states, one per record slot of the tree's buffer, kept from flood to flood:
// a flood takes a new number in place of clearing them.
class LeafStates {
public:
    void begin() {
        const size_t count = optimizedTreeArena.slotCount();
        if (states_.size() < count)
            states_.resize(count, unmet);
        if (++flood_ >= (uint32_t(1) << (32 - LeafState::floodShift))) {
            std::fill(states_.begin(), states_.end(), unmet);
            flood_ = 1;
        }
    }
    // The state stays where it is until the next call of at.
    LeafState& at(Leaf leaf) {
        const size_t slot = optimizedTreeArena.slotOf(leaf);
        if (slot >= states_.size())
            states_.resize(slot + 1, unmet);
        LeafState& state = states_[slot];
        if ((state.mark >> LeafState::floodShift) != flood_) {
            state = unmet;
            state.mark = flood_ << LeafState::floodShift;
        }
        return state;
    }
    const LeafState* find(Leaf leaf) const {
        const size_t slot = optimizedTreeArena.slotOf(leaf);
        if (slot >= states_.size())
            return nullptr;
        const LeafState& state = states_[slot];
        return (state.mark >> LeafState::floodShift) == flood_ ? &state : nullptr;
    }
    void prefetch(Leaf leaf) const {
        const size_t slot = optimizedTreeArena.slotOf(leaf);
        if (slot < states_.size())
            __builtin_prefetch(states_.data() + slot, 1);
    }

private:
    std::vector<LeafState> states_;
    uint32_t flood_ = 0;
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
    thread_local LeafStates states;
    states.begin();
    uint32_t startsLeft = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const Leaf leaf = tree.findQuad(starts[i]);
        if (!leaf || leaf == goal)
            continue;
        leaves[i] = leaf;
        LeafState& state = states.at(leaf);
        if (!state.start()) {
            state.mark |= LeafState::startBit;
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
    // The least of the squares, taken in four lanes (a least is the same in any order).
    const auto estimate = [&targets](Leaf leaf, LeafState& state) {
        if (state.estimate < 0.0f) {
            const D3DXVECTOR2 c = leaf->center();
            const auto square = [&c](const D3DXVECTOR2& t) {
                return (t.x - c.x) * (t.x - c.x) + (t.y - c.y) * (t.y - c.y);
            };
            float lanes[4] = {infinity, infinity, infinity, infinity};
            const size_t count = targets.size();
            size_t i = 0;
            for (; i + 4 <= count; i += 4)
                for (size_t lane = 0; lane < 4; ++lane)
                    lanes[lane] = std::min(lanes[lane], square(targets[i + lane]));
            for (; i < count; ++i)
                lanes[0] = std::min(lanes[0], square(targets[i]));
            const float least = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
            state.estimate = std::sqrt(least) * 0.999f;
        }
        return state.estimate;
    };
    struct Entry {
        float key;
        float distance;
        Leaf leaf;
    };
    LeastKeyHeap<Entry> open;
    open.reserve(1024);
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
        if (state.settled() || top.distance > state.distance) {
            open.pop();
            continue;
        }
        if (startsLeft == 0 || settled >= settleLimit) {
            stoppedAt = top.key;
            break;
        }
        open.pop();
        state.mark |= LeafState::settledBit;
        ++settled;
        if (state.start() && top.leaf->cellType != 0)
            --startsLeft;
        const Leaf leaf = top.leaf;
        Leaf const* links = leaf->neighborLinks();
        // A block of links at a time: first each step (its leaf read, its state fetched), with
        // nothing waiting on the one before, then the states in link order.
        constexpr uint32_t block = 16;
        float distances[block];
        for (uint32_t first = 0; first < leaf->neighborCount; first += block) {
            const uint32_t count = std::min<uint32_t>(block, leaf->neighborCount - first);
            for (uint32_t k = 0; k < count; ++k) {
                const Leaf next = links[first + k];
                states.prefetch(next);
                distances[k] = top.distance + stepLength(leaf, next);
            }
            for (uint32_t k = 0; k < count; ++k) {
                const Leaf next = links[first + k];
                const float distance = distances[k];
                LeafState& other = states.at(next);
                if (!other.settled() && distance < other.distance) {
                    other.distance = distance;
                    open.push(Entry{distance + estimate(next, other), distance, next});
                }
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
                    found && found->settled() ? found->distance + stepLength(next, leaf) : stoppedAt;
                bound = std::min(bound, reach);
            }
            state.bound = bound * 0.999f;
        }
        bounds[i] = state.bound;
    }
}

} // namespace QNL
