#include "game/render/GrassBlocks.h"

#include <algorithm>
#include <cmath>

namespace QNL {

void grassBlockSizes(int32_t grassType, uint32_t renderPass, uint32_t& coarsest, uint32_t& finest) {
    coarsest = 16;
    finest = renderPass == 0 ? 8 : 4;
    if (grassType <= 0) {
        coarsest = finest = 0;
    } else if (grassType == 1) {
        coarsest = finest = 8;
    } else if (grassType == 2) {
        finest = 8;
    }
}

int32_t grassWindowOrigin(float position) {
    // Bounded first (a camera a script sent beyond any land, or to no number at all): the
    // window stays off the land without overflowing an integer.
    const float bounded = position > -grassEyeReach ? std::min(position, grassEyeReach) : -grassEyeReach;
    return ((static_cast<int32_t>(bounded) + 4096) & ~15) - 4224;
}

std::vector<GrassBlock> chooseGrassBlocks(const D3DXVECTOR3& eye, const Frustum& frustum, int32_t landSize,
                                          uint32_t coarsest, uint32_t finest,
                                          const std::function<bool(uint32_t)>& hasRenderer,
                                          const std::function<GrassHeightRange(int32_t, int32_t)>& heightRange) {
    std::vector<GrassBlock> blocks;
    // A camera beyond any land (or at no number) has no grass block near it.
    if (finest == 0 || !(std::fabs(eye.x) < grassEyeReach && std::fabs(eye.z) < grassEyeReach))
        return blocks;
    const int32_t ax = static_cast<int32_t>(eye.x + 4096.0f), az = static_cast<int32_t>(eye.z + 4096.0f);
    for (uint32_t size = coarsest; size >= finest && size > 0; size /= 2) {
        if (!hasRenderer(size))
            continue;
        const int32_t r = static_cast<int32_t>(size);
        const int32_t column = ax / r - 4096 / r, row = az / r - 4096 / r, perSide = landSize / r;
        for (int32_t dz = -7; dz <= 6; ++dz)
            for (int32_t dx = -7; dx <= 6; ++dx) {
                const int32_t bx = column + dx, bz = row + dz;
                if (bx < 0 || bz < 0 || bx >= perSide || bz >= perSide)
                    continue;
                const int32_t x0 = bx * r, z0 = bz * r;
                const GrassHeightRange range = heightRange(x0, z0);
                const float half = float((2 * r * r) / 4);
                const float spread = (range.highest - range.lowest) * 0.5f;
                const D3DXVECTOR3 centre(float(x0) + float(r) * 0.5f, (range.lowest + range.highest) * 0.5f,
                                         float(z0) + float(r) * 0.5f);
                const float radius = std::sqrt(half + spread * spread);
                const D3DXVECTOR3 d = centre - eye;
                if (d.x * d.x + d.y * d.y + d.z * d.z < 49.0f * float(r * r) &&
                    testSphereInFrustum(frustum, centre, radius))
                    blocks.push_back({x0, z0, size});
            }
    }
    return blocks;
}

uint8_t grassBlockTallestGrass(const std::vector<uint8_t>& window, int32_t side, int32_t originX, int32_t originZ,
                               const GrassBlock& block) {
    if (window.size() != size_t(side) * size_t(side))
        return 255;
    // One cell more on each side than the points reach, against rounding in the shader.
    const int32_t reach = int32_t(block.size) + 1;
    const int32_t left = std::max(block.x0 - 1 - originX, 0), right = std::min(block.x0 + reach - originX, side - 1);
    const int32_t top = std::max(block.z0 - 1 - originZ, 0), bottom = std::min(block.z0 + reach - originZ, side - 1);
    uint8_t tallest = 0;
    for (int32_t row = top; row <= bottom; ++row)
        for (int32_t column = left; column <= right; ++column)
            tallest = std::max(tallest, window[size_t(row) * size_t(side) + size_t(column)]);
    return tallest;
}

float grassPixelScale(const D3DXMATRIX& projection, float targetHeight) {
    const bool perspective = projection._44 == 0.0f;
    return perspective ? 0.5f * targetHeight * projection._22 : 0.5f * 1080.0f * 2.5346f;
}

bool grassBlockFadedOut(const GrassBlock& block, const GrassHeightRange& roots, const D3DXVECTOR3& eye,
                        const GrassBladeFade& fade, uint8_t tallestGrass) {
    if (!(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z) && std::isfinite(roots.lowest) &&
          std::isfinite(roots.highest)) || block.size == 0)
        return false;
    // The roots lie on the block's closed square; the nearest gives every fade its largest value.
    const float size = float(block.size);
    const float left = float(block.x0), top = float(block.z0);
    const float dx = std::max({left - eye.x, 0.0f, eye.x - (left + size)});
    const float dz = std::max({top - eye.z, 0.0f, eye.z - (top + size)});
    const float dy = std::max({roots.lowest - eye.y, 0.0f, eye.y - roots.highest});
    const float across = std::sqrt(dx * dx + dz * dz);
    const float ring = std::clamp((6.5f - across / size) * 0.5f, 0.0f, 1.0f);
    const float distance = std::max(std::sqrt(across * across + dy * dy), 0.01f);
    const float thin = std::min(fade.width, fade.height) * fade.pixelScale / distance;
    const float t = std::clamp(thin - 1.0f, 0.0f, 1.0f);
    const float smooth = t * t * (3.0f - 2.0f * t);
    // The shader's height: grass x height x (0.6 + 0.8 noise) x fades; a 2 % margin for its
    // own rounding.
    const float tallest = float(tallestGrass) / 255.0f * fade.height * 1.4f * ring * smooth;
    return tallest < 0.0098f;
}

bool grassBladesReachView(const GrassBlock& block, const GrassHeightRange& roots, const Frustum& view,
                          float tallestBlade, float lean, float halfWidth) {
    if (view.planeCount < 4 || view.testInside != 1)
        return true;
    // A few centimetres more on each side, against the shader's rounding.
    constexpr float margin = 0.05f;
    const float grow = lean + halfWidth + margin;
    const D3DXVECTOR3 low(float(block.x0) - grow, roots.lowest - margin, float(block.z0) - grow);
    const D3DXVECTOR3 high(float(block.x0) + float(block.size) + grow, roots.highest + tallestBlade + margin,
                           float(block.z0) + float(block.size) + grow);
    Frustum sides;
    for (int32_t i = 0; i < 4; ++i)
        sides.addPlane(view.planes[i].a, view.planes[i].b, view.planes[i].c, view.planes[i].d);
    return Frustum::intersectsBox(sides, low, high);
}

} // namespace QNL
