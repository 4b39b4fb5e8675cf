// The road tool's preview per mouse move while a 200-cell road is dragged: the grid way from
// the press cell to the cursor cell, the coloured cell quads of the whole way and the priced
// panel. The land is 256 samples a side and open; every iteration moves the cursor to the
// other of two end cells, so each call searches and fills the way anew.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/actions/ActionRoad.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/GameConfig.h>
#include <game/map/GameMap.h>
#include <game/terrain/HeightMap.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t roadLandSamples = 256;
constexpr int32_t roadStart = 20;
constexpr int32_t roadCells = 200;
constexpr int32_t roadRow = 100;

const char* const roadScript = R"(
    function GameMap:hasPavement(x, y) return false end
    function GameMap:refreshPavementCellTypes(x0, y0, x1, y1) end
)";

// The tool with the benchmark's cursor cell.
class RoadBenchTool : public QNL::ActionRoad {
public:
    RoadBenchTool() : ActionRoad("BenchRoad") {}
    bool cursorCell(const QNL::ActionController&, int32_t& x, int32_t& y) const override {
        x = cursorX;
        y = cursorY;
        return true;
    }
    int32_t cursorX = 0, cursorY = 0;
};

class RoadWorld {
public:
    RoadWorld() {
        benchworld::startSession("bench_road_preview");
        benchworld::runScript("bench_road_preview", roadScript);
        QNL::BuildingConfig kind;
        kind.name = "BenchRoad";
        kind.setType(QNL::Road);
        kind.width = kind.length = 1;
        kind.buildTime = 1000;
        kind.buildResources = {{"stone", 1}};
        kinds[kind.name] = kind;
        QNL::GameConfig::getInstance()->buildingCfgs = &kinds;
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(roadLandSamples, 0, 0);
        std::vector<float>& heights = map->getHeightMap().getHeights();
        for (uint32_t y = 0; y < roadLandSamples; ++y)
            for (uint32_t x = 0; x < roadLandSamples; ++x)
                heights[static_cast<size_t>(x) + static_cast<size_t>(y) * roadLandSamples] =
                    4.0f + 0.5f * std::sin(static_cast<float>(x) * 0.11f);
        testsupport::buildOpenNavigation();
    }
    QNL::BuildingCfgs kinds;
};

void BM_RoadPreview200CellsPerMouseMove(benchmark::State& state) {
    static RoadWorld world;
    RoadBenchTool tool;
    tool.activate();
    QNL::ActionController& controller = *tool.getController();
    controller.points = {D3DXVECTOR2(static_cast<float>(roadStart) + 0.5f, static_cast<float>(roadRow) + 0.5f)};
    int step = 0;
    for (auto _ : state) {
        tool.cursorX = roadStart + roadCells - 1;
        tool.cursorY = roadRow + (step++ % 2);
        controller.onMouseMove(nullptr, step, step);
        controller.previewUpdate();
    }
    state.counters["cells"] = static_cast<double>(tool.panel.cells);
}
BENCHMARK(BM_RoadPreview200CellsPerMouseMove)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
