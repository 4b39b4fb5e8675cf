// A way request that the sliced manager searches a slice at a time. Its state takes the place
// of the base's computed and reachable flags; a found way fills the base's polyline, so
// getLength is the way's length. Made with new by PathSlicedManager::addNewPath, which keeps
// it until its clear; it owns its requester like any path.
#pragma once

#include "Navigation/QuadTreePath.h"

#include <cstdint>

namespace QNL {

class QuadTreePathSliced : public QuadTreePath {
public:
    enum State : int32_t {
        // Queued, not started.
        SlicedNew = 0,
        // Its search is under way in the manager's query.
        SlicedSearching = 1,
        // No way.
        SlicedFailed = 2,
        // The polyline holds the way.
        SlicedFound = 3,
    };

    QuadTreePathSliced(const MapQuadTree* tree, const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                       PathObject* owner);
    ~QuadTreePathSliced() override;

    int32_t state = SlicedNew;
};

} // namespace QNL
