// A pool of path-search queries: hands a query to one search at a time and takes it back,
// creating a new one only when every query is in use; the query freed last is handed out
// first. (The least the map quad tree's searches need: the pool of quad-tree queries; the
// pool of the path grid comes with the path search.)
//
// Threads: getQuery and freeQuery take the pool's lock and may come from any thread; a query
// that is handed out is used by its holder without a lock.
#pragma once

#include <mutex>
#include <vector>

namespace QNL {

class PathQuery;

class PathQueryManager {
public:
    PathQueryManager() = default;
    // Stops the program while a query is still handed out.
    virtual ~PathQueryManager();
    PathQueryManager(const PathQueryManager&) = delete;
    PathQueryManager& operator=(const PathQueryManager&) = delete;

    // A free query, or a new one when none is free; never null. The caller owns it until
    // freeQuery.
    PathQuery* getQuery();
    // Resets the query's lists; a query of this pool that is handed out becomes free again,
    // any other pointer is left alone.
    void freeQuery(PathQuery* query);
    // Deletes every query; stops the program while one is handed out.
    void clear();

    // Queries of each list, for the pool's users and tests.
    size_t freeCount() const;
    size_t busyCount() const;

protected:
    PathQuery* createQuery();
    // Deletes the free queries, leaving those handed out to their holders.
    void deleteFreeQueries();

private:
    mutable std::mutex mutex;
    std::vector<PathQuery*> freeQueries;
    std::vector<PathQuery*> busyQueries;
};

} // namespace QNL
