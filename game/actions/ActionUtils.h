// Helpers shared by the placement tools: the cell grid overlay around an edited place, the
// cursor's landscape point, cell rectangles, and the hand-over of a tool's overlay to the
// world renderer. Main thread.
#pragma once

#include "game/terrain/CellRect.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

struct OverlayVertex;

namespace ActionUtils {

constexpr const char* gridOverlayName = "gridMap";
constexpr const wchar_t* overlayTexture = L"textures/BuildIcons-diffa.dds";
// The plain cell texture of the previews that draw the whole texture on every cell.
constexpr const wchar_t* gridTexture = L"textures/grid-diffa.dds";
// A cell already taken (path-cell type 16 or 32) in the grid overlay.
constexpr uint32_t gridTakenColour = 0xB40000FFu;

// The taken cells from trunc(from) to trunc(to) as quads (layout 1, landscape heights); with
// onlyUnconfigured only those inside a building without configuration. Appends to out.
void collectGrid(std::vector<OverlayVertex>& out, const D3DXVECTOR2& from, const D3DXVECTOR2& to,
                 bool onlyUnconfigured);
// collectGrid handed to the renderer as "gridMap" (an empty list removes it).
void drawGrid(const D3DXVECTOR2& from, const D3DXVECTOR2& to, bool onlyUnconfigured);
void clearGrid();
// The named overlay with the build-icon atlas; nothing when no render device runs.
void showOverlay(const std::string& name, const std::vector<OverlayVertex>& vertices,
                 const wchar_t* texture = overlayTexture);
void clearOverlay(const std::string& name);

// The system cursor in the main window's client pixels; false (x, y unchanged) without a
// main window.
bool getClientCursor(int& x, int& y);
// The landscape point under the mouse cursor (world x, z); false when there is none.
bool getCursorPoint(D3DXVECTOR2& out);
// The same truncated to a cell.
bool getCursorCell(int32_t& x, int32_t& y);
// The rectangle of two cells, the second brought within 100 cells of the first per axis.
CellRect makeRect(int32_t ax, int32_t ay, int32_t bx, int32_t by);

} // namespace ActionUtils
} // namespace QNL
