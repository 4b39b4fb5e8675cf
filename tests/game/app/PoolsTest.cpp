// The pooled classes: every object is a cell of its class's pool, blocks have the pool's
// size, released cells come back first, and live counters follow the objects.
#include "Navigation/MapQuadTree.h"
#include "Navigation/QuadTree.h"
#include "Navigation/QuadTreeOptimized.h"
#include "engine/material/Material.h"
#include "engine/material/MaterialSheme.h"
#include "engine/material/Shader.h"
#include "game/citizens/AiTask.h"
#include "game/world/Animal.h"
#include "game/map/HouseDataCachePool.h"
#include "game/citizens/Human.h"
#include "Navigation/PathQuery.h"
#include "game/citizens/TaskScript.h"
#include "game/citizens/TaskWait.h"
#include "game/config/AnimalConfig.h"

#include <engine/core/MemoryHolder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;

namespace {

// A kind without a script class: its animals make no script calls.
const AnimalConfig poolsTestKind{};

// Makes objects until the pool takes a new block; the block's payload size and the number
// of objects that one block served (those made after the block came, the first included).
struct BlockProbe {
    uint32_t payload = 0;
    size_t cells = 0;
};

template <class T, class Lock, class Make>
BlockProbe probeBlock(FixedObjectPool<Lock>& pool, size_t limit, Make make) {
    std::vector<std::unique_ptr<T>> objects;
    const uint32_t before = pool.memoryHolder().total();
    while (pool.memoryHolder().total() == before && objects.size() < limit)
        objects.emplace_back(make());
    BlockProbe probe;
    probe.payload = pool.memoryHolder().total() - before - MemoryHolder::kBlockHeaderSize;
    // Fill the rest of the new block.
    probe.cells = 1;
    const uint32_t withBlock = pool.memoryHolder().total();
    for (;;) {
        objects.emplace_back(make());
        if (pool.memoryHolder().total() != withBlock)
            break;
        ++probe.cells;
    }
    return probe;
}

TEST(ObjectPools, noPoolTakesABlockBeforeItsFirstObject) {
    // A fresh process: the child runs this test alone.
    EXPECT_EXIT(
        {
            const bool anyBlock =
                Animal::pool.memoryHolder().hasBlocks() || Human::pool.memoryHolder().hasBlocks() ||
                AiTaskPool::pool().memoryHolder().hasBlocks() ||
                HouseDataCachePool::instance.memoryHolder().hasBlocks() ||
                pathQueryPool.memoryHolder().hasBlocks() ||
                QuadTree::pool.memoryHolder().hasBlocks() || Shader::pool.memoryHolder().hasBlocks() ||
                Material::pool.memoryHolder().hasBlocks() || MaterialSheme::pool.memoryHolder().hasBlocks();
            std::exit(anyBlock ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ObjectPools, blocksHaveTheSizeOfTheirPool) {
    const struct {
        const char* pool;
        std::function<BlockProbe()> probe;
        uint32_t blockSize;
    } cases[] = {
        {"Animal", [] { return probeBlock<Animal>(Animal::pool, 1u << 22, [] { return new Animal(false, 0, &poolsTestKind, ""); }); },
         4194304u},
        {"Human", [] { return probeBlock<Human>(Human::pool, 1u << 22, [] { return new Human; }); },
         4194304u},
        {"AiTask", [] { return probeBlock<AiTask>(AiTaskPool::pool(), 1u << 20, [] { return new TaskWait(nullptr, 0); }); },
         1048576u},
        {"HouseDataCache",
         [] {
             // Raw cells: the map constructs its caches in them.
             HouseDataCachePool& pool = HouseDataCachePool::instance;
             std::vector<void*> cells;
             const uint32_t before = pool.memoryHolder().total();
             while (pool.memoryHolder().total() == before)
                 cells.push_back(pool.acquire());
             BlockProbe probe;
             probe.payload = pool.memoryHolder().total() - before - MemoryHolder::kBlockHeaderSize;
             for (void* cell : cells)
                 pool.release(cell);
             return probe;
         },
         1048576u},
        {"PathQuery",
         [] {
             return probeBlock<QuadTreePathQuery>(pathQueryPool, 1u << 16, [] { return new QuadTreePathQuery; });
         },
         8192u},
        {"Shader",
         [] {
             return probeBlock<Shader>(Shader::pool, 1u << 16, [] { return new Shader("", "s.hlsl", "main", "ps_5_0"); });
         },
         131072u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.probe().payload, c.blockSize) << c.pool;
}

TEST(ObjectPools, aTaskBlockHoldsCellsOf192Bytes) {
    const BlockProbe probe = probeBlock<AiTask>(AiTaskPool::pool(), 1u << 20, [] { return new TaskWait(nullptr, 0); });
    EXPECT_EQ(probe.cells, 1048576u / 192u);
}

TEST(ObjectPools, materialBlocksHold1024Objects) {
    const BlockProbe shemes =
        probeBlock<MaterialSheme>(MaterialSheme::pool, 1u << 12, [] { return new MaterialSheme("sheme"); });
    EXPECT_EQ(shemes.cells, 1024u);
    EXPECT_EQ(shemes.payload, 1024u * sizeof(MaterialSheme));
    const BlockProbe materials =
        probeBlock<Material>(Material::pool, 1u << 12, [] { return new Material(); });
    EXPECT_EQ(materials.cells, 1024u);
    EXPECT_EQ(materials.payload, 1024u * sizeof(Material));
}

TEST(ObjectPools, quadTreeNodesComeFromTheirPool) {
    const int32_t before = QuadTree::pool.inUse();
    {
        QuadTree root(nullptr, QuadRect(0.0f, 0.0f, 64.0f, 64.0f), 1, 0);
        root.initChilds(false);
        root.childs[3]->initChilds(false);
        EXPECT_EQ(QuadTree::pool.inUse(), before + 8);
        EXPECT_EQ(root.childs[3]->childs[0]->rect.width(), 16.0f);
    }
    EXPECT_EQ(QuadTree::pool.inUse(), before);
    EXPECT_EQ(QuadTree::pool.memoryHolder().total(), 16777216u + MemoryHolder::kBlockHeaderSize);
}

TEST(ObjectPools, animalsAndCitizensStartOnMultiplesOf8AndReuseTheLastReleasedCell) {
    auto check = [](auto make, auto& pool, const char* what) {
        SCOPED_TRACE(what);
        const int32_t inUse = pool.inUse();
        auto* first = make();
        auto* second = make();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 8, 0u);
        EXPECT_EQ(pool.inUse(), inUse + 2);
        void* const freed = first;
        delete first;
        EXPECT_EQ(pool.inUse(), inUse + 1);
        auto* again = make();
        EXPECT_EQ(static_cast<void*>(again), freed);
        delete again;
        delete second;
        EXPECT_EQ(pool.inUse(), inUse);
    };
    check([] { return new Animal(false, 0, &poolsTestKind, ""); }, Animal::pool, "Animal");
    check([] { return new Human; }, Human::pool, "Human");
    check([] { return new QuadTreePathQuery; }, pathQueryPool, "PathQuery");
}

TEST(ObjectPools, liveCountersFollowTheObjects) {
    const uint64_t animals = Animal::liveCount, humans = Human::liveCount, tasks = AiTask::taskCounter;
    {
        Animal onStack(false, 0, &poolsTestKind, "");
        auto pooled = std::make_unique<Animal>(false, 0, &poolsTestKind, "");
        Human human;
        TaskWait task(nullptr, 0);
        EXPECT_EQ(Animal::liveCount, animals + 2);
        EXPECT_EQ(Human::liveCount, humans + 1);
        EXPECT_EQ(AiTask::taskCounter, tasks + 1);
    }
    EXPECT_EQ(Animal::liveCount, animals);
    EXPECT_EQ(Human::liveCount, humans);
    EXPECT_EQ(AiTask::taskCounter, tasks);
}

TEST(ObjectPools, callbackNamesAreFilledOnFirstUse) {
    EXPECT_EQ(Animal::getLuafuncNames(), (std::vector<std::string>{"update", "action"}));
    EXPECT_EQ(Human::getLuafuncNames(), (std::vector<std::string>{"surviveUpdate", "noworkUpdate"}));
}

TEST(ScriptTasks, olderTaskNamesMapToTheirClasses) {
    const struct {
        const char* name;
        const char* owner;
        const char* expected;
    } cases[] = {
        {"taskEat", "Human", "EatTask"},
        {"taskIgnoreSuviveUpdate", "Human", "IgnoreSurviveUpdateTask"},
        {"taskClearInventory", "Human", "ClearInventoryTask"},
        {"KillAnimalTask", "Human", "KillTask"},
        {"taskKillAnimal", "Wolf", "PredationTask"},
        {"KillTask", "Fox", "PredationTask"},
        {"KillTask", "Bear", "KillTask"},
        {"MyOwnTask", "Human", "MyOwnTask"},
        {"", "Human", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskScript::fixedName(c.name, c.owner), c.expected) << c.name << " of " << c.owner;
    EXPECT_EQ(scriptTaskTable.size(), 16u);
}

TEST(OptimizedTreeArena, everyBuildStartsAtTheBufferStartAndPlacesBackToBack) {
    OptimizedTreeArena& arena = optimizedTreeArena;
    arena.reset();
    void* first = arena.take(32);
    EXPECT_EQ(first, arena.data());
    void* second = arena.take(8);
    EXPECT_EQ(second, arena.data() + 32);
    EXPECT_EQ(arena.used(), 40u);
    arena.reset();
    EXPECT_EQ(arena.take(8), arena.data());
    arena.reset();
}

} // namespace
