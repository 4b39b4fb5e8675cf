// A ray to a point W of the patch starts above the ground (the eye is higher than it) and ends
// below it (W lies under the ground's lowest corner). Going back from W towards the eye the ray
// climbs faster than the ground can (its slope is at most sqrt(2) times the largest corner
// step), so it comes out of the ground at a point P within the reach, where the ground is
// drawn and faces the eye. P lies at least `low - waveReach` above W, which puts P's depth
// nearer than W's by a margin the check below weighs against the rounding of both.
#include "game/render/WaterCover.h"

#include "game/render/WaterPlane.h"

#include <engine/scene/Camera.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace QNL {

namespace {

constexpr float unitRoundoff = 1.0f / 16777216.0f;
// The rounding of a four-term dot product relative to the sum of its terms' sizes.
constexpr float dotRounding = 4.0f * unitRoundoff / (1.0f - 4.0f * unitRoundoff);
// The interpolation's and the stored depth's own rounding, in depth units: 64 steps at 1.
constexpr float interpolationRounding = 64.0f * unitRoundoff;
// How many times both depths' rounding the gap between them must be.
constexpr float depthSafety = 4.0f;

} // namespace

WaterCover::Ground WaterCover::readGround(int32_t x0, int32_t z0, const float* heights, uint32_t size) {
    const int32_t side = static_cast<int32_t>(waterplane::step);
    Ground ground{heights[static_cast<size_t>(x0 - reach) + static_cast<size_t>(z0 - reach) * size], 0.0f,
                  0.0f};
    ground.high = ground.low;
    for (int32_t z = z0 - reach; z <= z0 + side + reach; ++z) {
        const float* row = heights + static_cast<size_t>(z) * size;
        for (int32_t x = x0 - reach; x <= x0 + side + reach; ++x) {
            const float h = row[x];
            ground.low = std::min(ground.low, h);
            ground.high = std::max(ground.high, h);
            if (x < x0 + side + reach)
                ground.step = std::max(ground.step, std::fabs(row[x + 1] - h));
            if (z < z0 + side + reach)
                ground.step = std::max(ground.step, std::fabs(row[static_cast<size_t>(x) + size] - h));
        }
    }
    return ground;
}

bool WaterCover::groundOf(int32_t x0, int32_t z0, const float* heights, uint32_t size, uint64_t version,
                          Ground& ground) {
    const int32_t side = static_cast<int32_t>(waterplane::step);
    // The terrain's cells join corners 0 .. size - 1.
    if (!heights || x0 - reach < 0 || z0 - reach < 0 || x0 + side + reach > int32_t(size) - 1 ||
        z0 + side + reach > int32_t(size) - 1 || x0 % side != 0 || z0 % side != 0)
        return false;
    const uint32_t perRow = size / uint32_t(side);
    if (entriesSize != size) {
        entries.assign(static_cast<size_t>(perRow) * perRow, Entry{});
        entriesSize = size;
    }
    Entry& entry = entries[static_cast<size_t>(z0 / side) * perRow + static_cast<size_t>(x0 / side)];
    if (entry.version != version) {
        entry.ground = readGround(x0, z0, heights, size);
        entry.version = version;
    }
    ground = entry.ground;
    return true;
}

bool WaterCover::hidden(const Camera& camera, int32_t x0, int32_t z0, const Ground& ground) {
    const float wave = waterplane::waveReach;
    const float side = waterplane::step;
    const float clearance = ground.low - wave;
    const D3DXMATRIX& p = camera.projection;
    if (!(clearance > 0.0f) || p._34 != 1.0f || p._44 != 0.0f)
        return false;
    const D3DXVECTOR3 eye(camera.invView._41, camera.invView._42, camera.invView._43);
    if (!(eye.y > ground.high))
        return false;

    // The ray climbs the least towards the patch's farthest corner.
    const float left = float(x0), right = float(x0) + side, back = float(z0), front = float(z0) + side;
    const float dx = std::max(std::fabs(left - eye.x), std::fabs(right - eye.x));
    const float dz = std::max(std::fabs(back - eye.z), std::fabs(front - eye.z));
    const float climb = (eye.y - wave) / std::max(std::sqrt(dx * dx + dz * dz), 1e-3f);
    const float slope = std::sqrt(2.0f) * ground.step;
    if (!(climb > slope) || (ground.high + wave) / (climb - slope) > float(reach))
        return false;

    // The depths (view distances) over the box of the reach, where P and W lie.
    const D3DXMATRIX& m = camera.viewProjection;
    const float xs[2] = {left - float(reach), right + float(reach)};
    const float ys[2] = {-wave, ground.high};
    const float zs[2] = {back - float(reach), front + float(reach)};
    float nearest = camera.zFar, farthest = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const float x = xs[corner & 1], y = ys[(corner >> 1) & 1], z = zs[corner >> 2];
        const float w = x * m._14 + y * m._24 + z * m._34 + m._44;
        nearest = std::min(nearest, w);
        farthest = std::max(farthest, w);
    }
    if (!(nearest > camera.zNear) || !(farthest < camera.zFar))
        return false;

    // P is at least clearance from W along the ray, which meets the view's axis at no more than
    // the corner rays' angle; z / w = p._33 + p._43 / w.
    const float cosEdge = 1.0f / std::sqrt(1.0f + 1.0f / (p._11 * p._11) + 1.0f / (p._22 * p._22));
    const float gap = std::fabs(p._43) * clearance * cosEdge / (farthest * farthest);
    const float ex = std::max(std::fabs(xs[0]), std::fabs(xs[1]));
    const float ey = std::max(std::fabs(ys[0]), std::fabs(ys[1]));
    const float ez = std::max(std::fabs(zs[0]), std::fabs(zs[1]));
    const float terms = ex * (std::fabs(m._13) + std::fabs(m._14)) +
                        ey * (std::fabs(m._23) + std::fabs(m._24)) +
                        ez * (std::fabs(m._33) + std::fabs(m._34)) + std::fabs(m._43) + std::fabs(m._44);
    const float rounding = dotRounding * terms / nearest + interpolationRounding;
    return gap > depthSafety * 2.0f * rounding;
}

} // namespace QNL
