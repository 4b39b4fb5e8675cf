// The heap hands its entries out in the order of std::priority_queue under std::greater, equal
// keys included, whatever the mix of pushes and pops.
#include "Navigation/LeastKeyHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

using namespace QNL;

namespace {

struct Entry {
    float key;
    uint32_t id;
    bool operator>(const Entry& other) const { return key > other.key; }
};

TEST(LeastKeyHeapTest, popsInTheOrderOfThePriorityQueueTiesIncluded) {
    const struct {
        const char* name;
        uint32_t keys;   // distinct keys drawn from: few make many ties
        uint32_t pushes; // pushes in a row at most before a pop
    } cases[] = {{"all tied", 1, 4},
                 {"many ties", 5, 3},
                 {"some ties", 40, 3},
                 {"few ties", 100000, 2},
                 {"long runs of pushes", 7, 40}};
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            LeastKeyHeap<Entry> heap;
            std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> want;
            uint32_t next = 0;
            for (int round = 0; round < 400; ++round) {
                const uint32_t pushes = random() % (c.pushes + 1);
                for (uint32_t i = 0; i < pushes; ++i) {
                    const Entry entry{static_cast<float>(random() % c.keys) * 0.5f, next++};
                    heap.push(entry);
                    want.push(entry);
                }
                const uint32_t pops = random() % 3;
                for (uint32_t i = 0; i < pops && !want.empty(); ++i) {
                    ASSERT_FALSE(heap.empty());
                    ASSERT_EQ(heap.top().id, want.top().id) << "round " << round;
                    heap.pop();
                    want.pop();
                }
                ASSERT_EQ(heap.size(), want.size());
            }
            while (!want.empty()) {
                ASSERT_EQ(heap.top().id, want.top().id);
                heap.pop();
                want.pop();
            }
            EXPECT_TRUE(heap.empty());
        }
    }
}

} // namespace
