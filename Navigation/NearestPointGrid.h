// The least squared distance from a query point to a fixed set of points: the points are filed
// in a uniform grid over their bounding box, and a query reads rings of cells round its own
// cell until no cell left can hold a nearer point. The answer is exactly the least of the
// set's squaredDistance values, the one a loop over every point finds (the least of floats
// does not depend on the order they are taken in).
//
// Threads: any number of queries at once; the grid is only read after its construction.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <vector>

namespace QNL {

class NearestPointGrid {
public:
    explicit NearestPointGrid(const std::vector<D3DXVECTOR2>& points);

    // Infinity for an empty set.
    float leastSquaredDistance(const D3DXVECTOR2& query) const;

    // The one expression every caller measures with, so that all of them round alike.
    static float squaredDistance(const D3DXVECTOR2& point, const D3DXVECTOR2& query) {
        return (point.x - query.x) * (point.x - query.x) + (point.y - query.y) * (point.y - query.y);
    }

private:
    int columnOf(float x) const;
    int rowOf(float y) const;
    // Folds the points of cell (column, row) into least.
    void scanCell(int column, int row, const D3DXVECTOR2& query, float& least) const;
    // The least squared distance (in double, without rounding towards the query) from the
    // query to any cell outside columns i0..i1 and rows j0..j1; negative when none is left.
    double outsideSquaredDistance(const D3DXVECTOR2& query, int i0, int i1, int j0, int j1) const;

    double minX_ = 0.0, minY_ = 0.0, maxX_ = 0.0, maxY_ = 0.0;
    double cellSize_ = 1.0, slack_ = 0.0;
    int columns_ = 1, rows_ = 1;
    // Points of cell c: points_[cellStart_[c]] up to points_[cellStart_[c + 1]].
    std::vector<uint32_t> cellStart_;
    std::vector<D3DXVECTOR2> points_;
};

} // namespace QNL
