#include "game/ui/LandscapePick.h"

#include "game/app/Brackenmoor.h"
#include "game/app/WndFunc.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"

#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace QNL {

namespace {

constexpr float pickDistance = 1000.0f;

D3DXVECTOR3 transformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
    const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
    const float z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
    const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
    const float inv = w != 0.0f ? 1.0f / w : 1.0f;
    return D3DXVECTOR3(x * inv, y * inv, z * inv);
}

// The two triangles of cell (u, v), split as the height map's own segment test splits it.
bool cellHit(const HeightMap& heights, int u, int v, const D3DXVECTOR3& from, const D3DXVECTOR3& to,
             bool waterAsGround, D3DXVECTOR3& point) {
    const auto ground = [&](int gx, int gz) {
        const float h = heights.getSample(gx, gz);
        return waterAsGround && h < 0.0f ? 0.0f : h;
    };
    const float x = static_cast<float>(u), z = static_cast<float>(v);
    const D3DXVECTOR3 a(x, ground(u, v), z);
    const D3DXVECTOR3 b(x + 1.0f, ground(u + 1, v), z);
    const D3DXVECTOR3 c(x + 1.0f, ground(u + 1, v + 1), z + 1.0f);
    const D3DXVECTOR3 e(x, ground(u, v + 1), z + 1.0f);
    return intersectSegmentTriangle(from, to, a, b, c, point) || intersectSegmentTriangle(from, to, a, c, e, point);
}

// Narrows [first, lastStep] to the steps whose coordinate o + step x l may lie over the land (-2, last + 2),
// with a step's margin; false when none is left.
bool stepsOverLand(float o, float step, int last, double& first, double& lastStep) {
    const double low = -2.0, high = static_cast<double>(last) + 2.0;
    if (step == 0.0f) {
        if (!(o > low && o < high))
            return false;
    } else {
        double a = (low - o) / step, b = (high - o) / step;
        if (a > b)
            std::swap(a, b);
        first = std::max(first, std::floor(a) - 1.0);
        lastStep = std::min(lastStep, std::ceil(b) + 1.0);
    }
    return first <= lastStep;
}

bool finiteVector(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

bool intersectLandscapeSegment(D3DXVECTOR3& point, const Landscape* landscape, const D3DXVECTOR3& origin,
                               const D3DXVECTOR3& direction, float length, bool waterAsGround) {
    if (!landscape)
        return false;
    const HeightMap& heights = landscape->getHeightMap();
    if (heights.getHeights().empty())
        return false;
    if (!std::isfinite(length) || !finiteVector(origin) || !finiteVector(direction))
        return false;
    const int last = static_cast<int>(heights.getSize()) - 2;
    const D3DXVECTOR3 to(origin.x + direction.x * length, origin.y + direction.y * length,
                         origin.z + direction.z * length);
    float stepX = direction.x, stepZ = direction.z;
    const float horizontal = std::sqrt(stepX * stepX + stepZ * stepZ);
    if (horizontal > 0.0f) {
        stepX /= horizontal;
        stepZ /= horizontal;
    }
    // Steps up to length + 1, but none past the segment's horizontal end (the 3x3 cells of a step lie
    // within 3 cells of it) and none outside the land.
    double first = 0.0;
    double lastStep = std::floor(static_cast<double>(length + 1.0f));
    lastStep = std::min(lastStep, std::floor(static_cast<double>(length) * horizontal) + 4.0);
    if (!(horizontal > 0.0f))
        lastStep = std::min(lastStep, 0.0);
    if (!stepsOverLand(origin.x, stepX, last, first, lastStep) ||
        !stepsOverLand(origin.z, stepZ, last, first, lastStep))
        return false;
    for (int64_t l = static_cast<int64_t>(first); l <= static_cast<int64_t>(lastStep); ++l) {
        const float cx = origin.x + stepX * static_cast<float>(l);
        const float cz = origin.z + stepZ * static_cast<float>(l);
        if (!(cx > -2.0f && cz > -2.0f && cx < static_cast<float>(last) + 2.0f &&
              cz < static_cast<float>(last) + 2.0f))
            continue;
        const int baseU = static_cast<int>(std::floor(cx));
        const int baseV = static_cast<int>(std::floor(cz));
        for (int dv = -1; dv <= 1; ++dv)
            for (int du = -1; du <= 1; ++du) {
                const int u = baseU + du, v = baseV + dv;
                if (u < 0 || v < 0 || u > last || v > last)
                    continue;
                if (cellHit(heights, u, v, origin, to, waterAsGround, point))
                    return true;
            }
    }
    return false;
}

void cursorRay(const Camera& camera, float x, float y, float width, float height, D3DXVECTOR3& eye,
               D3DXVECTOR3& direction) {
    const float ndcX = x / width * 2.0f - 1.0f;
    const float ndcY = 1.0f - y / height * 2.0f;
    const D3DXVECTOR3 nearPoint = transformPoint(D3DXVECTOR3(ndcX, ndcY, 0.0f), camera.invViewProjection);
    const D3DXVECTOR3 farPoint = transformPoint(D3DXVECTOR3(ndcX, ndcY, 1.0f), camera.invViewProjection);
    direction = farPoint - nearPoint;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length > 0.0f)
        direction /= length;
    eye = camera.getPosition();
}

D3DXVECTOR3 getCursorRayDirection(int x, int y) {
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    if (!camera || viewWidth <= 0 || viewHeight <= 0)
        return D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 eye, direction;
    cursorRay(*camera, static_cast<float>(x), static_cast<float>(y), static_cast<float>(viewWidth),
              static_cast<float>(viewHeight), eye, direction);
    return direction;
}

bool pickLandscapePoint(D3DXVECTOR3& point, const Landscape* landscape, int x, int y) {
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    if (!camera || viewWidth <= 0 || viewHeight <= 0)
        return false;
    D3DXVECTOR3 eye, direction;
    cursorRay(*camera, static_cast<float>(x), static_cast<float>(y), static_cast<float>(viewWidth),
              static_cast<float>(viewHeight), eye, direction);
    return pickLandscapeAlongRay(point, landscape, eye, direction, pickDistance);
}

} // namespace QNL
