// The landing tests of the viking raid over the map's height map; they change nothing.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

// The first point of the walk from (x, y) in steps of (dx, dy) whose terrain height is above
// 0: the start itself, then one point per step while the step count is at most maxSteps
// (2.5 tests the start and two more). False, point untouched, when none is land.
bool findLandAlongRay(D3DXVECTOR2& point, float maxSteps, float x, float y, float dx, float dy);
// With v the unit vector from (fromX, fromY) to (toX, toY) and c = to - 30 v: every one of the
// 376 points of the circle of radius 30 around c has a terrain height of at most -0.2.
bool isOpenWaterBehind(float fromX, float fromY, float toX, float toY);

} // namespace QNL
