// Click to play: from the new-game request to the end of the game-start preparation, with
// the real frame loop on the headless device drawing the loading screen while the creation
// thread makes a generated land; reported with the longest gap between two presented
// frames meanwhile ("max_gap_ms"), the main thread's processor time in the preparing frame
// ("preparing_frame_cpu_ms", steadier than the wall clock on a loaded machine), and the longest
// of the in-game frames that follow ("after_start_frame_ms"), which carry on the work a level
// start leaves to its first frames, with their mean ("after_start_frame_mean_ms", steadier on a
// loaded machine) and the processor time of all the process's threads in them
// ("after_start_frame_process_cpu_ms"); "created_ms" is the time from the click to the start of the
// pass in which the creation thread handed the level back (its share, to a frame);
// "creating_frame_cpu_ms" is the main thread's processor time in the longest loading frame,
// which carries a slice of the world's passes drawn hidden, and "warm_passes" how many of
// them the first level's loading frames drew before the level started.
//
// The figures of the goal, from the presents themselves: "goal_max_gap_ms" is the longest of
// the gaps between consecutive presented frames from the click on and of the interval from the
// last presented loading frame to "End prepare to game" ("prepare_interval_ms", the
// preparation's own time with what its frame does before it); "prepare_ms" is "Start
// prepare" ... "End prepare" on the main thread, "first_world_render_ms" the rest of that
// frame up to its present (the first world frame), "click_to_prepared_ms" the click to "End
// prepare"; "world_frames_before_preparation" counts the passes that drew the world before the
// level was prepared (none should). The "first_level_" figures are those of the process's first
// level alone. Every level start's gaps of 10 ms or more are printed to the standard error.
#include "bench/BenchWorkFolder.h"

#include <game/app/BloomConfig.h>
#include <game/app/Brackenmoor.h>
#include <game/app/FrameTime.h>
#include <game/app/RenderDetails.h>
#include <game/app/WndFunc.h>
#include <game/config/GameConfig.h>
#include <game/frame/Coroutines.h>
#include <game/frame/FramePresent.h>
#include <game/frame/FrameUpdate.h>
#include <game/frame/GameFlow.h>
#include <game/frame/InterframeUpdate.h>
#include <game/frame/WorldWarmUp.h>
#include <game/map/GameMap.h>
#include <game/render/RenderTargets.h>
#include <game/render/ShadowCascades.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>
#include <game/world/StatusIcons.h>

#include <engine/core/Log.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>

#include <plat/trove.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

LRESULT gameStartBenchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// The shaders, scripts, models, textures and animation packs mounted and the shipped configuration
// linked into the working folder.
bool benchGameData() {
    static bool ready = false;
    if (ready)
        return true;
    std::error_code error;
    for (const wchar_t* folder : {L"shaders", L"scripts", L"models", L"textures", L"anim"}) {
        const std::wstring pack = std::wstring(folder) + L".pak";
        const std::filesystem::path file(pack);
        std::filesystem::copy_file(std::filesystem::path(BRK_PACKS_DIR) / file, file,
                                   std::filesystem::copy_options::overwrite_existing, error);
        int checksum = 0;
        if (error || Trove::get()->AddFolder(pack, folder, checksum) != TROVE_OK)
            return false;
    }
    if (!std::filesystem::exists("cfg"))
        std::filesystem::create_directory_symlink(BRK_SOURCE_DIR "/data/cfg", "cfg", error);
    ready = !error;
    return ready;
}

// The game's view on a plain 1280 x 720 window with the renderer's frame query.
bool benchView() {
    if (QNL::renderView)
        return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = gameStartBenchProc;
    windowClass.lpszClassName = L"BENCHGAMESTART";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, L"BENCHGAMESTART", L"", WS_POPUP, 0, 0, 1280, 720, nullptr, nullptr, nullptr,
                                  nullptr);
    QNL::viewWidth = 1280;
    QNL::viewHeight = 720;
    QNL::renderView = QNL::Graphics::getInstance()->createView(window, 1280, 720);
    if (!QNL::renderView)
        return false;
    QNL::Graphics::getInstance()->getRenderDevice(0)->init();
    QNL::loadUIShaders();
    // As the start-up's graphic settings do before the menu shows.
    QNL::createRenderTargets();
    QNL::frameQuery = QNL::Graphics::getInstance()->CreateQuery(D3D11_QUERY_EVENT);
    QNL::GameConfig::getInstance();
    QNL::g_postEffectBloom = new QNL::PostEffectBloom();
    // As the creation leaves its state, the weather comes from the clock's own values again
    // rather than from the scripts (the creation resets them).
    QNL::Game::instance().fsm.globalExit[0].functions.push_back([](QNL::FSM<int32_t, int32_t, 1>::StateNotification n) {
        if (*n.state == QNL::GAME_STATE_CREATING)
            QNL::GameTime::getInstance()->scriptWeather = true;
    });
    return true;
}

// The processor time so far of the calling thread (CLOCK_THREAD_CPUTIME_ID) or of the whole
// process (CLOCK_PROCESS_CPUTIME_ID, the rasteriser's threads included: the work a frame
// makes, which a loaded machine stretches much less than the wall clock).
double cpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

double mainThreadCpuMs() {
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

double processCpuMs() {
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

// One pass of the main loop: frame time, frame, between frames.
void loopPass() {
    QNL::frameTimeStep();
    QNL::frameUpdate();
    QNL::interframeUpdate();
}

// The in-game frames timed after the preparing one.
constexpr int afterStartFrames = 8;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One level start as the goal words it, from the presents and the preparation's lines.
struct StartFigures {
    // Between consecutive presents from the click up to the last loading frame's (the first
    // from the click), with whether the pass drew the world.
    struct Gap {
        double ms;
        bool world;
    };
    std::vector<Gap> gaps;
    double prepareIntervalMs = 0.0;
    double prepareMs = 0.0;
    double firstWorldRenderMs = 0.0;
    double clickToPreparedMs = 0.0;

    double goalMaxGapMs() const {
        double longest = prepareIntervalMs;
        for (const Gap& gap : gaps)
            longest = std::max(longest, gap.ms);
        return longest;
    }
    void print(int landSize, bool firstLevel) const {
        // The presents' gaps of 10 ms or more, each after its present's number.
        std::string line;
        for (size_t present = 0; present < gaps.size(); ++present)
            if (gaps[present].ms >= 10.0)
                line += " " + std::to_string(present + 1) + ":" + std::to_string(static_cast<int>(gaps[present].ms + 0.5)) +
                        (gaps[present].world ? "(world)" : "");
        std::fprintf(stderr,
                     "level %d%s: click to prepared %.0f ms; %zu presents, those 10 ms or more after the one before (present:ms, "
                     "(world) where the pass drew the world):%s; last present to "
                     "\"End prepare to game\" %.0f ms (preparation %.0f ms); first world frame's render %.0f ms\n",
                     landSize, firstLevel ? " (first of the process)" : "", clickToPreparedMs, gaps.size(), line.c_str(),
                     prepareIntervalMs, prepareMs, firstWorldRenderMs);
    }
};

// The worst of each figure over the level starts.
struct WorstFigures {
    double goalMaxGapMs = 0.0;
    double prepareIntervalMs = 0.0;
    double prepareMs = 0.0;
    double firstWorldRenderMs = 0.0;
    double clickToPreparedMs = 0.0;

    void add(const StartFigures& start) {
        goalMaxGapMs = std::max(goalMaxGapMs, start.goalMaxGapMs());
        prepareIntervalMs = std::max(prepareIntervalMs, start.prepareIntervalMs);
        prepareMs = std::max(prepareMs, start.prepareMs);
        firstWorldRenderMs = std::max(firstWorldRenderMs, start.firstWorldRenderMs);
        clickToPreparedMs = std::max(clickToPreparedMs, start.clickToPreparedMs);
    }
    void report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "goal_max_gap_ms"] = goalMaxGapMs;
        state.counters[prefix + "prepare_interval_ms"] = prepareIntervalMs;
        state.counters[prefix + "prepare_ms"] = prepareMs;
        state.counters[prefix + "first_world_render_ms"] = firstWorldRenderMs;
        state.counters[prefix + "click_to_prepared_ms"] = clickToPreparedMs;
    }
};

// Whether no level has started in this process yet.
bool firstLevelOfProcess = true;

void BM_ClickToPlay(benchmark::State& state) {
    if (benchfolder::enter("bench_game_start").empty()) {
        state.SkipWithError("no working folder");
        return;
    }
    QNL::openLogFile();
    if (!benchGameData() || !benchView()) {
        state.SkipWithError("no packs, configuration or view");
        return;
    }
    // As the start-up does: the housed citizens' buildings show status icons.
    QNL::initCitizenIcons();
    QNL::initBuildingStatusIcons();
    double maxGapMs = 0.0;
    // The longest frame while the level thread works (state 6) and the frame that prepares
    // the level (it also runs the first in-game frame).
    double maxCreatingFrameMs = 0.0;
    double maxCreatingFrameCpuMs = 0.0;
    int warmPasses = -1;
    double preparingFrameMs = 0.0;
    double preparingFrameCpuMs = 0.0;
    double afterStartFrameMs = 0.0;
    double afterStartFrameSumMs = 0.0;
    double afterStartFrameCpuSumMs = 0.0;
    double firstWorldFrameMs = 0.0;
    double createdMs = 0.0;
    WorstFigures worst;
    WorstFigures firstLevel;
    int worldFramesBeforePreparation = 0;
    bool hadFirstLevel = false;
    for (auto _ : state) {
        QNL::setGameState(QNL::GAME_STATE_MENU);
        loopPass();
        QNL::StartGameInfo start;
        start.landSize = static_cast<uint32_t>(state.range(0));
        start.generationCode = 305419896u;
        const int prepared = QNL::gameStartPreparationCount();
        const Clock::time_point clicked = Clock::now();
        QNL::startNewGame(start);
        Clock::time_point lastPresent = clicked;
        StartFigures figures;
        Clock::time_point presented = clicked;
        const uint32_t worldFrames = QNL::frameCounter;
        // The gap of the pass that drew the world for the first time since the click.
        const auto firstWorldFrame = [&firstWorldFrameMs, worldFrames](double gap, uint32_t before) {
            if (before == worldFrames && QNL::frameCounter != worldFrames)
                firstWorldFrameMs = std::max(firstWorldFrameMs, gap);
        };
        while (QNL::gameStartPreparationCount() == prepared) {
            const int before = QNL::getGameState();
            const uint32_t framesBefore = QNL::frameCounter;
            const double cpuBefore = mainThreadCpuMs();
            loopPass();
            const double passCpuMs = mainThreadCpuMs() - cpuBefore;
            const Clock::time_point now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - lastPresent).count();
            firstWorldFrame(gap, framesBefore);
            maxGapMs = std::max(maxGapMs, gap);
            if (QNL::gameStartPreparationCount() != prepared) {
                const QNL::GameStartPreparationTimes times = QNL::lastGameStartPreparation();
                figures.prepareIntervalMs = msBetween(presented, times.ended);
                figures.prepareMs = msBetween(times.started, times.ended);
                figures.firstWorldRenderMs = msBetween(times.ended, QNL::lastFramePresentTime());
                figures.clickToPreparedMs = msBetween(clicked, times.ended);
            } else if (QNL::lastFramePresentTime() > presented) {
                const bool world = QNL::frameCounter != framesBefore;
                figures.gaps.push_back({msBetween(presented, QNL::lastFramePresentTime()), world});
                worldFramesBeforePreparation += world ? 1 : 0;
                presented = QNL::lastFramePresentTime();
            }
            if (QNL::gameStartPreparationCount() != prepared) {
                preparingFrameMs = std::max(preparingFrameMs, gap);
                preparingFrameCpuMs = std::max(preparingFrameCpuMs, passCpuMs);
            } else if (before == QNL::GAME_STATE_CREATING) {
                maxCreatingFrameMs = std::max(maxCreatingFrameMs, gap);
                maxCreatingFrameCpuMs = std::max(maxCreatingFrameCpuMs, passCpuMs);
            }
            if (before == QNL::GAME_STATE_CREATING && QNL::getGameState() != QNL::GAME_STATE_CREATING)
                createdMs += std::chrono::duration<double, std::milli>(lastPresent - clicked).count();
            lastPresent = now;
        }
        if (warmPasses < 0)
            warmPasses = QNL::worldWarmUp().passesDrawn();
        figures.print(static_cast<int>(state.range(0)), firstLevelOfProcess);
        worst.add(figures);
        if (firstLevelOfProcess) {
            firstLevel.add(figures);
            hadFirstLevel = true;
        }
        firstLevelOfProcess = false;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - clicked).count());
        for (int frame = 0; frame < afterStartFrames; ++frame) {
            const uint32_t framesBefore = QNL::frameCounter;
            const double processBefore = processCpuMs();
            loopPass();
            afterStartFrameCpuSumMs += processCpuMs() - processBefore;
            const Clock::time_point now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - lastPresent).count();
            afterStartFrameMs = std::max(afterStartFrameMs, gap);
            afterStartFrameSumMs += gap;
            firstWorldFrame(gap, framesBefore);
            lastPresent = now;
        }
    }
    state.counters["max_gap_ms"] = maxGapMs;
    state.counters["creating_frame_ms"] = maxCreatingFrameMs;
    state.counters["creating_frame_cpu_ms"] = maxCreatingFrameCpuMs;
    state.counters["warm_passes"] = warmPasses;
    state.counters["preparing_frame_ms"] = preparingFrameMs;
    state.counters["preparing_frame_cpu_ms"] = preparingFrameCpuMs;
    state.counters["after_start_frame_ms"] = afterStartFrameMs;
    state.counters["after_start_frame_mean_ms"] =
        afterStartFrameSumMs / (static_cast<double>(state.iterations()) * afterStartFrames);
    state.counters["after_start_frame_process_cpu_ms"] =
        afterStartFrameCpuSumMs / (static_cast<double>(state.iterations()) * afterStartFrames);
    state.counters["first_world_frame_ms"] = firstWorldFrameMs;
    state.counters["created_ms"] = createdMs / static_cast<double>(state.iterations());
    worst.report(state, "");
    state.counters["world_frames_before_preparation"] = worldFramesBeforePreparation;
    if (hadFirstLevel)
        firstLevel.report(state, "first_level_");
    QNL::setGameState(QNL::GAME_STATE_MENU);
    QNL::prepareToGameStart();
}
BENCHMARK(BM_ClickToPlay)->Arg(512)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
