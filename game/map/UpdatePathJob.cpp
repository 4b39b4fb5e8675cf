#include "game/map/UpdatePathJob.h"

#include <Navigation/PathQuery.h>
#include <Navigation/QuadTreeMapQueryManager.h>

#include <engine/core/Guarded.h>

#include <string>

namespace QNL {

namespace {

// The query a thread's path jobs search with, kept from the process's pool by the thread's
// first job and given back when the thread ends: the many small jobs of a step do not queue
// at the pool's lock. The workers never end, so the pool takes the kept queries back itself
// (the map release, the exit); a job after that keeps a new one.
class ThreadPathQuery {
public:
    ~ThreadPathQuery() {
        if (query_)
            QuadTreeMapQueryManager::getInstance()->returnKeptQuery(query_, round_);
    }

    QuadTreePathQuery* get() {
        QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
        if (!query_ || !pool->keptRoundIs(round_))
            query_ = pool->keepQuery(round_);
        return query_;
    }

private:
    QuadTreePathQuery* query_ = nullptr;
    uint32_t round_ = 0;
};

thread_local ThreadPathQuery threadPathQuery;

} // namespace

void UpdatePathJob::Run() {
    std::atomic<int32_t>* next = index();
    try {
        QuadTreePathQuery* query = threadPathQuery.get();
        for (;;) {
            const int32_t i = next->fetch_add(1);
            if (static_cast<uint32_t>(i) >= count())
                break;
            try {
                QuadTreePath* path = items()[i];
                if (leastFound_ && path->lowerBound > leastFound_->get()) {
                    path->deferred = true;
                    continue;
                }
                if (path->findPath(query, false, 0.0f) && leastFound_)
                    leastFound_->offer(path->getLength());
            } catch (...) {
                failCurrentStep(QNL_HERE, "UpdatePathJob.Run(findPath " + wideToNarrow(wideName()) +
                                              ", idx: " + std::to_string(i) + "/" + std::to_string(count()) + ")");
            }
        }
    } catch (...) {
        failCurrentStep(QNL_HERE, "UpdatePathJob.Run(" + wideToNarrow(wideName()) + ")");
    }
}

} // namespace QNL
