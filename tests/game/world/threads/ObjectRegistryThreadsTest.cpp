// Objects made and ended on several threads while a load turns the id registration on and
// off: the registration's set and its flag are never touched unguarded (run under TSan), and
// every object made takes an id of its own.
#include <game/world/BaseObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

class Thing : public BaseObject {
public:
    Thing() : BaseObject(0) {}
    std::string getLuaClassName() const override { return "Thing"; }
    LuaMachine* getLuaMachine() const override { return nullptr; }
};

TEST(ObjectRegistryThreads, objectsComeAndGoWhileTheRegistrationTurnsOnAndOff) {
    constexpr int threadCount = 4;
    constexpr int each = 3000;
    std::atomic<bool> go{false};
    std::atomic<int> running{threadCount};
    std::vector<std::vector<ObjectUID>> taken(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            // Some live on across several switches of the registration.
            std::vector<std::unique_ptr<Thing>> kept;
            for (int i = 0; i < each; ++i) {
                kept.push_back(std::make_unique<Thing>());
                taken[static_cast<size_t>(t)].push_back(kept.back()->getUID());
                if (kept.size() > 16)
                    kept.erase(kept.begin());
            }
            running.fetch_sub(1);
        });
    go = true;
    while (running.load() != 0) {
        beginUidRegistration();
        std::this_thread::yield();
        cancelUidRegistration();
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<ObjectUID> all;
    for (const auto& ids : taken)
        all.insert(ids.begin(), ids.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(threadCount * each));
    EXPECT_EQ(all.count(0), 0u);
}

} // namespace
