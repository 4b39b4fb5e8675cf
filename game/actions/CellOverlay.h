// Small pieces the cell-drawing tools share (roads, pavements, areas): one coloured quad per
// map cell on the landscape's heights, and the mouse-button help lines (ToolHelp.h) a tool offers
// while it is current. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/actions/ToolHelp.h"

namespace QNL {

struct OverlayVertex;

namespace CellOverlay {

// Texture layouts of a cell quad: the first icon tile of the atlas or the whole texture (the
// framed rectangles of layout 2 are CollectionAreaTool::fillZoneOverlay's).
constexpr int layoutTile = 1;
constexpr int layoutWhole = 3;

constexpr uint32_t green = 0xB400FF00u;
constexpr uint32_t white = 0xB4FFFFFFu;
constexpr uint32_t red = 0xFF0000FFu;
constexpr uint32_t yellow = 0xFF00FFFFu;

// Six vertices for cell (x, y) at the landscape's corner heights (heights, when given, are
// the four corners x0y0, x1y0, x1y1, x0y1); false and nothing appended when the cell is not
// on the land or there is no landscape.
bool appendCell(std::vector<OverlayVertex>& out, int32_t x, int32_t y, uint32_t colour, int layout,
                const float* heights = nullptr);
// Whether cell (x, y) lies on the land (its four corners on the height map).
bool cellOnLand(int32_t x, int32_t y);

} // namespace CellOverlay

} // namespace QNL
