// The whole in-game frame of a new game at 1280x720 through the game's frame driver, on the
// OpenGL back end (llvmpipe without a driver), after the game's own start-up, with the level's
// citizens brought up to 1,000 and its buildings to 2,000.
// BM_InGameFrame times the frame as the game plays it, with the profiler stages' timing off:
// the real time is the main thread's frame; the counters give how long the frame waited for
// the simulation step after its present (goal: at most 1 ms, the step hidden behind the
// rendering), and the processor time of all the process's threads a frame ("process_cpu_ms",
// the rasteriser's included: the frame's work, which a loaded machine stretches much less than
// the wall clock), and that of the rasteriser's threads alone ("raster_cpu_ms").
// BM_InGameFramePasses then runs the same frames with the timing on (its timestamps are read
// back a frame later, which waits for the frame before): the counters give the GPU time of the
// profiled passes (milliseconds) averaged over all frames, and how many frames drew each pass
// (the shadow cascades redraw on a schedule); the table adds the submitting thread's processor
// and wall time inside each pass's brackets (the wall beyond the processor time is where it
// waited, mostly for the rasteriser) and the device's draw calls there. The deferred sun light is timed through the spare stage.
#include "bench/BenchRasterTime.h"
#include "bench/BenchWorkFolder.h"
#include "bench/BenchWorldSupport.h"

#include <game/app/Brackenmoor.h>
#include <game/app/FrameTime.h>
#include <game/app/MainWindow.h>
#include <game/app/RenderDetails.h>
#include <game/app/WndFunc.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/HumanConfig.h>
#include <game/frame/FrameTail.h>
#include <game/frame/FrameUpdate.h>
#include <game/frame/GameFlow.h>
#include <game/frame/InterframeUpdate.h>
#include <game/map/GameMap.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Game.h>

#include <engine/render/ProfilerStatistics.h>

#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <utility>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>


namespace {

constexpr int citizenTarget = 1000;
constexpr int buildingTarget = 2000;
// The shipped kinds that stand on their own cells, placed in turn.
const char* const buildingKinds[] = {"House",      "Big_house", "Barn",   "Granary",  "Woodcutter",
                                     "Quarry",     "Gatherer",  "Smithy", "Woodshed", "Well"};

void pump() {
    MSG message;
    for (int round = 0; round < 200 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++round) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Buildings of the shipped kinds on the points of a grid, nearest the start point (where the
// city camera looks) first, until the map holds the target: each a site that the map's own
// placement accepts (in the map, on free land that is dry and flat enough, flattened where
// needed), finished at once as the map's built additions are.
void placeBuildings(QNL::GameMap& map, size_t target) {
    const int side = map.getLandSize();
    constexpr int spacing = 2;
    const QNL::GameMap::StartPoint start = map.getStartPoint();
    std::vector<std::pair<int, int>> points;
    for (int y = spacing; y + spacing < side; y += spacing)
        for (int x = spacing; x + spacing < side; x += spacing)
            points.emplace_back(x, y);
    const auto distance = [&start](const std::pair<int, int>& p) {
        const long dx = p.first - long(start.x), dy = p.second - long(start.y);
        return dx * dx + dy * dy;
    };
    std::stable_sort(points.begin(), points.end(),
                     [&distance](const auto& a, const auto& b) { return distance(a) < distance(b); });
    size_t kind = 0;
    for (const auto& [x, y] : points) {
        if (map.getBuildings().size() >= target)
            break;
        QNL::Building* site =
            map.addBuilding(buildingKinds[kind % std::size(buildingKinds)], float(x) + 0.5f, float(y) + 0.5f, 0.0f);
        if (!site)
            continue;
        ++kind;
        map.deleteBigResources(site->area);
        site->instantlyBuild();
        map.removeFromConstructionQueue(site->getUID());
    }
}

// The game's own start-up in a fresh folder (removed at exit) with the built packs, the main
// window at 1280x720, then a new game on a generated 1,024 land: the free, flat and dry places of a 512
// one hold some 1,750 buildings.
struct FrameBench {
    bool ready = false;
    size_t buildings = 0;
    QNL::HumanConfig kind = benchworld::citizenKind();

    FrameBench() {
        namespace fs = std::filesystem;
        if (benchfolder::enter("bench_frame").empty())
            return;
        QNL::openLogFile();
        for (const auto& entry : fs::directory_iterator(BRK_PACKS_DIR))
            fs::create_symlink(entry.path(), entry.path().filename());
        int exitCode = 0;
        if (!QNL::startUpGame(nullptr, SW_SHOWNORMAL, exitCode))
            return;
        pump();
        RECT outer{}, client{};
        GetWindowRect(QNL::mainWindow, &outer);
        GetClientRect(QNL::mainWindow, &client);
        SetWindowPos(QNL::mainWindow, nullptr, 0, 0, 1280 + (outer.right - outer.left) - client.right,
                     720 + (outer.bottom - outer.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
        pump();
        // The main loop's first pass sets up the renderer and the interface at the client size.
        frame();
        if (!QNL::renderView || QNL::viewWidth != 1280 || QNL::viewHeight != 720)
            return;
        QNL::StartGameInfo start;
        start.landSize = 1024;
        start.generationCode = 7;
        if (!QNL::startNewGame(start))
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (QNL::getGameState() != QNL::GAME_STATE_GAME && std::chrono::steady_clock::now() < deadline)
            frame();
        if (QNL::getGameState() != QNL::GAME_STATE_GAME)
            return;
        frame();
        QNL::GameMap* map = QNL::GameMap::getInstance();
        // The level's script session runs the shipped scripts, which know the settlers' script
        // class and not the tests' one: the added citizens are of the settlers' kind.
        if (!map->getCitizens().empty())
            kind = *map->getCitizens().front()->getConfig();
        for (int i = int(map->getCitizens().size()); i < citizenTarget; ++i) {
            const float x = 60.0f + static_cast<float>(i % 40) * 3.4f;
            const float y = 60.0f + static_cast<float>(i / 40) * 5.2f;
            auto citizen = std::make_shared<QNL::Human>(i % 2 == 0, 20, &kind, "born");
            citizen->initFromConfig(D3DXVECTOR3(x, 0.0f, y));
            map->insertHuman(citizen);
        }
        placeBuildings(*map, buildingTarget);
        buildings = map->getBuildings().size();
        ready = buildings >= buildingTarget;
        // The new buildings' ground and cells settle over a few frames before the measure.
        for (int i = 0; i < 10; ++i)
            frame();
    }

    static void frame() {
        pump();
        QNL::frameTimeStep();
        QNL::frameUpdate();
        QNL::interframeUpdate();
    }
};

using benchraster::rasterCpuMs;

// A profiled pass's figures over the measured frames, printed as a table after the run.
struct PassFigures {
    std::string name;
    double gpuMs = 0.0;
    double submitMs = 0.0;
    double wallMs = 0.0;
    double draws = 0.0;
    int frames = 0;
};
std::vector<PassFigures> passFigures;
double frameFigures[4] = {}; // wall, main thread, process and rasteriser milliseconds a frame

FrameBench& frameBench() {
    static FrameBench bench;
    return bench;
}

bool benchReady(benchmark::State& state) {
    FrameBench& bench = frameBench();
    if (bench.ready)
        return true;
    static const std::string why =
        bench.buildings ? "only " + std::to_string(bench.buildings) + " buildings" : "no level";
    state.SkipWithError(why.c_str());
    return false;
}

void BM_InGameFrame(benchmark::State& state) {
    if (!benchReady(state))
        return;
    double waitUs = 0.0, worstWaitUs = 0.0;
    const auto processCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
    };
    const double cpuStart = processCpuMs();
    const double rasterStart = rasterCpuMs();
    const double mainStart = benchraster::threadCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        FrameBench::frame();
        waitUs += double(QNL::frameSimulationWaitUs);
        worstWaitUs = std::max(worstWaitUs, double(QNL::frameSimulationWaitUs));
    }
    const double frames = double(state.iterations());
    frameFigures[0] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count() / frames;
    frameFigures[1] = (benchraster::threadCpuMs() - mainStart) / frames;
    frameFigures[2] = (processCpuMs() - cpuStart) / frames;
    frameFigures[3] = (rasterCpuMs() - rasterStart) / frames;
    state.counters["process_cpu_ms"] = frameFigures[2];
    state.counters["raster_cpu_ms"] = frameFigures[3];
    state.counters["simulation_wait_us"] = waitUs / frames;
    state.counters["simulation_wait_worst_us"] = worstWaitUs;
    state.counters["citizens"] = double(QNL::GameMap::getInstance()->getCitizens().size());
    state.counters["buildings"] = double(QNL::GameMap::getInstance()->getBuildings().size());
}

void BM_InGameFramePasses(benchmark::State& state) {
    if (!benchReady(state))
        return;
    struct Stage {
        const char* name;
        QNL::ProfilerStatistics** stage;
        double total = 0.0;
        double submit = 0.0;
        double wall = 0.0;
        double draws = 0.0;
        int drawn = 0;
    };
    Stage stages[] = {{"gpu_frame", &QNL::profilerFrame},
                      {"gpu_occlude_shadows", &QNL::profilerOccludeShadows},
                      {"gpu_near_shadows", &QNL::profilerNearShadows},
                      {"gpu_middle_shadows", &QNL::profilerMiddleShadows},
                      {"gpu_far_shadows", &QNL::profilerFarShadows},
                      {"gpu_faraway_shadows", &QNL::profilerFarawayShadows},
                      {"gpu_scene", &QNL::profilerScene},
                      {"gpu_ssao", &QNL::profilerSSAO},
                      {"gpu_sun_light", &QNL::profilerSpare},
                      {"gpu_water", &QNL::profilerWater},
                      {"gpu_fog", &QNL::profilerFog},
                      {"gpu_bloom", &QNL::profilerBloom}};
    // Each reset at the frame's end files the frame's GPU time as history record 0.
    QNL::ProfilerStatistics::setTimingEnabled(true);
    for (auto _ : state) {
        FrameBench::frame();
        for (Stage& s : stages) {
            if (!*s.stage || (*s.stage)->history().empty())
                continue;
            const QNL::ProfilerFrameRecord& record = (*s.stage)->history().front();
            const float time = record.time;
            s.total += time;
            s.submit += record.submitTime;
            s.wall += record.wallTime;
            s.draws += record.draws;
            s.drawn += time > 0.0f ? 1 : 0;
        }
    }
    QNL::ProfilerStatistics::setTimingEnabled(false);
    const double frames = double(state.iterations());
    passFigures.clear();
    for (const Stage& s : stages) {
        state.counters[std::string(s.name) + "_ms"] = s.total / frames;
        state.counters[std::string(s.name) + "_frames"] = s.drawn;
        state.counters[std::string(s.name).substr(4) + "_submit_ms"] = s.submit / frames;
        passFigures.push_back({std::string(s.name).substr(4), s.total / frames, s.submit / frames, s.wall / frames,
                               s.draws / frames, s.drawn});
    }
}

} // namespace

BENCHMARK(BM_InGameFrame)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();
BENCHMARK(BM_InGameFramePasses)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// The game ends as after its main loop: the renderer and the level go before the statics.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (frameFigures[0] > 0.0)
        std::printf("\nframe: %.1f ms wall, %.1f ms main thread, %.1f ms process, %.1f ms rasteriser (CPU a frame)\n",
                    frameFigures[0], frameFigures[1], frameFigures[2], frameFigures[3]);
    if (!passFigures.empty()) {
        std::printf("%-18s %8s %14s %14s %14s %10s\n", "pass", "frames", "gpu ms/frame", "main cpu ms", "main wall ms",
                    "draws");
        for (const PassFigures& pass : passFigures)
            std::printf("%-18s %8d %14.2f %14.2f %14.2f %10.0f\n", pass.name.c_str(), pass.frames, pass.gpuMs,
                        pass.submitMs, pass.wallMs, pass.draws);
        std::printf("(timing on; main cpu, wall and draws a frame: the submitting thread inside the pass's brackets)\n");
    }
    if (QNL::renderView)
        QNL::shutdownGame(MSG{});
    return 0;
}
