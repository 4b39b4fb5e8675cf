#include "game/map/UpdatePathJob.h"

#include <Navigation/PathQuery.h>
#include <Navigation/QuadTreeMapQueryManager.h>

#include <engine/core/Guarded.h>

#include <string>

namespace QNL {

void UpdatePathJob::Run() {
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    auto* query = pool->getQuery();
    std::atomic<int32_t>* next = index();
    try {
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
    pool->freeQuery(query);
}

} // namespace QNL
