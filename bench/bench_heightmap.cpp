// The height generation of a 1024 x 1024 map on llvmpipe: the whole generation (shader and
// textures already made, as for the new-game preview), and the read-back alone (copy to the
// staging texture and the transfer into the heights).
#include <game/terrain/HeightMap.h>

#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>

#include <plat/trove.h>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

bool benchMountShaders() {
    static bool mounted = false;
    if (!mounted) {
        std::filesystem::copy_file(BRK_PACKS_DIR "/shaders.pak", "shaders.pak",
                                   std::filesystem::copy_options::overwrite_existing);
        int checksum = 0;
        mounted = Trove::get()->AddFolder(L"shaders.pak", L"shaders", checksum) == TROVE_OK;
    }
    return mounted;
}

// A 1024 map generated once on device 0; false (the bench skipped) without the shaders.
bool benchGeneratedMap(benchmark::State& state, QNL::HeightMap& map) {
    if (!benchMountShaders()) {
        state.SkipWithError("no shaders.pak");
        return false;
    }
    map.generate(QNL::Graphics::getInstance()->getRenderDevice(0));
    return true;
}

void generateHeightMap1024(benchmark::State& state) {
    QNL::HeightMap map(1024, 305419896u, 1);
    if (!benchGeneratedMap(state, map))
        return;
    const boost::shared_ptr<QNL::RenderDevice>& device = QNL::Graphics::getInstance()->getRenderDevice(0);
    for (auto _ : state) {
        map.generate(device);
        benchmark::DoNotOptimize(map.getHeights().data());
    }
}

void readBackHeightMap1024(benchmark::State& state) {
    QNL::HeightMap map(1024, 305419896u, 1);
    if (!benchGeneratedMap(state, map))
        return;
    const boost::shared_ptr<QNL::RenderDevice>& device = QNL::Graphics::getInstance()->getRenderDevice(0);
    const D3D11_BOX box{0, 0, 0, 1024, 1024, 1};
    for (auto _ : state) {
        // New texels on the GPU, so the copy cannot reuse the last read-back.
        state.PauseTiming();
        map.getHeights()[0] += 1.0f;
        device->updateTexture(map.getHeightTexture(), &box, map.getHeights().data(), 4096, 4096 * 1024);
        state.ResumeTiming();
        QNL::copyTextureRegion(map.createStagingTexture(), map.getHeightTexture(), 1024, device);
        map.transferStaging(1024, false, device);
        benchmark::DoNotOptimize(map.getHeights().data());
    }
}

} // namespace

BENCHMARK(generateHeightMap1024)->Unit(benchmark::kMillisecond);
BENCHMARK(readBackHeightMap1024)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
