// The landscape's per-frame work on the CPU: one undergrowth patch generated with the rows of
// the shipped table, and one layer update in which the camera crosses a patch line (a column
// of new patches generated, one dropped, the batch rebuilt), on a 1024 land made here.
#include <game/render/UndergrowthLayer.h>
#include <game/script/SimplexNoise.h>

#include <engine/core/CSVReader.h>
#include <engine/scene/Camera.h>
#include <engine/scene/PrefabManager.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

constexpr int32_t benchLand = 1024;

// Rolling hills: height 0 to 40, slope from the height's change, AO from the noise.
QNL::UndergrowthGround benchGround() {
    QNL::UndergrowthGround g;
    g.size = benchLand;
    g.height = [](float x, float y) { return 20.0f + 20.0f * std::sin(x * 0.013f) * std::cos(y * 0.017f); };
    g.slope = [](float x, float y) {
        return static_cast<uint8_t>(std::fabs(std::cos(x * 0.013f) * std::cos(y * 0.017f)) * 15.0f);
    };
    g.ao = [](float x, float y) { return static_cast<int8_t>(30.0f * std::sin((x + y) * 0.05f)); };
    g.built = [](int32_t x, int32_t y) { return (x / 32 + y / 32) % 7 == 0; };
    return g;
}

// The rows of the shipped table, each salted as the first row of its own layer.
std::vector<QNL::UndergrowthParams> benchRows() {
    static const std::vector<QNL::UndergrowthParams> rows = [] {
        // The engine reads through its file system, which serves the working folder.
        std::filesystem::create_directories("cfg");
        std::filesystem::copy_file(BRK_BENCH_UNDERGROWTH_CSV, "cfg/undergrowth.csv",
                                   std::filesystem::copy_options::overwrite_existing);
        QNL::CSVReader reader(L"cfg/undergrowth.csv", 2);
        std::vector<QNL::UndergrowthParams> out;
        for (int r = 0; r < reader.getNumRows(); ++r) {
            QNL::UndergrowthParams p;
            p.read(reader, r);
            p.seedSalt = static_cast<uint32_t>(654 * r + 1234);
            out.push_back(p);
        }
        return out;
    }();
    return rows;
}

void undergrowthPatchGenerate(benchmark::State& state) {
    const QNL::UndergrowthGround ground = benchGround();
    const std::vector<QNL::UndergrowthParams> rows = benchRows();
    if (rows.empty()) {
        state.SkipWithError("no undergrowth rows");
        return;
    }
    int32_t i = 0;
    size_t placed = 0;
    for (auto _ : state) {
        auto patch = QNL::UndergrowthPatch::create(8 * (i % 120), 8 * (i / 120 % 120), 8, benchLand);
        patch->generate(rows, ground);
        placed += patch->instances.size();
        ++i;
        benchmark::DoNotOptimize(patch->instances.data());
    }
    state.counters["instances/patch"] = double(placed) / double(state.iterations());
}
BENCHMARK(undergrowthPatchGenerate)->Unit(benchmark::kMicrosecond);

// The camera moves one patch along x each iteration, back and forth over 64 patches.
void undergrowthLayerCrossesAPatch(benchmark::State& state) {
    QNL::PrefabManager::getInstance()->setMeshMaker([](const std::wstring&) { return QNL::RefPtr<QNL::TriMesh>(); });
    QNL::UndergrowthLayer layer(0, "benchBush");
    for (const QNL::UndergrowthParams& row : benchRows())
        layer.addParams(row);
    layer.setGround(benchGround());
    QNL::Camera camera;
    int32_t step = 0;
    auto moveTo = [&](int32_t s) {
        const float x = 200.0f + 8.0f * float(s < 64 ? s : 128 - s);
        camera.lookAt(D3DXVECTOR3(x, 60.0f, 400.0f), D3DXVECTOR3(x, 0.0f, 420.0f), D3DXVECTOR3(0, 1, 0));
        layer.updateToCamPos(&camera);
    };
    moveTo(0);
    for (auto _ : state) {
        step = (step + 1) % 128;
        moveTo(step);
    }
    state.counters["patches"] = double(layer.patches.size());
    state.counters["instances"] = double(layer.getBatch().instances.size());
}
BENCHMARK(undergrowthLayerCrossesAPatch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
