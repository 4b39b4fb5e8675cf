// Resource storage operations under contention: threads move units between a few shared
// storages (pick reservation, retrieve, put reservation, deposit, release), as the map's
// workers do when citizens carry goods. One item is one storage operation.
#include <game/world/ResourceStorage.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace QNL;

namespace {

class BenchStorage : public ResourceStorage {
public:
    BenchStorage() : ResourceStorage(0, "") {}
};

struct BenchWorld {
    BenchWorld() {
        for (int i = 0; i < 4; ++i) {
            storages.push_back(std::make_unique<BenchStorage>());
            for (const std::string& name : names)
                storages.back()->depositReserved({{name, 1000000}});
        }
    }
    const std::vector<std::string> names{"wood", "stone", "bread", "berries"};
    std::vector<std::unique_ptr<BenchStorage>> storages;
};

BenchWorld& benchWorld() {
    static BenchWorld world;
    return world;
}

// Six operations per round: two reservations and their release, one retrieve, one deposit.
void BM_StorageCarry(benchmark::State& state) {
    BenchWorld& world = benchWorld();
    std::mt19937 random(static_cast<unsigned>(state.thread_index()) + 1u);
    for (auto _ : state) {
        BenchStorage& from = *world.storages[random() % world.storages.size()];
        BenchStorage& to = *world.storages[random() % world.storages.size()];
        const std::string& name = world.names[random() % world.names.size()];
        const ResourceList list{{name, 1}};
        from.appendPickReservation(name, -1);
        const bool taken = from.retrieve(list);
        from.appendPickReservation(name, 1);
        to.appendPutReservation(name, 1);
        if (taken && !to.deposit(list))
            from.depositReserved(list);
        to.appendPutReservation(name, -1);
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_StorageCarry)->Threads(1)->Threads(8)->UseRealTime();

// Readers only: counts and free space, as the map tasks and scripts ask them.
void BM_StorageRead(benchmark::State& state) {
    BenchWorld& world = benchWorld();
    std::mt19937 random(static_cast<unsigned>(state.thread_index()) + 7u);
    for (auto _ : state) {
        BenchStorage& s = *world.storages[random() % world.storages.size()];
        benchmark::DoNotOptimize(s.getResourceCount(world.names[random() % world.names.size()]));
        benchmark::DoNotOptimize(s.getFreeSpace());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StorageRead)->Threads(1)->Threads(8)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
