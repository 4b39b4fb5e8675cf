#include "game/terrain/HeightMap.h"

#include "game/save/UserMap.h"
#include "game/script/SimplexNoise.h"
#include "game/ui/WindowManager.h"

#include <engine/core/CheckedResize.h>
#include <engine/core/Log.h>
#include <engine/material/ComputeShader.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderLock.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <new>
#include <typeinfo>

namespace QNL {

RefPtr<Texture> texPerlinPerm;
RefPtr<Texture> texPerlinGrad;

namespace {

D3DXVECTOR3 heightMapSub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.x - b.x, a.y - b.y, a.z - b.z);
}

float heightMapDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 heightMapCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The unit vector; the zero vector stays zero.
D3DXVECTOR3 heightMapNormalize(const D3DXVECTOR3& v) {
    const float length = std::sqrt(heightMapDot(v, v));
    if (!(length > 0.0f))
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

} // namespace

float getLandingAreaSize(bool withInitialBuildings) {
    return withInitialBuildings ? 20.0f : 8.0f;
}

bool intersectSegmentTriangle(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& a,
                              const D3DXVECTOR3& b, const D3DXVECTOR3& c, D3DXVECTOR3& out) {
    const D3DXVECTOR3 n = heightMapNormalize(heightMapCross(heightMapSub(b, a), heightMapSub(c, a)));
    const float d0 = heightMapDot(n, heightMapSub(p0, a));
    const float d1 = heightMapDot(n, heightMapSub(p1, a));
    if (d0 * d1 >= 0.0f)
        return false;
    const float t = -d0 / (d1 - d0);
    const D3DXVECTOR3 q(p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t, p0.z + (p1.z - p0.z) * t);
    if (heightMapDot(heightMapSub(q, a), heightMapCross(n, heightMapSub(b, a))) >= 0.0f &&
        heightMapDot(heightMapSub(q, b), heightMapCross(n, heightMapSub(c, b))) >= 0.0f &&
        heightMapDot(heightMapSub(q, a), heightMapCross(n, heightMapSub(a, c))) >= 0.0f) {
        out = q;
        return true;
    }
    return false;
}

HeightMap::HeightMap(uint32_t size, uint32_t generationCode, int32_t mountainsType) {
    init(size, generationCode, mountainsType);
}

HeightMap::~HeightMap() {
    generationConstants.reset();
    heightShader.reset();
    distanceStartShader.reset();
    distanceShader.reset();
    flowShader.reset();
    distanceTexture.reset();
    flowMapTexture.reset();
    stagingTexture.reset();
    heightTexture.reset();
    std::vector<float>().swap(heights);
}

void HeightMap::init(uint32_t newSize, uint32_t code, int32_t mountains) {
    QLOG(0) << "HeightMap::init(" << newSize << ", " << code << ", " << mountains << ")";
    size = static_cast<uint16_t>(newSize);
    generationCode = code;
    mountainsType = mountains;
    checkedResize(heights, static_cast<size_t>(size) * size, "HeightMap::init");
}

void HeightMap::loadMap(const UserMap& userMap) {
    const uint16_t mapSize = static_cast<uint16_t>(userMap.getSize());
    QLOG(0) << "HeightMap::loadMap [" << mapSize << "]";
    if (size != mapSize) {
        heightTexture.reset();
        stagingTexture.reset();
        size = mapSize;
    }
    generationCode = 0;
    mountainsType = 1;
    const size_t count = static_cast<size_t>(size) * size;
    checkedResize(heights, count, "HeightMap::loadMap");
    const std::vector<float>& source = userMap.getHeights();
    std::copy_n(source.begin(), std::min(count, source.size()), heights.begin());
    // Without a render device, or off its thread (the level thread: the device's context
    // belongs to the main thread), the frame's next upload carries the heights.
    heightsChanged = true;
    boost::shared_ptr<RenderDevice> device;
    if (Graphics::hasInstance())
        device = Graphics::getInstance()->getRenderDevice(0);
    if (device && device->isRenderThread()) {
        std::lock_guard<std::recursive_mutex> lock(renderMutex);
        QLOG(0) << "copying";
        createStagingTexture();
        transferStaging(size, true, device);
        copyTextureRegion(createHeightmapTexture(), stagingTexture, size, device);
        QLOG(0) << "copyTexture finished";
    }
    // A map without a landing place is not levelled; its preview marks the centre. A landing
    // off the map, or with a radius beyond its side, counts as none.
    const LandingInfo& landing = userMap.getMapInfo().landingInfo;
    int32_t landingX = size / 2;
    int32_t landingY = size / 2;
    const float side = static_cast<float>(size);
    const bool given = std::isfinite(landing.position.x) && std::isfinite(landing.position.y) &&
                       std::isfinite(landing.radius);
    if (given && landing.position.x >= 0.0f && landing.position.x < side && landing.position.y >= 0.0f &&
        landing.position.y < side && landing.radius >= 0.0f && landing.radius <= side) {
        landingX = static_cast<int32_t>(landing.position.x);
        landingY = static_cast<int32_t>(landing.position.y);
        flattenLandingArea(landingX, landingY, static_cast<int32_t>(landing.radius));
    } else if (given) {
        QLOG(2) << "Error! Landing place [" << landing.position.x << ", " << landing.position.y << "] radius "
                << landing.radius << " is off the map. Used map's center instead.";
    }
    WindowManager::getInstance()->drawMapPreview(this, landingX, landingY);
}

void HeightMap::findLandingPoint(float areaSize, int32_t& x, int32_t& y) {
    const int32_t margin = static_cast<int32_t>(2.0f * areaSize);
    QLOG(0) << "Find landing on map[" << generationCode << ", sz=" << size << "]";
    random.seed(generationCode);
    for (uint32_t i = generationCode % 100; i > 0; --i)
        randomRange(random);
    const int32_t side = size;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const float theta = static_cast<float>(angleRange(random)) * 0.017453292f;
        const float centre = static_cast<float>(side / 2);
        const float fsize = static_cast<float>(side);
        const float sx = fsize * std::cos(theta) * 0.875f + centre;
        const float sy = std::sin(theta) * fsize * 0.875f + centre;
        const float opposite = theta + 3.1415927f;
        const float ex = fsize * std::cos(opposite) * 0.875f + centre;
        const float ey = std::sin(opposite) * fsize * 0.875f + centre;
        const float dx = ex - sx;
        const float dy = ey - sy;
        const int32_t steps = static_cast<int32_t>(std::max(std::fabs(dx), std::fabs(dy)));
        if (steps <= 0)
            continue;
        const float step = 1.0f / static_cast<float>(steps);
        for (int32_t j = 0; j < steps; ++j) {
            const int32_t px = static_cast<int32_t>(sx + static_cast<float>(j) * dx * step);
            const int32_t py = static_cast<int32_t>(sy + static_cast<float>(j) * dy * step);
            if (px < 0 || px >= side - 1 || py < 0 || py >= side - 1)
                continue;
            if (!(heights[static_cast<size_t>(px) + static_cast<size_t>(py) * side] > 0.0f))
                continue;
            if (margin < px && px < side - margin && margin < py && py < side - margin) {
                QLOG(0) << "Start position = [" << px << ", " << py << "]";
                if (checkTerritory(px, py)) {
                    QLOG(0) << "landing found";
                    x = px;
                    y = py;
                    return;
                }
            }
            break;
        }
    }
    QLOG(0) << "Error! Can't find landing point. Used map's center instead.";
    x = side / 2;
    y = side / 2;
}

bool HeightMap::checkTerritory(int32_t x, int32_t y) {
    const int32_t side = size;
    if (x < 0 || y < 0 || x >= side || y >= side)
        return false;
    const auto at = [side](int32_t cx, int32_t cy) {
        return static_cast<size_t>(cx) + static_cast<size_t>(cy) * side;
    };
    if (!(heights[at(x, y)] > 0.0f))
        return false;
    uint64_t landCount = 0;
    for (size_t i = 0, n = static_cast<size_t>(side) * side; i < n; ++i)
        landCount += heights[i] > 0.0f ? 1 : 0;
    std::vector<bool> reached(static_cast<size_t>(side) * side, false);
    std::deque<std::pair<int32_t, int32_t>> queue;
    reached[at(x, y)] = true;
    queue.emplace_back(x, y);
    uint64_t count = 0;
    static const int32_t neighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    while (!queue.empty()) {
        const std::pair<int32_t, int32_t> cell = queue.front();
        queue.pop_front();
        for (const auto& d : neighbours) {
            const int32_t nx = cell.first + d[0];
            const int32_t ny = cell.second + d[1];
            if (nx < 0 || ny < 0 || nx >= side || ny >= side)
                continue;
            const size_t i = at(nx, ny);
            if (reached[i] || !(heights[i] > 0.0f))
                continue;
            reached[i] = true;
            ++count;
            queue.emplace_back(nx, ny);
        }
    }
    QLOG(0) << "Territory = " << count << " square meters";
    return count >= landCount / 4;
}

void HeightMap::flattenLandingArea(int32_t x, int32_t y, int32_t radius) {
    // 64 bits and a radius held to the map's side: the disc and its sums stay in range.
    const int64_t side = size;
    const size_t stride = size;
    const int64_t held = std::min<int64_t>(std::max(radius, 0), side);
    const int64_t b = held + 15;
    float sum = 0.0f;
    int64_t count = 0;
    for (int64_t row = int64_t{y} - b; row <= int64_t{y} + b; ++row) {
        if (row < 0 || row >= side)
            continue;
        for (int64_t column = int64_t{x} - b; column <= int64_t{x} + b; ++column) {
            sum += column < 0 || column >= side
                       ? -10.0f
                       : heights[static_cast<size_t>(column) + static_cast<size_t>(row) * stride];
            ++count;
        }
    }
    if (count == 0)
        return;
    const float level = std::max(sum / static_cast<float>(count), 1.0f);
    for (int64_t dy = -b; dy <= b; ++dy) {
        const int64_t row = y + dy;
        if (row < 0 || row >= side)
            continue;
        for (int64_t dx = -b; dx <= b; ++dx) {
            const int64_t column = x + dx;
            if (column < 0 || column >= side || dx * dx + dy * dy >= b * b)
                continue;
            const float dist = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            const float fx = static_cast<float>(column);
            const float fy = static_cast<float>(row);
            const float noise =
                (rawNoise2d(fx * 0.07f, fy * 0.07f) + 0.5f * rawNoise2d(fx * 0.14f, fy * 0.14f) +
                 0.25f * rawNoise2d(fx * 0.28f, fy * 0.28f)) /
                1.75f;
            const float t = (noise * 2.5f - 2.5f + dist - static_cast<float>(held)) * 0.06666667f;
            const float u = std::min(std::max(t, 0.0f), 1.0f);
            float& height = heights[static_cast<size_t>(column) + static_cast<size_t>(row) * stride];
            height = (1.0f - u) * level + u * height;
            heightsChanged = true;
        }
    }
}

uint32_t HeightMap::nextRandom() {
    // The range's draw, without the distribution's general path: 0..65535 splits the
    // generator's 32 bits into equal buckets, so it is always the high half.
    return random() >> 16;
}

bool HeightMap::intersectRay(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DXVECTOR3& out) const {
    if (heights.empty())
        return false;
    const D3DXVECTOR3 d = heightMapSub(to, from);
    const D3DXVECTOR3 dir = heightMapNormalize(d);
    const float f = d.x * d.x + d.z * d.z;
    const D3DXVECTOR3 end(from.x + d.x * f, from.y + d.y * f, from.z + d.z * f);
    const int32_t last = static_cast<int32_t>(size) - 2;
    const auto h = [this](int32_t u, int32_t v) {
        return std::max(heights[static_cast<size_t>(u) + static_cast<size_t>(v) * size], 0.0f);
    };
    for (uint32_t l = 0; static_cast<float>(l) <= f + 1.0f; ++l) {
        const float cx = from.x + dir.x * static_cast<float>(l);
        const float cz = from.z + dir.z * static_cast<float>(l);
        for (int ox = -1; ox <= 1; ++ox) {
            for (int oz = -1; oz <= 1; ++oz) {
                const float fu = static_cast<float>(ox) + cx;
                const float fv = static_cast<float>(oz) + cz;
                // Outside the int range the cell is outside the map anyway.
                if (!(fu > -1.0f && fv > -1.0f && fu < static_cast<float>(size) &&
                      fv < static_cast<float>(size)))
                    continue;
                const int32_t u = static_cast<int32_t>(fu);
                const int32_t v = static_cast<int32_t>(fv);
                if (u < 0 || v < 0 || u > last || v > last)
                    continue;
                const float fu0 = static_cast<float>(u), fv0 = static_cast<float>(v);
                const D3DXVECTOR3 a(fu0, h(u, v), fv0);
                const D3DXVECTOR3 b(fu0 + 1.0f, h(u + 1, v), fv0);
                const D3DXVECTOR3 c(fu0 + 1.0f, h(u + 1, v + 1), fv0 + 1.0f);
                const D3DXVECTOR3 e(fu0, h(u, v + 1), fv0 + 1.0f);
                if (intersectSegmentTriangle(from, end, a, b, c, out) ||
                    intersectSegmentTriangle(from, end, a, c, e, out))
                    return true;
            }
        }
    }
    return false;
}

float HeightMap::getHeight(float x, float y) const {
    const float last = static_cast<float>(size) - 1.0f;
    // Written so that a point that is no number is off the land too.
    if (!(x >= 0.0f && y >= 0.0f && x < last && y < last))
        return -10.0f;
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    const size_t i = static_cast<size_t>(ix) + static_cast<size_t>(iy) * size;
    return (heights[i] * (1.0f - fx) + heights[i + 1] * fx) * (1.0f - fy) +
           (heights[i + size] * (1.0f - fx) + heights[i + size + 1] * fx) * fy;
}

float HeightMap::getSample(int x, int y) const {
    if (x < 0 || y < 0 || x >= size || y >= size)
        return -10.0f;
    return heights[static_cast<size_t>(x) + static_cast<size_t>(y) * size];
}

} // namespace QNL
