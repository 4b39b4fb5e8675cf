// One preview rebuild of the building placement tool for a 4 x 4 building on a new snap
// cell: the footprint, the plain check, the levelling check where the plain one refuses,
// the overlay pass, a new preview building made to look finished, the panel and the grid
// around it. The land is rolling hills of 256 samples a side; every iteration moves the
// cursor to the next cell of a 40 x 40 block, so each call rebuilds.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/actions/ActionBuilding.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/GameConfig.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/terrain/HeightMap.h>
#include <game/world/StatusIcons.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint32_t previewLandSamples = 256;
constexpr int previewBlock = 40;
constexpr int previewFirstCell = 100;

const char* const previewScript = R"(
    local class = regMeta('BenchPreviewHouse', Building)
    class.getFuncBitMask = function(self) return 0 end
    class.notifyListeners = function(self, what) end
    function GameMap:hasPavement(x, y) return false end
    function GameMap:refreshPavementCellTypes(x0, y0, x1, y1) end
)";

// The tool with the benchmark's cursor; the grid key held, so positions snap to cells.
class PreviewBenchTool : public QNL::ActionBuilding {
public:
    PreviewBenchTool() : ActionBuilding("BenchPreviewHouse") {}
    bool isHotkeyHeld(size_t index) const override { return index == 1; }
    bool pickGround(const QNL::ActionController&, D3DXVECTOR2& out) const override {
        out = cursor;
        return true;
    }
    D3DXVECTOR2 cursor{0.0f, 0.0f};
};

class PreviewWorld {
public:
    PreviewWorld() {
        benchworld::startSession("bench_preview");
        benchworld::runScript("bench_preview", previewScript);
        QNL::initBuildingStatusIcons();
        QNL::BuildingConfig kind;
        kind.name = "BenchPreviewHouse";
        kind.luaClass = "BenchPreviewHouse";
        kind.setType(QNL::House);
        kind.width = kind.length = 4;
        kind.durability = 100;
        kind.buildTime = 10;
        kind.anglePlaceMax = 20;
        kind.storageClass = QNL::storageClassDefault;
        kind.buildMaskTexture = L"bench_ground";
        kind.modelCenter = D3DXVECTOR2(2.0f, 2.0f);
        kind.indoorCells.assign(16, QNL::INDOOR_NORMAL);
        kinds[kind.name] = kind;
        QNL::GameConfig::getInstance()->buildingCfgs = &kinds;
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(previewLandSamples, 0, 0);
        std::vector<float>& heights = map->getHeightMap().getHeights();
        for (uint32_t y = 0; y < previewLandSamples; ++y)
            for (uint32_t x = 0; x < previewLandSamples; ++x)
                heights[static_cast<size_t>(x) + static_cast<size_t>(y) * previewLandSamples] =
                    4.0f + 1.5f * std::sin(static_cast<float>(x) * 0.11f) * std::cos(static_cast<float>(y) * 0.07f);
        testsupport::buildMapNavigation();
    }
    QNL::BuildingCfgs kinds;
};

void BM_PreviewRebuild4x4NewSnapCell(benchmark::State& state) {
    static PreviewWorld world;
    PreviewBenchTool tool;
    tool.activate();
    QNL::ActionController& controller = *tool.getController();
    int step = 0;
    for (auto _ : state) {
        const int cell = step++ % (previewBlock * previewBlock);
        tool.cursor = D3DXVECTOR2(static_cast<float>(previewFirstCell + cell % previewBlock) + 0.3f,
                                  static_cast<float>(previewFirstCell + cell / previewBlock) + 0.3f);
        controller.onMouseMove(nullptr, cell, cell);
        controller.previewUpdate();
    }
    state.counters["rebuilds"] = static_cast<double>(tool.previewRebuilds);
}
BENCHMARK(BM_PreviewRebuild4x4NewSnapCell)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
