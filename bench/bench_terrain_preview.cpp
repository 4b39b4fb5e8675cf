// One preview update of the terrain shaping tool per mouse move over a 32 x 32 area: the
// area phase (a new cursor cell: the area check and its overlay, the grid around it) and the
// height phase (a new height: the transformed overlay, the ramp arrows, the work estimate).
// The land is rolling hills of 256 samples a side.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/actions/ActionControllerArea3D.h>
#include <game/actions/ActionTerramorphing.h>
#include <game/config/GameConfig.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/render/WorldRenderer.h>
#include <game/terrain/HeightMap.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t terrainLandSamples = 256;
constexpr int32_t areaSide = 32;
constexpr int32_t firstCell = 100;

class TerrainBenchTool : public QNL::ActionTerramorphing {
public:
    explicit TerrainBenchTool(int32_t mode) : ActionTerramorphing(mode) {}
    bool cursorCell(int32_t& x, int32_t& y) const override {
        x = cellX;
        y = cellY;
        return true;
    }
    int32_t cellX = firstCell;
    int32_t cellY = firstCell;
};

class TerrainWorld {
public:
    TerrainWorld() {
        benchworld::startSession("bench_terrain_preview");
        benchworld::setGameParam("terramorphingSizeMax", 40.0f);
        benchworld::setGameParam("terramorphingCellsPerBuilder", 10.0f);
        benchworld::setGameParam("terramorphingWorkPerMeter", 1.0f);
        benchworld::setGameParam("terramorphingWorkUnderwaterPerMeter", 2.0f);
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(terrainLandSamples, 0, 0);
        std::vector<float>& heights = map->getHeightMap().getHeights();
        for (uint32_t y = 0; y < terrainLandSamples; ++y)
            for (uint32_t x = 0; x < terrainLandSamples; ++x)
                heights[static_cast<size_t>(x) + static_cast<size_t>(y) * terrainLandSamples] =
                    4.0f + 1.5f * std::sin(static_cast<float>(x) * 0.11f) * std::cos(static_cast<float>(y) * 0.07f);
        testsupport::buildMapNavigation();
    }
};

// The first corner held; every move brings the far corner to a new cell of a 32 x 32 area.
void BM_TerrainAreaPreview32x32(benchmark::State& state) {
    static TerrainWorld world;
    TerrainBenchTool tool(QNL::ActionTerramorphing::Up);
    tool.activate();
    QNL::ActionController& controller = *tool.getController();
    controller.points.push_back(D3DXVECTOR2(firstCell + 0.5f, firstCell + 0.5f));
    int step = 0;
    for (auto _ : state) {
        // Alternate between two far corners, on either side, that both give a 32 x 32 area.
        tool.cellX = (step++ & 1) != 0 ? firstCell + areaSide - 1 : firstCell - areaSide + 1;
        tool.cellY = firstCell + areaSide - 1;
        controller.changed = true;
        controller.previewUpdate();
    }
    state.counters["cells"] = static_cast<double>(tool.placeOverlay.size() / 6);
}
BENCHMARK(BM_TerrainAreaPreview32x32)->Unit(benchmark::kMicrosecond);

// Both corners held (a 32 x 32 area); every move gives a new height.
void BM_TerrainHeightPreview32x32(benchmark::State& state) {
    static TerrainWorld world;
    TerrainBenchTool tool(static_cast<int32_t>(state.range(0)));
    tool.activate();
    auto& controller = static_cast<QNL::ActionControllerArea3D&>(*tool.getController());
    controller.points.push_back(D3DXVECTOR2(firstCell + 0.5f, firstCell + 0.5f));
    tool.cellX = tool.cellY = firstCell + areaSide - 1;
    controller.previewUpdate();
    controller.points.push_back(D3DXVECTOR2(firstCell + areaSide - 0.5f, firstCell + areaSide - 0.5f));
    int step = 0;
    for (auto _ : state) {
        controller.height = 5.0f + static_cast<float>(step++ % 50) * 0.1f;
        controller.changed = true;
        controller.previewUpdate();
    }
    state.counters["previews"] = static_cast<double>(tool.heightPreviews);
}
BENCHMARK(BM_TerrainHeightPreview32x32)
    ->Arg(QNL::ActionTerramorphing::FlattenSlope)
    ->Arg(QNL::ActionTerramorphing::Up)
    ->Arg(QNL::ActionTerramorphing::Ramp)
    ->Arg(QNL::ActionTerramorphing::Hill)
    ->Arg(QNL::ActionTerramorphing::FlattenGround)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
