// A placement check of 10,000 candidate cells as a fill routine makes it: for each cell the
// four corner heights from the level's height map, the unit normals of its two triangles and
// the wet flag, then BuildPlaceChecker::BuildingPlace::evaluateCell (the cell type from the
// level's path finder). The land is 512 samples a side of rolling hills whose hollows hold
// water, with some building cells; the candidates are a 100 x 100 block of cells.
#include <Navigation/PathfindingA.h>
#include <game/config/BuildingConfig.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/terrain/BuildPlaceChecker.h>
#include <game/terrain/HeightMap.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t benchPlaceLand = 512;
constexpr int32_t benchPlaceSide = 100;

void benchPlaceLevel() {
    static bool made = false;
    if (made)
        return;
    made = true;
    QNL::GameMap* map = QNL::GameMap::getInstance();
    map->createLandscape(benchPlaceLand, 0, 0);
    std::vector<float>& heights = map->getLandscape()->getHeightMap().getHeights();
    heights.assign(static_cast<size_t>(benchPlaceLand) * benchPlaceLand, 0.0f);
    for (int32_t y = 0; y < benchPlaceLand; ++y)
        for (int32_t x = 0; x < benchPlaceLand; ++x)
            heights[static_cast<size_t>(x + y * benchPlaceLand)] =
                2.0f +
                3.0f * std::sin(static_cast<float>(x) * 0.07f) * std::cos(static_cast<float>(y) * 0.05f);
    QNL::PathfindingA* pathfinder = map->getPathfinder();
    for (int32_t y = 200; y < 300; y += 7)
        for (int32_t x = 200; x < 300; x += 5)
            pathfinder->setCellType(x, y, 16);
}

D3DXVECTOR3 benchPlaceNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    const D3DXVECTOR3 u(b.x - a.x, b.y - a.y, b.z - a.z), v(c.x - a.x, c.y - a.y, c.z - a.z);
    D3DXVECTOR3 n(u.z * v.y - u.y * v.z, u.x * v.z - u.z * v.x, u.y * v.x - u.x * v.y);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return D3DXVECTOR3(n.x / length, n.y / length, n.z / length);
}

void BM_PlacementCheck10000Cells(benchmark::State& state) {
    benchPlaceLevel();
    const QNL::HeightMap& heights = QNL::GameMap::getInstance()->getLandscape()->getHeightMap();
    const std::vector<int32_t> kinds(static_cast<size_t>(benchPlaceSide) * benchPlaceSide,
                                     QNL::INDOOR_NEUTRALLY);
    const QNL::BuildPlaceChecker::BuildingPlace checker(&kinds, benchPlaceSide, benchPlaceSide,
                                                        std::cos(20.0f * 0.017453292f));
    QNL::CellRect rect;
    rect.x0 = 200;
    rect.y0 = 200;
    rect.x1 = rect.x0 + benchPlaceSide - 1;
    rect.y1 = rect.y0 + benchPlaceSide - 1;
    const auto corner = [&](int32_t x, int32_t y) {
        return D3DXVECTOR3(static_cast<float>(x), heights.getSample(x, y), static_cast<float>(y));
    };
    for (auto _ : state) {
        uint32_t counts[5] = {0, 0, 0, 0, 0};
        for (int32_t y = rect.y0; y <= rect.y1; ++y)
            for (int32_t x = rect.x0; x <= rect.x1; ++x) {
                const D3DXVECTOR3 p00 = corner(x, y), p10 = corner(x + 1, y), p01 = corner(x, y + 1),
                                  p11 = corner(x + 1, y + 1);
                const bool wet = p00.y <= 0.0f || p10.y <= 0.0f || p01.y <= 0.0f || p11.y <= 0.0f;
                const uint32_t status = checker.evaluateCell(rect, x, y, benchPlaceNormal(p00, p10, p11),
                                                             benchPlaceNormal(p00, p11, p01), wet);
                ++counts[status];
            }
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * benchPlaceSide * benchPlaceSide);
}
BENCHMARK(BM_PlacementCheck10000Cells)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
