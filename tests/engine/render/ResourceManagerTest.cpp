#include "RenderTestSupport.h"

#include <engine/render/Graphics.h>
#include <engine/render/Resource.h>
#include <engine/render/ResourceManager.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using rendertest::logHas;

class Probe : public QNL::Resource {
public:
    explicit Probe(std::atomic<int>* deletions = nullptr) : deletions_(deletions) {}
    ~Probe() override {
        if (deletions_)
            ++*deletions_;
    }

private:
    std::atomic<int>* deletions_;
};

class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QNL::openLogFile()); }
};

// The entries' ids, read in index order.
template <class T> std::vector<uint32_t> resourceManagerTestIds(const QNL::ResourceManager<T>& registry) {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < registry.size(); ++i)
        ids.push_back(registry.get(i)->resourceId());
    return ids;
}

TEST_F(ResourceManagerTest, AddGivesIdsFromOneCounterAcrossRegistries) {
    QNL::ResourceManager<Probe> first("Probe");
    QNL::ResourceManager<QNL::Resource> second;
    EXPECT_EQ(second.typeName(), "class QNL::Resource");
    QNL::RefPtr<Probe> a = first.add(new Probe);
    QNL::RefPtr<QNL::Resource> b = second.add(new Probe);
    QNL::RefPtr<Probe> c = first.add(new Probe);
    EXPECT_EQ(b->resourceId(), a->resourceId() + 1);
    EXPECT_EQ(c->resourceId(), a->resourceId() + 2);
    EXPECT_EQ(a->refCount(), 2); // the caller's and the registry's
    EXPECT_EQ(first.count(), 2u);
    EXPECT_EQ(first.get(1), c);
    EXPECT_FALSE(first.get(2)); // past the end: nothing, never a stale read
}

TEST_F(ResourceManagerTest, TheFirstIdOfAProcessIsTwo) {
    EXPECT_EXIT(
        {
            QNL::testcontrols::setResourceIdCounter(1);
            QNL::ResourceManager<Probe> first;
            QNL::ResourceManager<QNL::Resource> second;
            const bool ok = first.add(new Probe)->resourceId() == 2 && second.add(new Probe)->resourceId() == 3;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ResourceManagerTest, RegistriesNameTheirTypes) {
    const struct {
        std::string actual;
        const char* expected;
    } cases[] = {
        {QNL::ResourceManager<QNL::BlendState>().typeName(), "class QNL::BlendState"},
        {QNL::ResourceManager<QNL::DepthStencilState>().typeName(), "class QNL::DepthStencilState"},
        {QNL::ResourceManager<QNL::SamplerState>().typeName(), "class QNL::SamplerState"},
        {QNL::ResourceManager<QNL::RasterState>().typeName(), "class QNL::RasterState"},
        {QNL::ResourceManager<QNL::TriMesh>().typeName(), "class QNL::TriMesh"},
        {QNL::ResourceManager<QNL::Texture>().typeName(), "class QNL::Texture"},
        {QNL::ResourceManager<QNL::MaterialSheme>().typeName(), "class QNL::MaterialSheme"},
        {QNL::ResourceManager<QNL::HardwareQuery>().typeName(), "class QNL::HardwareQuery"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST_F(ResourceManagerTest, FreeUnusedDropsWhatOnlyTheRegistryHoldsAndKeepsIdOrder) {
    std::atomic<int> deletions{0};
    QNL::ResourceManager<Probe> registry("Probe");
    std::vector<QNL::RefPtr<Probe>> kept;
    // Held: 0, 3, 4, 6; unused: 1, 2, 5, 7.
    for (int i = 0; i < 8; ++i) {
        QNL::RefPtr<Probe> probe = registry.add(new Probe(&deletions));
        if (i == 0 || i == 3 || i == 4 || i == 6)
            kept.push_back(probe);
    }
    EXPECT_EQ(registry.freeUnused(), 4u);
    EXPECT_EQ(deletions.load(), 4);
    ASSERT_EQ(registry.count(), 4u);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(registry.get(i), kept[i]) << i;
    EXPECT_EQ(registry.freeUnused(), 0u);
    kept.pop_back();
    EXPECT_EQ(registry.freeUnused(), 1u);
    EXPECT_EQ(deletions.load(), 5);
}

// A resource whose destruction waits until it is let go: the sweep holds the registry meanwhile.
class StuckProbe : public QNL::Resource {
public:
    StuckProbe(std::atomic<bool>& inside, std::atomic<bool>& letGo) : inside_(inside), letGo_(letGo) {}
    ~StuckProbe() override {
        inside_ = true;
        while (!letGo_)
            std::this_thread::yield();
    }

private:
    std::atomic<bool>& inside_;
    std::atomic<bool>& letGo_;
};

TEST_F(ResourceManagerTest, ACountWithABoundedWaitGivesUpWhileAnotherThreadHoldsTheRegistry) {
    std::atomic<bool> inside{false};
    std::atomic<bool> letGo{false};
    QNL::ResourceManager<QNL::Resource> registry;
    registry.add(new StuckProbe(inside, letGo));
    std::thread sweep([&] { registry.freeUnused(); });
    while (!inside)
        std::this_thread::yield();
    size_t count = 99;
    EXPECT_FALSE(registry.sizeWithin(std::chrono::milliseconds(20), count));
    EXPECT_EQ(count, 99u);
    letGo = true;
    sweep.join();
    EXPECT_TRUE(registry.sizeWithin(std::chrono::milliseconds(20), count));
    EXPECT_EQ(count, 0u);
}

TEST_F(ResourceManagerTest, SweepsOfUnusedRunsAtBothEndsLeaveTheRestFindableById) {
    // Which of ten entries stay held in each case.
    const std::vector<std::vector<bool>> cases = {
        {false, false, true, false, false, true, true, false, true, false},
        {true, false, false, false, false, false, false, false, false, true},
        {false, false, false, false, false, false, false, false, false, false},
        {true, true, true, true, true, true, true, true, true, true},
    };
    for (const std::vector<bool>& held : cases) {
        std::atomic<int> deletions{0};
        QNL::ResourceManager<Probe> registry;
        EXPECT_EQ(registry.freeUnused(), 0u); // empty
        std::vector<QNL::RefPtr<Probe>> kept;
        std::vector<uint32_t> dropped;
        for (bool hold : held) {
            QNL::RefPtr<Probe> probe = registry.add(new Probe(&deletions));
            if (hold)
                kept.push_back(probe);
            else
                dropped.push_back(probe->resourceId());
        }
        EXPECT_EQ(registry.freeUnused(), dropped.size());
        EXPECT_EQ(deletions.load(), static_cast<int>(dropped.size()));
        std::vector<uint32_t> keptIds;
        for (const auto& probe : kept) {
            keptIds.push_back(probe->resourceId());
            EXPECT_EQ(registry.getById(probe->resourceId()), probe);
        }
        EXPECT_EQ(resourceManagerTestIds(registry), keptIds);
        for (uint32_t id : dropped)
            EXPECT_FALSE(registry.getById(id)) << id;
    }
}

TEST_F(ResourceManagerTest, GetByIdFindsOnlyRegisteredIds) {
    QNL::ResourceManager<Probe> registry;
    EXPECT_FALSE(registry.getById(2)); // empty
    QNL::RefPtr<Probe> a = registry.add(new Probe);
    QNL::RefPtr<Probe> b = registry.add(new Probe);
    EXPECT_EQ(registry.getById(a->resourceId()), a);
    EXPECT_EQ(registry.getById(b->resourceId()), b);
    EXPECT_FALSE(registry.getById(b->resourceId() + 1)); // never handed out
    EXPECT_FALSE(registry.getById(0));
    b.reset();
    registry.freeUnused();
    EXPECT_FALSE(registry.getById(a->resourceId() + 1));
}

TEST_F(ResourceManagerTest, ConcurrentAddsKeepIdOrder) {
    QNL::ResourceManager<Probe> shared;
    QNL::ResourceManager<Probe> other;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i)
                (t % 2 ? other : shared).add(new Probe);
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<uint32_t> ids = resourceManagerTestIds(shared);
    ASSERT_EQ(ids.size(), 600u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    for (uint32_t id : ids)
        ASSERT_TRUE(shared.getById(id)) << id;
}

TEST_F(ResourceManagerTest, ClearReleasesReferencesButHeldObjectsLiveOn) {
    std::atomic<int> deletions{0};
    QNL::RefPtr<Probe> held;
    {
        QNL::ResourceManager<Probe> registry("Probe");
        held = registry.add(new Probe(&deletions));
        registry.add(new Probe(&deletions));
        registry.clear();
        EXPECT_EQ(registry.count(), 0u);
        EXPECT_EQ(deletions.load(), 1);
        registry.add(new Probe(&deletions));
    } // the destructor clears as well
    EXPECT_EQ(deletions.load(), 2);
    EXPECT_EQ(held->refCount(), 1);
}

TEST_F(ResourceManagerTest, ReachingTheIdLimitStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QNL::ResourceManager<Probe> registry("Probe");
            QNL::testcontrols::setResourceIdCounter(65534);
            registry.add(new Probe);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("Resource limit reached"));
    // The line names the registry's source and line, as the registries' add does.
    std::ifstream in("log.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Resource limit reached\t[ResourceManager | 64] \n"), std::string::npos);
}

TEST_F(ResourceManagerTest, TheLastIdBeforeTheLimitIsHandedOut) {
    EXPECT_EXIT(
        {
            QNL::ResourceManager<Probe> registry;
            QNL::testcontrols::setResourceIdCounter(0xFFFD);
            std::exit(registry.add(new Probe)->resourceId() == 0xFFFE ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
