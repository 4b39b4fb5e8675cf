// The one pool of quad-tree search queries of the process, made on first use and kept to
// its end.
//
// Threads: the first getInstance is safe from any thread; the pool locks itself.
#pragma once

#include "Navigation/PathQueryManager.h"

#include <engine/core/TheSingleton.h>

namespace QNL {

class QuadTreeMapQueryManager : public PathQueryManager<const QuadTreeOptimized*>,
                                public TheSingleton<QuadTreeMapQueryManager> {
public:
    // The one pool, never null. Never destroyed: searches may run until the process ends; its
    // free and kept queries go at exit, before the blocks of the query objects' pool.
    static QuadTreeMapQueryManager* getInstance();
    // Deletes the queries that no search holds, the free and the kept ones (the map release,
    // while no path job runs); the next searches make new ones.
    void releaseIdleQueries() {
        deleteFreeQueries();
        deleteKeptQueries();
    }

private:
    friend class TheSingleton<QuadTreeMapQueryManager>;
    QuadTreeMapQueryManager() = default;
};

} // namespace QNL
