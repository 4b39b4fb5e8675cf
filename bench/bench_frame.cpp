// The whole in-game frame of a new game at 1280x720 through the game's frame driver, on the
// OpenGL back end (llvmpipe without a driver), with the level's citizens brought up to 1,000.
// The real time is the main thread's frame; the counters give the GPU time of the profiled
// passes (timestamps, milliseconds; the profiler stages' timing switch is on while measuring)
// averaged over all frames, how many frames drew each pass (the shadow cascades redraw on a
// schedule), and how long the frame waited for the simulation step after its present (goal:
// at most 1 ms, the step hidden behind the rendering).
#include "bench/BenchWorldSupport.h"

#include <game/app/BloomConfig.h>
#include <game/app/Brackenmoor.h>
#include <game/app/FrameTime.h>
#include <game/app/MainWindow.h>
#include <game/app/RenderDetails.h>
#include <game/app/WndFunc.h>
#include <game/citizens/Human.h>
#include <game/config/GameConfig.h>
#include <game/config/HumanConfig.h>
#include <game/frame/FrameTail.h>
#include <game/frame/FrameUpdate.h>
#include <game/frame/GameFlow.h>
#include <game/frame/InterframeUpdate.h>
#include <game/map/GameMap.h>
#include <game/render/RenderStates.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Game.h>
#include <game/world/StatusIcons.h>

#include <engine/post/PostEffectBloom.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>

#include <plat/trove.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int citizenTarget = 1000;

void pump() {
    MSG message;
    for (int round = 0; round < 200 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++round) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void mountPack(const char* pack) {
    const std::string file = std::string(pack) + ".pak";
    std::error_code copied;
    std::filesystem::copy_file(std::string(BRK_PACKS_DIR) + "/" + file, file,
                               std::filesystem::copy_options::overwrite_existing, copied);
    int checksum = 0;
    Trove::get()->AddFolder(std::wstring(file.begin(), file.end()), std::wstring(pack, pack + std::strlen(pack)),
                            checksum);
}

// The main window at 1280x720, the renderer, the packs and a new game on a 512 land.
struct FrameBench {
    bool ready = false;
    QNL::HumanConfig kind = benchworld::citizenKind();

    FrameBench() {
        QNL::openLogFile();
        QNL::registerMainWindowClass(nullptr);
        if (QNL::createMainWindow(nullptr, SW_SHOWNORMAL) != 1)
            return;
        pump();
        RECT outer{}, client{};
        GetWindowRect(QNL::mainWindow, &outer);
        GetClientRect(QNL::mainWindow, &client);
        SetWindowPos(QNL::mainWindow, nullptr, 0, 0, 1280 + (outer.right - outer.left) - client.right,
                     720 + (outer.bottom - outer.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
        pump();
        QNL::windowClientWidth = QNL::viewWidth = 1280;
        QNL::windowClientHeight = QNL::viewHeight = 720;
        QNL::renderView = QNL::makeRef<QNL::RenderView>(QNL::mainWindow, QNL::viewWidth, QNL::viewHeight);
        QNL::Graphics::getInstance()->getRenderDevice(0)->init();
        QNL::frameQuery = QNL::Graphics::getInstance()->CreateQuery(D3D11_QUERY_EVENT);
        QNL::Graphics::getInstance()->getDevice(0)->endFrameQuery();
        mountPack("shaders");
        // As the start-up does: the shared pipeline states, then the interface shaders.
        QNL::createRenderStates();
        QNL::loadUIShaders();
        std::error_code made;
        for (const char* folder : {"cfg", "scripts", "materials"})
            std::filesystem::create_directory_symlink(std::string(BRK_SOURCE_DIR) + "/data/" + folder, folder, made);
        for (const char* pack : {"models", "textures", "anim", "msm"})
            mountPack(pack);
        QNL::GameConfig::getInstance();
        // The buildings' status icons, made at start-up: the settlement's houses show theirs.
        QNL::initBuildingStatusIcons();
        QNL::bloomEffect = new QNL::PostEffectBloom();
        QNL::setGameState(QNL::GAME_STATE_MENU);
        QNL::prepareToGameStart();
        QNL::StartGameInfo start;
        start.landSize = 512;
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
        ready = true;
    }

    static void frame() {
        QNL::frameTimeStep();
        QNL::frameUpdate();
        QNL::interframeUpdate();
    }
};

FrameBench& frameBench() {
    static FrameBench bench;
    return bench;
}

void BM_InGameFrame(benchmark::State& state) {
    FrameBench& bench = frameBench();
    if (!bench.ready) {
        state.SkipWithError("no level");
        return;
    }
    struct Stage {
        const char* name;
        QNL::ProfilerStatistics** stage;
        double total = 0.0;
        int drawn = 0;
    };
    Stage stages[] = {{"gpu_frame", &QNL::profilerFrame},
                      {"gpu_occlude_shadows", &QNL::profilerOccludeShadows},
                      {"gpu_near_shadows", &QNL::profilerNearShadows},
                      {"gpu_middle_shadows", &QNL::profilerMiddleShadows},
                      {"gpu_far_shadows", &QNL::profilerFarShadows},
                      {"gpu_scene", &QNL::profilerScene},
                      {"gpu_ssao", &QNL::profilerSSAO},
                      {"gpu_water", &QNL::profilerWater},
                      {"gpu_fog", &QNL::profilerFog},
                      {"gpu_bloom", &QNL::profilerBloom}};
    // Each reset at the frame's end files the frame's GPU time as history record 0.
    QNL::ProfilerStatistics::setTimingEnabled(true);
    double waitUs = 0.0, worstWaitUs = 0.0;
    for (auto _ : state) {
        FrameBench::frame();
        waitUs += double(QNL::frameSimulationWaitUs);
        worstWaitUs = std::max(worstWaitUs, double(QNL::frameSimulationWaitUs));
        for (Stage& s : stages) {
            if (!*s.stage || (*s.stage)->history().empty())
                continue;
            const float time = (*s.stage)->history().front().time;
            s.total += time;
            s.drawn += time > 0.0f ? 1 : 0;
        }
    }
    QNL::ProfilerStatistics::setTimingEnabled(false);
    const double frames = double(state.iterations());
    state.counters["simulation_wait_us"] = waitUs / frames;
    state.counters["simulation_wait_worst_us"] = worstWaitUs;
    for (const Stage& s : stages) {
        state.counters[std::string(s.name) + "_ms"] = s.total / frames;
        state.counters[std::string(s.name) + "_frames"] = s.drawn;
    }
    state.counters["citizens"] = double(QNL::GameMap::getInstance()->getCitizens().size());
    state.counters["buildings"] = double(QNL::GameMap::getInstance()->getBuildings().size());
}

} // namespace

BENCHMARK(BM_InGameFrame)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

BENCHMARK_MAIN();
