// The A* search over the flat quad tree: leaves are expanded through the map quad tree's
// neighbour links, priced by its step costs (cheaper on roads) and guided by its estimate;
// all working memory is the query's two lists. (The least the map quad tree needs: the
// quad-tree search and the flee flood; the grid search and the sliced search come with the
// path search.)
//
// Threads: any number of searches at once, each with its own query; the flat tree is only
// read, and a search that meets the path finder's building state stops the program.
#pragma once

#include <plat/d3dx.h>

#include <vector>

namespace QNL {

class MapQuadTree;
class PathQuery;
class QuadTreeOptimized;

// The leaf chain of a way from `from` to `to`, the end point's leaf first and the start
// point's leaf last, into way (emptied first). False, with way empty, when a point lies
// outside the root or in no leaf, the two leaves are not connected, or (with limitByRadius)
// no way stays within radius of the start leaf. The query's lists keep the search's entries:
// the caller resets them.
bool findWay(const MapQuadTree& tree, PathQuery& query, const D3DXVECTOR2& from, const D3DXVECTOR2& to,
             std::vector<const QuadTreeOptimized*>& way, bool limitByRadius, float radius);

// The centre of the leaf within distance of from's leaf that is farthest by way from the start
// and by estimate from the danger; from itself when the points lie off the tree or nothing
// farther is reached.
D3DXVECTOR2 findFleePoint(const MapQuadTree& tree, const D3DXVECTOR2& from, const D3DXVECTOR2& away,
                          float distance);

} // namespace QNL
