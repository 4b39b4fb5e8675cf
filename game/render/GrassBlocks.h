// Which grass blocks a frame draws: up to three rings of square blocks (16, 8 and 4 cells)
// reaching 7 block sizes from the camera, cut at the land's edges, tested against the camera's
// frustum with the block's height range; and the blocks that draw nothing: no grass in their
// cells, blades the shader fades out wholly, or none reaching inside the bound view's sides.
#pragma once

#include "engine/scene/Frustum.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace QNL {

struct GrassBlock {
    int32_t x0;
    int32_t z0;
    uint32_t size;
};

// The lowest and highest height of the 16 x 16-cell height block that holds a cell.
struct GrassHeightRange {
    float lowest;
    float highest;
};

// Beyond this distance from the origin on x or z (and at no number) a camera is off every land.
constexpr float grassEyeReach = 1.0e9f;

// The coarsest and finest block sizes for the grass quality (1 Low, 2 medium, 3 High) and the
// render pass (0 the shadow cascades). Quality 0 draws nothing: both 0.
void grassBlockSizes(int32_t grassType, uint32_t renderPass, uint32_t& coarsest, uint32_t& finest);
// The grass height window's origin on one axis: the multiple of 16 at or below the position,
// minus 128 (for positions above -4096); a position beyond grassEyeReach counts as that reach.
int32_t grassWindowOrigin(float position);
// The blocks to draw, coarse sizes first, each size row by row from the lowest row and
// column; sizes without a renderer are skipped.
std::vector<GrassBlock> chooseGrassBlocks(const D3DXVECTOR3& eye, const Frustum& frustum, int32_t landSize,
                                          uint32_t coarsest, uint32_t finest,
                                          const std::function<bool(uint32_t)>& hasRenderer,
                                          const std::function<GrassHeightRange(int32_t, int32_t)>& heightRange);

// The largest grass byte in the height window the blade shader reads that a blade of the
// block can find: window holds the bytes last uploaded (side x side cells from originX,
// originZ, the origin the shader is given), and a point of the block reads a cell from x0 to
// x0 + size on each axis. 0 (all cells 0 or outside the window) makes no blade: drawing the
// block changes nothing. Without uploaded bytes (an empty window) 255: it may have grass.
uint8_t grassBlockTallestGrass(const std::vector<uint8_t>& window, int32_t side, int32_t originX, int32_t originZ,
                               const GrassBlock& block);

// One grass renderer's blades as the blade shader fades them for the bound camera: width and
// height are its blade parameters x and y, pixelScale the screen pixels a world unit covers
// at unit distance (grassPixelScale).
struct GrassBladeFade {
    float width;
    float height;
    float pixelScale;
};

// The blade shader's pixels per unit times the distance for the projection and render-target
// size it reads: perspective 0.5 x height x the projection's [1][1], orthographic (a shadow
// cascade) that of a 1080-line view of 43 degrees.
float grassPixelScale(const D3DXMATRIX& projection, float targetHeight);

// Whether no blade of the block can stand above the geometry shader's cut of 0.01: the
// shader's fades, worked out at the block's nearest point to the eye (roots: the lowest and
// highest terrain height a root of the block can take), leave even the tallest grass of the
// block (a byte) under it. Such a block makes no triangle: drawing it changes nothing.
bool grassBlockFadedOut(const GrassBlock& block, const GrassHeightRange& roots, const D3DXVECTOR3& eye,
                        const GrassBladeFade& fade, uint8_t tallestGrass);

// Whether a blade of the block can reach inside the sides of the view volume (its first four
// planes: left, right, top and bottom; not the near and far ones, which a depth clamp may keep):
// the box of the roots grown by the tallest blade (tallestBlade high, leaning at most lean and
// halfWidth across). A view of fewer planes, or of the inverted test, keeps every block.
bool grassBladesReachView(const GrassBlock& block, const GrassHeightRange& roots, const Frustum& view,
                          float tallestBlade, float lean, float halfWidth);

} // namespace QNL
