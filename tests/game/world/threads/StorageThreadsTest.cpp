// Resource storages changed by eight threads at once: deposits, retrievals and reservations
// neither create nor lose a unit, and the three locks never deadlock (run under TSan).
#include <game/world/ResourceStorage.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

class ThreadedStorage : public ResourceStorage {
public:
    ThreadedStorage() : ResourceStorage(0, "") {}
};

TEST(StorageThreads, movingUnitsBetweenStoragesKeepsTheirSum) {
    constexpr int storageCount = 6;
    constexpr int threadCount = 8;
    constexpr int rounds = 20000;
    const char* const names[] = {"wood", "stone", "bread"};
    std::vector<std::unique_ptr<ThreadedStorage>> storages;
    std::atomic<uint64_t> notifications{0};
    for (int i = 0; i < storageCount; ++i) {
        storages.push_back(std::make_unique<ThreadedStorage>());
        storages.back()->setCapacity(400);
        storages.back()->changeFunctions.push_back([&notifications](ResourceList&) { notifications.fetch_add(1); });
        for (const char* name : names)
            storages.back()->depositReserved({{name, 50}});
    }
    std::atomic<uint64_t> moved{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&storages, &moved, &names, t] {
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
            for (int round = 0; round < rounds; ++round) {
                ThreadedStorage& from = *storages[random() % storageCount];
                ThreadedStorage& to = *storages[random() % storageCount];
                const std::string name = names[random() % 3];
                const unsigned count = 1 + random() % 3;
                const ResourceList list{{name, count}};
                from.appendPickReservation(name, -static_cast<int32_t>(count));
                const bool taken = from.retrieve(list);
                from.appendPickReservation(name, static_cast<int32_t>(count));
                if (!taken)
                    continue;
                to.appendPutReservation(name, static_cast<int32_t>(count));
                const bool put = to.deposit(list);
                to.appendPutReservation(name, -static_cast<int32_t>(count));
                if (!put)
                    from.depositReserved(list);
                else
                    moved.fetch_add(count);
                // Readers between the writers.
                to.getFreeSpace();
                from.getFirstResource();
                to.havePickReservationResources();
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    for (const char* name : names) {
        unsigned total = 0;
        for (const auto& storage : storages) {
            total += storage->getResourceCount(name);
            EXPECT_EQ(storage->getPutReservation(name), 0);
            EXPECT_EQ(storage->getPickReservation(name), 0);
        }
        EXPECT_EQ(total, 50u * storageCount) << name;
    }
    EXPECT_GT(moved.load(), 0u);
    EXPECT_GE(notifications.load(), 3u * storageCount + moved.load() / 3);
}

} // namespace
