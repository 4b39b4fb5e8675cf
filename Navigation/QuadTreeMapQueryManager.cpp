#include "Navigation/QuadTreeMapQueryManager.h"

namespace QNL {

QuadTreeMapQueryManager* QuadTreeMapQueryManager::getInstance() {
    // A local static, so that racing first calls make one pool.
    static QuadTreeMapQueryManager* const instance = TheSingleton<QuadTreeMapQueryManager>::getInstance();
    // The workers never end, so the queries their threads keep are taken back here too.
    static const struct IdleQueriesAtExit {
        ~IdleQueriesAtExit() { instance->releaseIdleQueries(); }
    } idleQueriesAtExit;
    return instance;
}

} // namespace QNL
