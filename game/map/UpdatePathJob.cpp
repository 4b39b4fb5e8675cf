#include "game/map/UpdatePathJob.h"

#include <Navigation/PathQuery.h>
#include <Navigation/QuadTreeMapQueryManager.h>

#include <engine/core/Guarded.h>

#include <string>

namespace QNL {

namespace {

// The query a thread's path jobs search with, taken from the process's pool by the thread's
// first job and given back when the thread ends: the many small jobs of a step do not queue
// at the pool's lock.
class ThreadPathQuery {
public:
    ~ThreadPathQuery() {
        if (query_)
            QuadTreeMapQueryManager::getInstance()->freeQuery(query_);
    }

    QuadTreePathQuery* get() {
        if (!query_)
            query_ = QuadTreeMapQueryManager::getInstance()->getQuery();
        return query_;
    }

private:
    QuadTreePathQuery* query_ = nullptr;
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
                items()[i]->findPath(query, false, 0.0f);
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
