#include "Navigation/QuadTreeMapQueryManager.h"

namespace QNL {

QuadTreeMapQueryManager* QuadTreeMapQueryManager::getInstance() {
    // A local static, so that racing first calls make one pool.
    static QuadTreeMapQueryManager* const instance = TheSingleton<QuadTreeMapQueryManager>::getInstance();
    static const struct FreeQueriesAtExit {
        ~FreeQueriesAtExit() { instance->deleteFreeQueries(); }
    } freeQueriesAtExit;
    return instance;
}

} // namespace QNL
