#include "Navigation/NearestPointGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace QNL {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

// A float squared distance is its exact value to within three roundings (a relative 2e-7);
// a ring stops only when every cell left is farther than this share more than the least.
constexpr double roundingShare = 1e-6;
// And farther by this much, which keeps the share valid where the squares would be denormal.
constexpr double roundingFloor = 1e-30;
// Up to this many points one cell holds them all: a plain loop is quicker than the rings.
constexpr size_t plainLoopPoints = 32;

} // namespace

NearestPointGrid::NearestPointGrid(const std::vector<D3DXVECTOR2>& points) {
    if (points.empty())
        return;
    minX_ = maxX_ = points.front().x;
    minY_ = maxY_ = points.front().y;
    for (const D3DXVECTOR2& p : points) {
        minX_ = std::min(minX_, static_cast<double>(p.x));
        maxX_ = std::max(maxX_, static_cast<double>(p.x));
        minY_ = std::min(minY_, static_cast<double>(p.y));
        maxY_ = std::max(maxY_, static_cast<double>(p.y));
    }
    // About one point a cell, and at most one column or row more than points.
    const double width = maxX_ - minX_, height = maxY_ - minY_;
    const double count = static_cast<double>(points.size());
    const double size = std::max(std::sqrt(width * height / count), std::max(width, height) / count);
    if (size > 0.0 && points.size() > plainLoopPoints) {
        cellSize_ = size;
        columns_ = static_cast<int>(width / size) + 1;
        rows_ = static_cast<int>(height / size) + 1;
    }
    // A point's cell comes from a rounded division: the cell edges the rings measure to are
    // moved out by far more than that rounding.
    const double reach = std::max({std::fabs(minX_), std::fabs(maxX_), std::fabs(minY_), std::fabs(maxY_)});
    slack_ = 1e-6 * (1.0 + reach);

    const size_t cells = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
    std::vector<uint32_t> cellOf(points.size());
    cellStart_.assign(cells + 1, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        cellOf[i] = static_cast<uint32_t>(rowOf(points[i].y)) * static_cast<uint32_t>(columns_) +
                    static_cast<uint32_t>(columnOf(points[i].x));
        ++cellStart_[cellOf[i] + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    points_.resize(points.size());
    std::vector<uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < points.size(); ++i)
        points_[next[cellOf[i]]++] = points[i];
}

int NearestPointGrid::columnOf(float x) const {
    const double at = (static_cast<double>(x) - minX_) / cellSize_;
    if (!(at >= 0.0))
        return 0;
    return at >= columns_ ? columns_ - 1 : static_cast<int>(at);
}

int NearestPointGrid::rowOf(float y) const {
    const double at = (static_cast<double>(y) - minY_) / cellSize_;
    if (!(at >= 0.0))
        return 0;
    return at >= rows_ ? rows_ - 1 : static_cast<int>(at);
}

void NearestPointGrid::scanCell(int column, int row, const D3DXVECTOR2& query, float& least) const {
    const size_t cell =
        static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
    for (uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i)
        least = std::min(least, squaredDistance(points_[i], query));
}

double NearestPointGrid::outsideSquaredDistance(const D3DXVECTOR2& query, int i0, int i1, int j0,
                                                int j1) const {
    double least = -1.0;
    const double x = query.x, y = query.y;
    const auto take = [&](double x0, double x1, double y0, double y1) {
        const double dx = std::max({x0 - slack_ - x, x - x1 - slack_, 0.0});
        const double dy = std::max({y0 - slack_ - y, y - y1 - slack_, 0.0});
        const double distance = dx * dx + dy * dy;
        if (least < 0.0 || distance < least)
            least = distance;
    };
    if (i0 > 0)
        take(minX_, minX_ + i0 * cellSize_, minY_, maxY_);
    if (i1 < columns_ - 1)
        take(minX_ + (i1 + 1) * cellSize_, maxX_, minY_, maxY_);
    if (j0 > 0)
        take(minX_, maxX_, minY_, minY_ + j0 * cellSize_);
    if (j1 < rows_ - 1)
        take(minX_, maxX_, minY_ + (j1 + 1) * cellSize_, maxY_);
    return least;
}

float NearestPointGrid::leastSquaredDistance(const D3DXVECTOR2& query) const {
    float least = infinity;
    if (points_.empty())
        return least;
    if (columns_ == 1 && rows_ == 1) {
        scanCell(0, 0, query, least);
        return least;
    }
    const int ci = columnOf(query.x), cj = rowOf(query.y);
    for (int k = 0;; ++k) {
        // Ring k: the cells k columns or rows from the query's cell, row j0, row j1, then the
        // two columns between them.
        const int i0 = ci - k, i1 = ci + k, j0 = cj - k, j1 = cj + k;
        const int left = std::max(i0, 0), right = std::min(i1, columns_ - 1);
        if (j0 >= 0)
            for (int i = left; i <= right; ++i)
                scanCell(i, j0, query, least);
        if (k > 0 && j1 < rows_)
            for (int i = left; i <= right; ++i)
                scanCell(i, j1, query, least);
        for (int j = std::max(j0 + 1, 0); j <= std::min(j1 - 1, rows_ - 1); ++j) {
            if (i0 >= 0)
                scanCell(i0, j, query, least);
            if (k > 0 && i1 < columns_)
                scanCell(i1, j, query, least);
        }
        const double outside = outsideSquaredDistance(query, i0, i1, j0, j1);
        if (outside < 0.0 || outside * (1.0 - roundingShare) > static_cast<double>(least) + roundingFloor)
            return least;
    }
}

} // namespace QNL
