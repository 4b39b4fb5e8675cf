#include "RenderTestSupport.h"

#include <engine/render/Resource.h>
#include <engine/render/ResourceLock.h>
#include <engine/render/ResourceManager.h>

#include <atomic>
#include <csignal>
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

TEST_F(ResourceManagerTest, AddGivesIdsFromOneCounterAcrossRegistries) {
    QNL::ResourceManager<Probe> first("Probe");
    QNL::ResourceManager<QNL::Resource> second("Resource");
    EXPECT_EQ(first.typeName(), "class QNL::Probe");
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
}

TEST_F(ResourceManagerTest, ResourceLockIsRecursiveAndLogsASecondThread) {
    Probe probe;
    {
        QNL::ResourceLock outer(&probe);
        QNL::ResourceLock inner(&probe);
        EXPECT_EQ(probe.lockCount(), 2);
        EXPECT_EQ(outer.get(), &probe);
    }
    EXPECT_EQ(probe.lockCount(), 0);

    std::atomic<bool> entered{false};
    std::thread other;
    {
        QNL::ResourceLock held(&probe);
        other = std::thread([&] {
            QNL::ResourceLock waiting(&probe);
            entered = true;
        });
        // The other thread logs before it waits; the line shows it has come that far.
        while (!testsupport::logContains("Double lock [curr thread:"))
            std::this_thread::yield();
        EXPECT_FALSE(entered.load());
    }
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(probe.lockCount(), 0);
}

TEST_F(ResourceManagerTest, NullLockTouchesNothingAndAStrayUnlockIsLogged) {
    { QNL::ResourceLock none(nullptr); }
    Probe probe;
    probe.unlock();
    EXPECT_TRUE(logHas("Unlock error!"));
    EXPECT_EQ(probe.lockCount(), 0);
}

} // namespace
