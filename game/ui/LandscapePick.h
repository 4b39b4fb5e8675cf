// The terrain under a segment or under a screen position, for the cursor and the scripts'
// hit tests. Any thread; reads the height map without a lock.
#pragma once

#include <plat/d3dx.h>

namespace QNL {

class Camera;
class Landscape;

// Marches from the origin along the horizontal part of the unit direction in steps of one
// cell, up to length + 1 cells, and tests the two triangles of every cell of the 3 x 3 cells
// around each step against the segment origin .. origin + direction x length; the first
// intersection found goes to point, which is left alone on a miss. A ray without a horizontal
// part tests the cells under the origin. Only cells whose four corners lie on the map are
// tested. With waterAsGround, ground below height 0 counts as lying at 0. False without a
// landscape.
bool intersectLandscapeSegment(D3DXVECTOR3& point, const Landscape* landscape, const D3DXVECTOR3& origin,
                               const D3DXVECTOR3& direction, float length, bool waterAsGround = false);

// The ground or water surface along a ray, for the tools and the cursor.
inline bool pickLandscapeAlongRay(D3DXVECTOR3& point, const Landscape* landscape, const D3DXVECTOR3& origin,
                                  const D3DXVECTOR3& direction, float maxDistance) {
    return intersectLandscapeSegment(point, landscape, origin, direction, maxDistance, true);
}

// The eye and the unit direction of the ray through client position (x, y) of a render area
// of width by height pixels, through the camera's inverse view-projection.
void cursorRay(const Camera& camera, float x, float y, float width, float height, D3DXVECTOR3& eye,
               D3DXVECTOR3& direction);

// The unit direction of the ray through client position (x, y) of the main view; (0, 0, 1)
// without a main view.
D3DXVECTOR3 getCursorRayDirection(int x, int y);

// The terrain point (the water surface over ground below 0) under client position (x, y) of
// the main view, up to distance 1000; false without a landscape, a main view or a hit.
bool pickLandscapePoint(D3DXVECTOR3& point, const Landscape* landscape, int x, int y);

} // namespace QNL
