#include "RenderTestSupport.h"

#include <engine/render/DebugResourceNameHolder.h>
#include <engine/render/Resource.h>
#include <engine/render/ResourceLock.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <utility>

namespace {

using rendertest::logHas;

class ResourceTestProbe : public QNL::Resource {
public:
    explicit ResourceTestProbe(std::atomic<int>* deletions = nullptr) : deletions_(deletions) {}
    ~ResourceTestProbe() override {
        if (deletions_)
            ++*deletions_;
    }

private:
    std::atomic<int>* deletions_;
};

// The two thread ids of the one "Double lock" line in the log; empty when the log has no
// such line or the line has another form.
std::pair<std::string, std::string> resourceTestDoubleLockIds() {
    const std::string head = "Double lock [curr thread:", middle = " , prev thread: ";
    for (const std::string& message : testsupport::logMessages()) {
        if (message.rfind(head, 0) != 0 || message.back() != ']')
            continue;
        const size_t split = message.find(middle);
        if (split == std::string::npos)
            continue;
        const std::string current = message.substr(head.size(), split - head.size());
        const std::string previous = message.substr(split + middle.size(), message.size() - 1 - split - middle.size());
        if (current.find_first_not_of("0123456789") == std::string::npos &&
            previous.find_first_not_of("0123456789") == std::string::npos)
            return {current, previous};
    }
    return {};
}

class ResourceLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QNL::openLogFile()); }
};

TEST_F(ResourceLockTest, BalancedLocksLeaveTheResourceFreeForAnyThread) {
    ResourceTestProbe probe;
    EXPECT_FALSE(probe.isLoaded());
    probe.lock();
    EXPECT_EQ(probe.lockCount(), 1);
    EXPECT_EQ(probe.lockThread(), QNL::Resource::currentThreadId());
    EXPECT_EQ(probe.unlock(), 0);
    EXPECT_EQ(probe.lockCount(), 0);

    uint64_t otherId = 0;
    std::thread([&] {
        otherId = QNL::Resource::currentThreadId();
        QNL::ResourceLock lock(&probe);
        EXPECT_EQ(lock.get(), &probe);
        EXPECT_EQ(probe.lockCount(), 1);
    }).join();
    EXPECT_EQ(probe.lockCount(), 0);
    EXPECT_EQ(probe.lockThread(), otherId);
    EXPECT_NE(otherId, QNL::Resource::currentThreadId());
    EXPECT_FALSE(testsupport::logContains("Double lock"));
}

TEST_F(ResourceLockTest, ANullGuardLocksNothing) {
    QNL::ResourceLock none(nullptr);
    EXPECT_EQ(none.get(), nullptr);
}

TEST_F(ResourceLockTest, ANestedLockOnTheSameThreadStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            ResourceTestProbe probe;
            QNL::ResourceLock outer(&probe);
            QNL::ResourceLock inner(&probe);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const auto ids = resourceTestDoubleLockIds();
    EXPECT_FALSE(ids.first.empty());
    EXPECT_EQ(ids.first, ids.second);
}

TEST_F(ResourceLockTest, OverlappingUseFromTwoThreadsStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            ResourceTestProbe probe;
            QNL::ResourceLock held(&probe);
            std::thread([&] { QNL::ResourceLock second(&probe); }).join();
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    // The line names the second thread and the holder.
    const auto ids = resourceTestDoubleLockIds();
    EXPECT_FALSE(ids.first.empty());
    EXPECT_FALSE(ids.second.empty());
    EXPECT_NE(ids.first, ids.second);
}

TEST_F(ResourceLockTest, AnUnlockOfAFreeResourceStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            ResourceTestProbe probe;
            probe.unlock();
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("Unlock error!"));
}

TEST(ResourceCountTest, TheLastReferenceDestroysOnceOnWhicheverThreadDropsIt) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> deletions{0};
        QNL::RefPtr<ResourceTestProbe> first(new ResourceTestProbe(&deletions));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            QNL::RefPtr<ResourceTestProbe> copy = first;
            threads.emplace_back([copy]() mutable {
                for (int i = 0; i < 100; ++i) {
                    QNL::RefPtr<ResourceTestProbe> more = copy;
                }
                copy.reset();
            });
        }
        first.reset();
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(deletions.load(), 1);
    }
}

TEST(ResourceNameTest, TheNarrowNameKeepsTheLowByteOfEachCharacter) {
    ResourceTestProbe probe;
    probe.setName(L"Textures/caf\u00e9\u4E2D.dds");
    EXPECT_EQ(probe.getName(), L"Textures/caf\u00e9\u4E2D.dds");
    EXPECT_EQ(probe.getNarrowName(), "Textures/caf\xE9\x2D.dds");
}

class DebugNameTest : public rendertest::RenderTest {
protected:
    ID3D11DeviceChild* object() { return graphics().samplerPointWrap->get(); }
};

TEST_F(DebugNameTest, NamesAreStoredOnTheObjectAndReadBack) {
    ResourceTestProbe holder;
    const struct {
        std::string name;
        std::string readBack;
    } cases[] = {
        {"point sampler", "point sampler"},
        {"", ""},
        {std::string(256, 'n'), std::string(256, 'n')},
        {std::string(257, 'n'), ""}, // set, but too long to read back
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(holder.setName(object(), c.name));
        EXPECT_EQ(QNL::DebugResourceNameHolder::getName(object()), c.readBack) << c.name.size();
    }
    EXPECT_EQ(holder.namedObject(), object());
}

TEST_F(DebugNameTest, TheWideFormKeepsTheLowByteOfEachCharacter) {
    QNL::DebugResourceNameHolder holder;
    holder.setName(object(), std::wstring(L"caf\u00e9 \u4E2D"));
    EXPECT_EQ(QNL::DebugResourceNameHolder::getName(object()), "caf\xE9 \x2D");
}

TEST_F(DebugNameTest, ANullObjectIsLoggedAndNothingIsNamed) {
    QNL::DebugResourceNameHolder holder;
    EXPECT_FALSE(holder.setName(nullptr, std::string("lost")));
    EXPECT_TRUE(logHas("resource [lost] in null. Set Name FAILED!"));
    EXPECT_EQ(holder.namedObject(), nullptr);
    EXPECT_EQ(QNL::DebugResourceNameHolder::getName(nullptr), "");
}

} // namespace
