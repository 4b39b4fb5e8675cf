// The landscape's per-frame work: on the CPU one undergrowth patch generated with the rows of
// the shipped table, and one layer update in which the camera crosses a patch line (a column
// of new patches generated, one dropped, the batch rebuilt), on a 1024 land made here; on the
// OpenGL back end (llvmpipe without a driver) the terrain, water and grass passes of a 1024
// land at 1280x720, each timed with GPU timestamps around one pass.
#include "bench/BenchGpuTiming.h"
#include "bench/BenchRasterTime.h"
#include "bench/BenchWorkFolder.h"

#include <game/app/Brackenmoor.h>
#include <game/render/Landscape.h>
#include <game/render/RenderStates.h>
#include <game/render/UndergrowthLayer.h>
#include <game/script/SimplexNoise.h>
#include <game/terrain/HeightMap.h>
#include <game/ui/WindowOptions.h>
#include <game/world/GameTime.h>

#include <engine/core/CSVReader.h>
#include <engine/core/Log.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/render/ResourceLock.h>
#include <engine/scene/Camera.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/Sky.h>

#include <plat/trove.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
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
        benchfolder::enter("bench_landscape_passes");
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

// ---- the GPU passes ----

constexpr int passWidth = 1280, passHeight = 720;

LRESULT passWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// The device, a 1280x720 view, the shader and texture packs and a 1024 land of hills over a
// sea, seen from a camera above its shore.
struct PassBench {
    HWND window = nullptr;
    std::unique_ptr<QNL::Landscape> land;
    std::vector<uint8_t> grassMap;
    QNL::RefPtr<QNL::DataBuffer> sun;
    bool ready = false;

    PassBench() {
        if (benchfolder::enter("bench_landscape_passes").empty())
            return;
        QNL::openLogFile();
        for (const char* pack : {"shaders", "textures"}) {
            const std::string file = std::string(pack) + ".pak";
            std::error_code copied;
            std::filesystem::copy_file(std::string(BRK_PACKS_DIR "/") + file, file,
                                       std::filesystem::copy_options::overwrite_existing, copied);
            int checksum = 0;
            const std::wstring wide(file.begin(), file.end()), folder(pack, pack + std::strlen(pack));
            if (copied || Trove::get()->AddFolder(wide.c_str(), folder.c_str(), checksum) != TROVE_OK)
                return;
        }
        std::filesystem::create_directories("cfg");
        std::filesystem::copy_file(BRK_BENCH_SPLAT_XML, "cfg/splat.xml", std::filesystem::copy_options::overwrite_existing);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = passWindowProc;
        windowClass.lpszClassName = L"LandPassBenchWindow";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"LandPassBenchWindow", L"landscape bench", WS_POPUP, 0, 0, passWidth, passHeight,
                                 nullptr, nullptr, nullptr, nullptr);
        QNL::Graphics& g = *QNL::Graphics::getInstance();
        if (!g.hasDevice())
            return;
        g.getRenderDevice(0)->init();
        g.getRenderDevice(0)->setDefaultSamplers();
        QNL::renderView = g.createView(window, passWidth, passHeight);
        QNL::createRenderStates();
        land = std::make_unique<QNL::Landscape>(1024, 77, 0);
        std::vector<float>& heights = land->getHeightMap().getHeights();
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                heights[size_t(y) * 1024 + x] =
                    y < 200 ? -4.0f : 12.0f * std::sin(x * 0.013f) * std::cos(y * 0.017f) + 4.0f * std::sin(x * 0.09f + y * 0.05f) + 6.0f;
        land->initNew();
        land->generateSplatting();
        grassMap.assign(size_t(1024) * 1024, 255);
        sun = g.CreateConstantBuffer(48);
        const float sunValues[12] = {0.3f, 0.8f, 0.2f, 0.0f, 1.0f, 0.95f, 0.9f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        g.getRenderDevice(0)->updateBuffer(sun, sunValues, 12);
        QNL::Camera* camera = QNL::renderView->getCamera();
        camera->lookAt(D3DXVECTOR3(512.0f, 40.0f, 150.0f), D3DXVECTOR3(512.0f, 0.0f, 320.0f), D3DXVECTOR3(0, 1, 0));
        camera->setPerspective(60.0f, float(passWidth) / passHeight, 0.5f);
        land->getHeightMap().createHeightmapTexture();
        land->getHeightMap().updateGPU(g.getRenderDevice(0));
        land->renderPigmentMap(g.getRenderDevice(0));
        ready = bool(land->landPS) && bool(land->waterPS);
    }
    ~PassBench() {
        land.reset();
        sun.reset();
        QNL::Sky::destroyInstance();
        QNL::GameTime::destroyInstance();
        QNL::texPerlinPerm.reset();
        QNL::texPerlinGrad.reset();
        QNL::releaseLandscapeTextures();
        QNL::releaseRenderStates();
        QNL::renderView.reset();
        QNL::Graphics::destroyInstance();
        if (window)
            DestroyWindow(window);
    }

    // The view cleared and its camera bound, as the G-buffer pass starts.
    void bindScene() {
        const boost::shared_ptr<QNL::RenderDevice>& rd = QNL::Graphics::getInstance()->getRenderDevice(0);
        QNL::renderView->clear(rd, D3DXVECTOR4(0, 0, 0, 1));
        QNL::renderView->applyCamera(rd, QNL::renderView->getCamera());
        rd->setDepthStencilState(QNL::DepthLessWrite, 0);
        rd->setBlendState(QNL::BlendOpaque);
    }
    // The colour target without depth, as the post steps draw.
    void bindPost() {
        const boost::shared_ptr<QNL::RenderDevice>& rd = QNL::Graphics::getInstance()->getRenderDevice(0);
        {
            QNL::ResourceLock lock(rd.get());
            ID3D11RenderTargetView* target = QNL::renderView->backBufferView();
            rd->getContext()->OMSetRenderTargets(1, &target, nullptr);
        }
        rd->setRasterState(QNL::RasterNoCull);
        rd->setDepthStencilState(QNL::DepthDisabled, 0);
        rd->DSBindConstants(4, sun);
        rd->PSBindConstants(4, sun);
    }
};

PassBench& passBench() {
    static PassBench made;
    return made;
}

using benchgpu::gpuSeconds;

void runPass(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& pass) {
    if (!passBench().ready) {
        state.SkipWithError("no device, view or packs");
        return;
    }
    prepare();
    pass(); // shaders are linked and textures made by the first run
    double rasterMs = 0.0;
    for (auto _ : state) {
        prepare();
        const double rasterBefore = benchraster::rasterCpuMs();
        state.SetIterationTime(gpuSeconds(pass));
        rasterMs += benchraster::rasterCpuMs() - rasterBefore;
    }
    // The rasteriser's processor time a pass (the CPU column is the submitting thread's).
    state.counters["raster_cpu_ms"] = rasterMs / double(state.iterations());
}

void terrainPass(benchmark::State& state) {
    runPass(state, [] { passBench().bindScene(); },
            [] { passBench().land->render(*QNL::renderView->getCamera(), 1, true); });
}
BENCHMARK(terrainPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void waterPass(benchmark::State& state) {
    runPass(state, [] { passBench().bindPost(); }, [] { passBench().land->renderWater(); });
}
BENCHMARK(waterPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void grassPass(benchmark::State& state) {
    const int savedQuality = QNL::grassQuality;
    QNL::grassQuality = 3;
    runPass(state, [] { passBench().bindScene(); },
            [] {
                PassBench& b = passBench();
                b.land->renderGrass(QNL::Graphics::getInstance()->getRenderDevice(0), QNL::renderView->getCamera(),
                                    &b.grassMap);
            });
    QNL::grassQuality = savedQuality;
}
BENCHMARK(grassPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
