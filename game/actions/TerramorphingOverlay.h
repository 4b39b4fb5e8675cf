// The judgement and the overlay of a cell rectangle that a terramorphing tool is about to
// reshape: fillBuildingOverlay draws every cell at its future heights, coloured by whether it
// is painted and whether it may be changed; checkPlaceCells only judges the cells. Both use a
// TerramorphingPlace checker (with the brush's vertex set, or none for the shape tool). Main
// thread; reads the landscape and the map's buildings without a lock.
#pragma once

#include "game/terrain/CellRect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class HeighTransform;
struct OverlayVertex;
namespace BuildPlaceChecker {
class TerramorphingPlace;
}

namespace terramorphing {
// Results.
constexpr int32_t areaOk = 0;
constexpr int32_t noLandContact = 1;
constexpr int32_t noLandscape = 2;
constexpr int32_t cellRefused = 3;
// Overlay colours.
constexpr uint32_t paintedColour = 0xFF00FFFFu;
constexpr uint32_t unpaintedColour = 0x00FFFFFFu;
constexpr uint32_t refusedColour = 0xFF0000FFu;
constexpr const char* overlayName = "buildingPlace";
constexpr const wchar_t* overlayTexture = L"textures/grid-diffa.dds";

// Hands a list to the renderer as the named overlay with the texture (an empty list removes
// it); nothing when no render device runs.
void showOverlay(const std::string& name, const std::vector<OverlayVertex>& vertices, const wchar_t* texture);
} // namespace terramorphing

// Appends one quad (six vertices) per usable cell of rect at its heights after transform (may
// be null; only the corners that the checker lets through move) and returns the result: 0,
// 1 when the ring around rect touches no dry land, 2 without a landscape, 3 for an unusable
// or refused cell (the last failure in row order stands).
int32_t fillBuildingOverlay(std::vector<OverlayVertex>& vertices, const CellRect& rect,
                            const BuildPlaceChecker::TerramorphingPlace& checker, HeighTransform* transform);

// 0 when every cell of rect is usable and accepted; 2 without a landscape; else 3.
int32_t checkPlaceCells(const CellRect& rect, const BuildPlaceChecker::TerramorphingPlace& checker);

} // namespace QNL
