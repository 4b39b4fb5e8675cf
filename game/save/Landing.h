// The landing tests of the viking raid over the map's height map; they change nothing.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

// The first point of the walk from start in steps of direction whose terrain height is above
// 0: the start itself, then one point per step while the step count is at most maxSteps
// (2.5 tests the start and two more). False, landing untouched, when none is land.
bool findLandingPoint(const D3DXVECTOR2& start, const D3DXVECTOR2& direction, float maxSteps,
                      D3DXVECTOR2& landing);
// With v the unit vector from start to target and p = target - 30 v: every one of the 376
// points of the circle of radius 30 around p has a terrain height of at most -0.2.
bool isOpenSea(const D3DXVECTOR2& start, const D3DXVECTOR2& target);

} // namespace QNL
