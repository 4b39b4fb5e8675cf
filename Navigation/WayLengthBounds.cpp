#include "Navigation/WayLengthBounds.h"

#include "Navigation/FloatLanes.h"
#include "Navigation/LeastKeyHeap.h"
#include "Navigation/MapQuadTree.h"
#include "Navigation/QuadTreeOptimized.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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
// holds the leaf's record slot over the settled and start bits.
struct LeafState {
    float distance;
    float estimate;
    float bound;
    uint32_t mark;

    static constexpr uint32_t settledBit = 1, startBit = 2, slotShift = 2;
    bool settled() const { return (mark & settledBit) != 0; }
    bool start() const { return (mark & startBit) != 0; }
};

// A leaf this flood meets first.
constexpr LeafState unmet{infinity, -1.0f, -1.0f, 0};

// A thread's leaf states, kept from flood to flood: the states of a flood's leaves lie back to
// back in the order they are met, and each record slot of the tree's buffer holds the place of
// its leaf's state; a place is this flood's when it is below the count of states met and its
// state names the slot. Nothing is cleared between floods, and a flood touches only its own
// states and one number for each leaf it meets.
class LeafStates {
public:
    void begin() {
        reserve(optimizedTreeArena.slotCount());
        met_ = 0;
    }
    // The state stays where it is until the next call of at.
    LeafState& at(Leaf leaf) {
        const size_t slot = optimizedTreeArena.slotOf(leaf);
        if (slot >= places_.size())
            reserve(slot + 1);
        uint32_t& place = places_[slot];
        if (place < met_ && (states_[place].mark >> LeafState::slotShift) == slot)
            return states_[place];
        place = met_++;
        LeafState& state = states_[place];
        state = unmet;
        state.mark = static_cast<uint32_t>(slot) << LeafState::slotShift;
        return state;
    }
    const LeafState* find(Leaf leaf) const {
        const size_t slot = optimizedTreeArena.slotOf(leaf);
        if (slot >= places_.size())
            return nullptr;
        const uint32_t place = places_[slot];
        return place < met_ && (states_[place].mark >> LeafState::slotShift) == slot ? &states_[place] : nullptr;
    }

private:
    // Room for every slot's state: no state moves while a flood runs.
    void reserve(size_t slots) {
        if (places_.size() < slots) {
            places_.resize(slots, 0);
            states_.resize(slots, unmet);
        }
    }

    std::vector<uint32_t> places_;
    std::vector<LeafState> states_;
    uint32_t met_ = 0;
};

// The start leaves' centres, four to a group, a group's x then its y; the last group is
// filled up with the first centre.
using Lanes = FloatLanes;
constexpr size_t laneCount = floatLaneCount;

struct CentreGroup {
    Lanes x, y;
};

void groupCentres(const std::vector<D3DXVECTOR2>& centres, std::vector<CentreGroup>& groups) {
    groups.assign((centres.size() + laneCount - 1) / laneCount, CentreGroup{});
    for (size_t i = 0; i < groups.size() * laneCount; ++i) {
        const D3DXVECTOR2& c = centres[i < centres.size() ? i : 0];
        groups[i / laneCount].x[i % laneCount] = c.x;
        groups[i / laneCount].y[i % laneCount] = c.y;
    }
}

// The least squared distance from c to the centres: each lane's square as a scalar one, the
// least of them the same in any order (no square is a NaN).
float leastSquare(const std::vector<CentreGroup>& groups, const D3DXVECTOR2& c) {
    const Lanes cx = {c.x, c.x, c.x, c.x}, cy = {c.y, c.y, c.y, c.y};
    Lanes least = {infinity, infinity, infinity, infinity};
    for (const CentreGroup& group : groups) {
        const Lanes dx = group.x - cx, dy = group.y - cy;
        const Lanes square = dx * dx + dy * dy;
        least = smallerLanes(square, least);
    }
    return std::min(std::min(least[0], least[1]), std::min(least[2], least[3]));
}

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
    // A leaf is pushed as often as its distance drops; its estimate is found once, four centres
    // at a time.
    thread_local std::vector<CentreGroup> groups;
    groupCentres(targets, groups);
    const auto estimate = [](Leaf leaf, LeafState& state) {
        if (state.estimate < 0.0f)
            state.estimate = std::sqrt(leastSquare(groups, leaf->center())) * 0.999f;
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
        // A settled neighbour is passed over before its step is measured.
        for (uint32_t k = 0; k < leaf->neighborCount; ++k) {
            const Leaf next = links[k];
            LeafState& other = states.at(next);
            if (other.settled())
                continue;
            const float distance = top.distance + stepLength(leaf, next);
            if (distance < other.distance) {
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
                    found && found->settled() ? found->distance + stepLength(next, leaf) : stoppedAt;
                bound = std::min(bound, reach);
            }
            state.bound = bound * 0.999f;
        }
        bounds[i] = state.bound;
    }
}

} // namespace QNL
