// The visits of a resource grid over a circle or a rectangle: every source of the grid
// buckets that the bounding square (or the rectangle) covers is handed to a visitor, which
// tests it itself. Also the world update's two grid jobs, which keep the map's grids current
// once per frame.
//
// Threads: a visit takes no lock: it refuses (stops the program) a grid that is being
// changed, and relies on the frame's order to keep the grid still while it runs. The two grid
// jobs run in parallel on the task manager's workers, each changing only its own grid.
#pragma once

#include "game/terrain/ResourceGridBase.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class GameResourcesGrid {
public:
    // Visitor: fields x, y and radius, and visit(GameResourceSource*).
    template <class Visitor> static void visitInRadius(const ResourceGridBase& grid, Visitor& visitor) {
        checkNotUpdating(grid);
        visitCells(grid, static_cast<int>(visitor.x - visitor.radius),
                   static_cast<int>(visitor.y - visitor.radius), static_cast<int>(visitor.x + visitor.radius),
                   static_cast<int>(visitor.y + visitor.radius), visitor);
    }

    // Visitor: field area (a BuildingArea, its float rectangle visited), and
    // visit(GameResourceSource*).
    template <class Visitor> static void visitInRect(const ResourceGridBase& grid, Visitor& visitor) {
        checkNotUpdating(grid);
        visitCells(grid, static_cast<int>(visitor.area.rectX0), static_cast<int>(visitor.area.rectY0),
                   static_cast<int>(visitor.area.rectX1), static_cast<int>(visitor.area.rectY1), visitor);
    }

private:
    // Logs "ERROR! Resource grid[name] is in update state" and stops while the grid changes.
    static void checkNotUpdating(const ResourceGridBase& grid);

    // The cells x0..x1, y0..y1 (truncated), clamped to the grid.
    template <class Visitor>
    static void visitCells(const ResourceGridBase& grid, int x0, int y0, int x1, int y1, Visitor& visitor) {
        const int last = static_cast<int>(grid.getSize()) - 1;
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, last);
        y1 = std::min(y1, last);
        if (x0 > last || y0 > last || x1 < 0 || y1 < 0)
            return;
        const int bucket = grid.getBucketSize();
        const uint32_t bx0 = static_cast<uint32_t>(x0 / bucket), bx1 = static_cast<uint32_t>(x1 / bucket);
        const uint32_t by0 = static_cast<uint32_t>(y0 / bucket), by1 = static_cast<uint32_t>(y1 / bucket);
        const auto& resources = grid.getResources();
        const std::vector<uint32_t>& index = grid.getSortedIndex();
        const auto below = [&](uint32_t position, uint32_t key) {
            return grid.bucketKey(resources[position]->getPos()) < key;
        };
        const auto lo = std::lower_bound(index.begin(), index.end(), by0 * 65536u + bx0, below);
        const auto hi = std::lower_bound(index.begin(), index.end(), by1 * 65536u + bx1 + 2, below);
        auto rowStart = lo;
        for (uint32_t by = by0; by <= by1 && rowStart < hi; ++by) {
            const auto start = std::lower_bound(rowStart, hi, by * 65536u + bx0, below);
            const auto end = std::lower_bound(start, hi, by * 65536u + bx1 + 1, below);
            for (auto it = start; it != end; ++it)
                visitor.visit(resources[*it].get());
            rowStart = start;
        }
    }
};

// The world update's grid jobs, each with the frame's game step; both run the same four
// steps in order: growth, the queued removals, the new sources of the frame, the visual
// refresh. The small grid (classes 8 and 32) grows by the step and refreshes its instances
// around the current camera; the big grid (every other class) grows by the step times the
// forestry bonus and refreshes an eighth of its sources. Every step of the big job is
// guarded: a failure is reported under "jobBigResUpdate(update)", "(removeResources)",
// "(addResource)" or "(visualUpdate)" and stops the program.
void jobSmallResUpdate(uint32_t step);
void jobBigResUpdate(uint32_t step);
// The big grid's growth step: step times the bonus, truncated (0 for a bonus of 0 or less).
uint32_t scaledGrowthStep(uint32_t step, float bonus);

} // namespace QNL
