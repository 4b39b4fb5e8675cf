// A pool of path-search queries of one node type: hands a query to one search at a time and
// takes it back, creating a new one only when every query is in use; the query freed last is
// handed out first. The map grid owns a pool of grid queries; the process shares one pool of
// quad-tree queries (QuadTreeMapQueryManager).
//
// Threads: getQuery and freeQuery take the pool's lock and may come from any thread; a query
// that is handed out is used by its holder without a lock. clear takes no lock: it runs only
// when no search can use the pool.
#pragma once

#include "Navigation/PathQuery.h"

#include <boost/noncopyable.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <vector>

namespace QNL {

template <typename Node> class PathQueryManager : private boost::noncopyable {
public:
    using Query = PathQuery<Node>;

    PathQueryManager() = default;
    // Runs clear: stops the program while a query is still handed out.
    virtual ~PathQueryManager();

    // A free query, or a new one when none is free; never null. The caller owns it until
    // freeQuery.
    Query* getQuery();
    // Resets the query's lists; a query of this pool that is handed out becomes free again,
    // any other pointer is left alone.
    void freeQuery(Query* query);
    // Deletes every query; stops the program while one is handed out.
    void clear();

    // Queries of each list, for the pool's users and tests.
    size_t freeCount() const;
    size_t busyCount() const;

protected:
    Query* createQuery();
    // Deletes the free queries, leaving those handed out to their holders.
    void deleteFreeQueries();

private:
    mutable boost::mutex mutex;
    std::vector<Query*> freeQueries;
    // In the order they were handed out.
    std::vector<Query*> busyQueries;
};

using GridPathQueryManager = PathQueryManager<int32_t>;

extern template class PathQueryManager<int32_t>;
extern template class PathQueryManager<const QuadTreeOptimized*>;

} // namespace QNL
