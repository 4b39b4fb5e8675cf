#include "game/render/UndergrowthPatch.h"

#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/UndergrowthParams.h"
#include "game/script/SimplexNoise.h"
#include "game/terrain/HeightMap.h"

#include "engine/core/Guarded.h"

#include <plat/d3dxmath.h>

#include <algorithm>

namespace QNL {

std::atomic<int64_t> undergrowthPatchCount{0};

namespace {

constexpr uint32_t minstdModulus = 2147483647u;
constexpr uint64_t minstdMultiplier = 48271u;
// The 64-bit float nearest to 1 / (modulus - 1).
constexpr double minstdScale = 1.0 / 2147483646.0;
// The 32-bit float nearest to pi / 180.
constexpr float degreesToRadians = 0.017453292f;

} // namespace

UndergrowthGround UndergrowthGround::fromMap() {
    GameMap* map = GameMap::getInstance();
    Landscape* landscape = map->getLandscape();
    UndergrowthGround ground;
    if (!landscape)
        return ground;
    const HeightMap* heights = &landscape->getHeightMap();
    ground.size = landscape->getLandSize();
    ground.height = [heights](float x, float y) { return heights->getHeight(x, y); };
    ground.slope = [landscape](float x, float y) { return landscape->getSlope(x, y); };
    ground.ao = [landscape](float x, float y) { return static_cast<int8_t>(landscape->getAO(x, y)); };
    ground.built = [map](int32_t x, int32_t y) { return map->isNoUndergrowth(x, y); };
    return ground;
}

std::shared_ptr<UndergrowthPatch> UndergrowthPatch::create(int32_t x, int32_t y, int32_t size, int32_t landSize) {
    if (landSize < 0) {
        Landscape* landscape = GameMap::getInstance()->getLandscape();
        landSize = landscape ? landscape->getLandSize() : 0;
    }
    return std::shared_ptr<UndergrowthPatch>(new UndergrowthPatch(x, y, size, landSize));
}

UndergrowthPatch::UndergrowthPatch(int32_t x0, int32_t y0, int32_t pitch, int32_t landSize)
    : x(x0), y(y0), size(pitch) {
    xRange[0] = x0;
    xRange[1] = std::min(landSize - 1, x0 + pitch + 1);
    yRange[0] = y0;
    yRange[1] = std::min(landSize - 1, y0 + pitch + 1);
    undergrowthPatchCount.fetch_add(1);
}

UndergrowthPatch::~UndergrowthPatch() {
    undergrowthPatchCount.fetch_sub(1);
}

double UndergrowthPatch::draw(const double (&range)[2]) {
    double v;
    do {
        random = static_cast<uint32_t>((uint64_t(random) * minstdMultiplier) % minstdModulus);
        const double u = double(random - 1) * minstdScale;
        v = u * (range[1] - range[0]) + range[0];
        // An empty range can never give a value below its end: take its start.
        if (!(range[1] > range[0]))
            return range[0];
    } while (v >= range[1]);
    return v;
}

void UndergrowthPatch::seed(uint32_t salt, int32_t landSize) {
    const uint32_t x0 = static_cast<uint32_t>(x), y0 = static_cast<uint32_t>(y), n = static_cast<uint32_t>(landSize);
    uint32_t s = (x0 + y0 * n + salt) | (((2u * x0) | y0) << 15);
    s ^= salt;
    random = s % minstdModulus;
    if (random == 0)
        random = 1;
}

void UndergrowthPatch::generate(const std::vector<UndergrowthParams>& params) {
    generate(params, UndergrowthGround::fromMap());
}

void UndergrowthPatch::generate(const std::vector<UndergrowthParams>& params, const UndergrowthGround& ground) {
    guardedStep(QNL_HERE, "UndergrowthLayer.generate", [&] {
        for (const UndergrowthParams& p : params)
            generateRow(p, ground);
    });
}

void UndergrowthPatch::generateRow(const UndergrowthParams& p, const UndergrowthGround& ground) {
    seed(p.seedSalt, ground.size);
    // In 64 bits and bounded: a density of any size gives a count that fits.
    const int64_t density = std::min<int64_t>(p.density, UndergrowthParams::maxDensity);
    int32_t count = static_cast<int32_t>((density * 64) / 100);
    if (count <= 1)
        count = 1;
    if (instances.capacity() - instances.size() < static_cast<size_t>(count))
        instances.reserve(instances.size() + static_cast<size_t>(count));
    for (int32_t attempt = 0; attempt < count; ++attempt) {
        const float px = static_cast<float>(draw(xRange));
        const float py = static_cast<float>(draw(yRange));
        const float angle = static_cast<float>(draw(angleRange));
        const float t = static_cast<float>(draw(scaleRange));
        if (p.isGrass)
            continue;
        if (p.removeOnBuildings && ground.built && ground.built(static_cast<int32_t>(px), static_cast<int32_t>(py)))
            continue;
        if (p.hasAoRange) {
            const int8_t a = ground.ao ? ground.ao(px, py) : 0;
            if (a < p.aoMin || a > p.aoMax)
                continue;
        }
        if (p.hasHeightRange) {
            const float h = ground.height ? ground.height(px, py) : -10.0f;
            if (p.heightMin > h || h > p.heightMax)
                continue;
        }
        if (p.hasTiltRange) {
            const uint8_t g = ground.slope ? ground.slope(px, py) : 0;
            if (g < p.tiltMin || g > p.tiltMax)
                continue;
        }
        const float noise = octaveNoise2d(static_cast<float>(p.octaves), p.persistance, p.coordScale, px, py);
        if (!(noise * p.scale + p.offset > 0.0f))
            continue;
        const float m = (p.modelScaleMax - p.modelScaleMin) * t + p.modelScaleMin;
        D3DXMATRIX rotation, scaling, matrix;
        D3DXMatrixRotationY(&rotation, angle * degreesToRadians);
        D3DXMatrixScaling(&scaling, m, m, m);
        D3DXMatrixMultiply(&matrix, &scaling, &rotation);
        const float h = ground.height ? ground.height(px, py) : -10.0f;
        instances.emplace_back(matrix, D3DXVECTOR3(px, h, py), D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

} // namespace QNL
