// The cells of the ring that marks a radius on the ground: cells whose centre lies within 2
// cells of the circle, inside the square 2 cells beyond the radius that stops below N - 2.
#pragma once

#include <cstdint>
#include <vector>

namespace QNL {

// The ring's index buffer holds this many cell numbers; a ring never draws more than one
// fewer.
constexpr uint32_t radiusIndexCapacity = 6597;

// Fills `cells` with x + y * landSize of every ring cell, rows from the lowest, each row from
// the lowest column. A ring that needs radiusIndexCapacity cells or more is cut to the first
// radiusIndexCapacity - 1 of them; the result then is false. A centre or radius that is not
// finite gives no cells.
bool buildRadiusRing(float centreX, float centreY, float radius, int32_t landSize, std::vector<uint32_t>& cells);

} // namespace QNL
