#include "Navigation/QuadTreeMapQueryManager.h"

namespace QNL {

QuadTreeMapQueryManager* QuadTreeMapQueryManager::getInstance() {
    // Never destroyed: searches may run until the process ends. The free queries go at exit,
    // before the blocks of the query objects' pool.
    static QuadTreeMapQueryManager* const instance = new QuadTreeMapQueryManager;
    static const struct FreeQueriesAtExit {
        ~FreeQueriesAtExit() { instance->deleteFreeQueries(); }
    } freeQueriesAtExit;
    return instance;
}

} // namespace QNL
