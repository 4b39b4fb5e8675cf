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
    // Visitor: fields x, y and radius, and visit(GameResourceSource*); the visitor tests the
    // distance itself (the grid cells of the circle's bounding square are visited).
    template <class Visitor> static void visitInRadius(const ResourceGridBase& grid, Visitor& visitor) {
        grid.visitRect(visitor.x - visitor.radius, visitor.y - visitor.radius, visitor.x + visitor.radius,
                       visitor.y + visitor.radius, visitor);
    }

    // Visitor: field area (a BuildingArea, its float rectangle visited), and
    // visit(GameResourceSource*).
    template <class Visitor> static void visitInRect(const ResourceGridBase& grid, Visitor& visitor) {
        grid.visitRect(visitor.area.rectX0, visitor.area.rectY0, visitor.area.rectX1, visitor.area.rectY1, visitor);
    }

    // The first entry of the grid's search map in [first, last) whose source's bucket key is
    // not less than key (signed comparison).
    static std::vector<uint32_t>::const_iterator findBucketStart(const ResourceGridBase& grid,
                                                                 std::vector<uint32_t>::const_iterator first,
                                                                 std::vector<uint32_t>::const_iterator last,
                                                                 int32_t key) {
        return grid.findBucketStart(first, last, key);
    }
};

// The world update's grid jobs, each with the frame's game step; both run the same four
// steps in order: growth, the queued removals, the new sources of the frame, the visual
// refresh. The small grid (classes 8 and 32) grows by the step and rebuilds its instances
// around the current camera when needed; the big grid (every other class) grows by the step times the
// forestry bonus and refreshes an eighth of its sources. Every step of the big job is
// guarded: a failure is reported under "jobBigResUpdate(update)", "(removeResources)",
// "(addResource)" or "(visualUpdate)" and stops the program.
void jobSmallResUpdate(uint32_t step);
void jobBigResUpdate(uint32_t step);
// The big grid's growth step: step times the bonus, truncated (0 for a bonus of 0 or less).
uint32_t scaledGrowthStep(uint32_t step, float bonus);

} // namespace QNL
