// One request for a way over the map quad tree: its two ends, its requester and the found way
// as the chain of leaf centres, from the end's leaf back to the start's. Made unsearched,
// searched once, read and destroyed; the map tasks make them in pool blocks, the random way
// point on the stack.
//
// Threads: one search per path at a time, each with its own query, the tree only read; paths
// are made and destroyed on many threads, so the live count is spread over cache lines.
#pragma once

#include "Navigation/Path2d.h"

#include <engine/jobs/SpreadCounter.h>
#include <plat/d3dx.h>


namespace QNL {

class MapQuadTree;
class PathObject;
class QuadTreeOptimized;
template <typename Node> class PathQuery;

class QuadTreePath {
public:
    // owner (may be null) is deleted with the path.
    QuadTreePath(const MapQuadTree* tree, const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                 PathObject* owner);
    virtual ~QuadTreePath();
    QuadTreePath(const QuadTreePath&) = delete;
    QuadTreePath& operator=(const QuadTreePath&) = delete;

    // Searches the way with the caller's query (false, unreachable, without one); with
    // limitByRadius the search stays within radius of the start.
    bool findPath(PathQuery<const QuadTreeOptimized*>* query, bool limitByRadius, float radius);
    // The way's length; the straight distance between the ends when both lie in one leaf.
    float getLength() { return result->points.size() == 1 ? endsDistance() : result->getPathLen(); }
    // A length that no way found by findPath undercuts: the straight distance between the
    // centres of the ends' leaves, which the way's chain of centres joins, a little shortened
    // for the rounding of the chain's sum; 0 when the ends share a leaf or one lies in none.
    float lengthLowerBound() const;

    D3DXVECTOR2 start;
    D3DXVECTOR2 end;
    Path2d path;
    Path2d* result = &path;
    bool computed = false;
    bool reachable = true;
    // PathsFinder's shortest-first mode: a length the way is known not to undercut, and whether
    // the path was left unsearched because a shorter way was known when its turn came (it is
    // searched only if the claim loop reaches its bound).
    bool deferred = false;
    float lowerBound = 0.0f;
    PathObject* owner;
    const MapQuadTree* tree;

    // Paths alive in the process.
    static SpreadCounter liveCount;

private:
    float endsDistance() const;
};

} // namespace QNL
