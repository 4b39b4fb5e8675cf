// The sort jobs of render queues: readiness after the culling jobs, the parts they sort, the
// merge of the quarters, and the chain the frame posts.
#include <game/render/RenderJobs.h>

#include <engine/jobs/AsyncJob.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using QNL::JobList;
using QNL::RenderItem;
using QNL::RenderQueue;

// A job that only marks itself done when executed.
class NoopJob : public QNL::AsyncJob {
public:
    NoopJob() : AsyncJob("noop") {}
    void Run() override {}
};

// Fills the queue with n items keyed by pseudo-random raster states below keys; instance x is
// the fill position, so equal keys can be told apart.
void fill(RenderQueue& queue, uint32_t n, uint16_t keys, unsigned seed) {
    std::mt19937 random(seed);
    queue.clear();
    for (uint32_t i = 0; i < n; ++i) {
        RenderItem& item = queue.getItems()[queue.count++];
        item = RenderItem();
        item.rasterState = uint16_t(random() % keys);
        item.instance.translation[0] = float(i);
    }
}

bool sorted(const RenderItem* first, const RenderItem* last) {
    for (const RenderItem* item = first + 1; item < last; ++item)
        if (RenderItem::keyLess(*item, item[-1]))
            return false;
    return true;
}

TEST(RenderQueueSort, SortJobsWaitForEveryCullingJobAndReleaseThem) {
    auto queue = std::make_unique<RenderQueue>();
    JobList culls{std::make_shared<NoopJob>(), std::make_shared<NoopJob>()};
    JobList all, sorts, finals;
    const std::shared_ptr<QNL::AsyncJob> last = QNL::chainRenderQueueSort(culls, queue.get(), all, sorts, finals, false);
    EXPECT_EQ(all, culls);
    EXPECT_TRUE(sorts.empty());
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0], last);
    EXPECT_EQ(last->getName(), "PartialSort");
    EXPECT_FALSE(last->isReady());
    culls[1]->execute();
    EXPECT_FALSE(last->isReady());
    culls[0]->execute();
    EXPECT_TRUE(last->isReady());
    EXPECT_TRUE(static_cast<QNL::PartialSort*>(last.get())->dependencies().empty());
}

TEST(RenderQueueSort, FourWaySortsQuartersAndMergesThemStably) {
    const struct {
        uint32_t n;
        uint16_t keys;
    } cases[] = {{0, 1}, {1, 1}, {3, 2}, {1000, 7}, {1024, 3}, {1025, 5}, {4099, 2}, {30000, 500}};
    auto queue = std::make_unique<RenderQueue>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        fill(*queue, c.n, c.keys, c.n);
        JobList culls{std::make_shared<NoopJob>()};
        JobList all, sorts, finals;
        const auto merge = QNL::chainRenderQueueSort(culls, queue.get(), all, sorts, finals, true);
        ASSERT_EQ(sorts.size(), 4u);
        ASSERT_EQ(finals.size(), 1u);
        EXPECT_EQ(merge->getName(), "MergeSorted");
        EXPECT_FALSE(merge->isReady());
        culls[0]->execute();
        for (uint32_t part = 0; part < 4; ++part) {
            auto* sort = static_cast<QNL::PartialSort*>(sorts[part].get());
            EXPECT_EQ(sort->part, part);
            EXPECT_EQ(sort->parts, 4u);
            ASSERT_TRUE(sort->isReady());
            sort->execute();
            const uint32_t first = part * c.n / 4, last = (part + 1) * c.n / 4;
            EXPECT_TRUE(sorted(queue->getItems() + first, queue->getItems() + last)) << part;
        }
        ASSERT_TRUE(merge->isReady());
        merge->execute();
        EXPECT_EQ(queue->size(), c.n);
        ASSERT_TRUE(sorted(queue->getItems(), queue->getItems() + c.n));
        if (c.n <= 1024)
            continue;
        // Past 1024 items the quarters are merged: equal keys keep the lower quarter first.
        const auto quarter = [&](float position) {
            const uint32_t p = uint32_t(position);
            return p < c.n / 4 ? 0 : p < c.n / 2 ? 1 : p < 3 * c.n / 4 ? 2 : 3;
        };
        for (uint32_t i = 1; i < c.n; ++i) {
            const RenderItem& a = queue->getItems()[i - 1];
            const RenderItem& b = queue->getItems()[i];
            if (RenderItem::keyEqual(a, b)) {
                ASSERT_LE(quarter(a.instance.translation[0]), quarter(b.instance.translation[0])) << i;
            }
        }
    }
}

TEST(RenderQueueSort, OneSortOrdersTheWholeQueue) {
    auto queue = std::make_unique<RenderQueue>();
    fill(*queue, 5000, 40, 9);
    JobList all, sorts, finals;
    const auto sort = QNL::chainRenderQueueSort({}, queue.get(), all, sorts, finals, false);
    ASSERT_TRUE(sort->isReady());
    sort->execute();
    EXPECT_TRUE(sorted(queue->getItems(), queue->getItems() + 5000));
}

} // namespace
