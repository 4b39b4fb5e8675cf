// Lower bounds of the lengths of the ways that QuadTreePath::findPath finds from many starts to
// one end: a flood from the end's leaf over the leaves' neighbour links, each step as long as
// the distance between the two leaves' centres, summed in float as a way's length is. A found
// way is a chain of linked leaves from the end's leaf to the start's, and its length is that
// chain's sum, which the flood's distance of the start's leaf never exceeds.
//
// Threads: any number of floods at once; the tree is only read. A thread that floods keeps 20
// bytes for each record slot of the tree's buffer (a flood touches those of the leaves it
// meets) and its last flood's start leaves' centres from flood to flood.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <vector>

namespace QNL {

class MapQuadTree;

class WayLengthBounds {
public:
    // bounds[i] for starts[i]: 0 when the start or the end lies in no leaf or both share one;
    // infinity when no chain of links joins them. The flood stops once every start's leaf is
    // settled or settleLimit leaves are; a start beyond then gets the distance it stopped at.
    static void compute(const MapQuadTree& tree, const D3DXVECTOR2& end, const std::vector<D3DXVECTOR2>& starts,
                        std::vector<float>& bounds, uint32_t settleLimit);
};

} // namespace QNL
