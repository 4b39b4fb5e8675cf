// Saving a level through the real BrackenmoorSaver as the game does: the main thread's stall
// from the request to the hand-over of the last block, building and serialising the level
// document, and the whole save until the writer's final answer.
//
// The level: a 1024-cell land with 3 user maps and the map's object lists as they stand.
// Run from the build's bin folder (the save writer is found beside this program); it works
// in a temporary folder of its own.
#include <game/map/GameMap.h>
#include <game/save/AsyncSave.h>
#include <game/save/XmlMemoryWriter.h>

#include <engine/core/Log.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace QNL;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A working folder with the save writer and the reference land, made once.
fs::path folder;

void prepareLevel() {
    if (!folder.empty())
        return;
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    folder = fs::temp_directory_path() / ("bench_save." + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder / "save");
    fs::current_path(folder);
    fs::create_symlink(bin / "BrackenmoorSaver", "BrackenmoorSaver");
    openLogFile();
    GameMap* map = GameMap::getInstance();
    map->createLandscape(1024, 0, 0);
    for (const char* name : {"ore_deposits", "clay_deposits", "stone_deposits"})
        map->createUserMap(name);
}

// Request to hand-over: what the frame runs, making the blocks, handing over the first and
// starting the writer; the rest of the exchange is the job's (execute, untimed here).
void BM_SaveStall(benchmark::State& state) {
    prepareLevel();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        AsyncSave job("bench");
        state.SetIterationTime(since(start));
        if (!job.succeeded())
            state.SkipWithError("the save failed");
        job.execute();
    }
}
BENCHMARK(BM_SaveStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The level document built and serialised into the level buffer.
void BM_LevelDocument(benchmark::State& state) {
    prepareLevel();
    for (auto _ : state) {
        pugi::xml_document document;
        GameMap::getInstance()->getLevelData(&document, nullptr);
        xml_memory_writer writer;
        document.save(writer, "\t", pugi::format_default, pugi::encoding_utf16_le);
        benchmark::DoNotOptimize(writer.written);
        state.counters["bytes"] = writer.written;
    }
}
BENCHMARK(BM_LevelDocument)->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole save: the transfer and the writer's compression and file, until its final answer.
void BM_WholeSave(benchmark::State& state) {
    prepareLevel();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        AsyncSave job("bench");
        job.execute();
        state.SetIterationTime(since(start));
        if (!job.succeeded())
            state.SkipWithError("the save failed");
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size("save/bench.lvl"));
}
BENCHMARK(BM_WholeSave)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!folder.empty()) {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(folder);
    }
    return 0;
}
