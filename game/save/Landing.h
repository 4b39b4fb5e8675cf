// The landing helpers of the viking raid over the map's height map. (The least that the raid
// needs; the rest of the level-file code's map helpers comes with the level files.)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

// The first point start + k * direction, k = 0 .. maxSteps, whose terrain height is above 0;
// false when there is none.
bool findLandingPoint(const D3DXVECTOR2& start, const D3DXVECTOR2& direction, uint32_t maxSteps,
                      D3DXVECTOR2& landing);
// With v the unit vector from start to target and p = target - 30 v: every one of the 376
// points of the circle of radius 30 around p has a terrain height of at most -0.2.
bool isOpenSea(const D3DXVECTOR2& start, const D3DXVECTOR2& target);

} // namespace QNL
