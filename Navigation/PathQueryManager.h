// A pool of path-search queries of one node type: hands a query to one search at a time and
// takes it back, creating a new one only when every query is in use; the query freed last is
// handed out first. The map grid owns a pool of grid queries; the process shares one pool of
// quad-tree queries (QuadTreeMapQueryManager).
//
// A holder that searches again and again (a thread's path jobs) may keep a query between its
// searches instead (keepQuery); the pool still owns it and deletes it with the other idle
// queries when their round ends (deleteKeptQueries), so a kept query never outlives the pool's
// blocks.
//
// Threads: getQuery, freeQuery, keepQuery and returnKeptQuery take the pool's lock and may come
// from any thread; a query that is handed out is used by its holder without a lock; keptRoundIs
// reads an atomic. clear and deleteKeptQueries run only when no search can use the pool.
#pragma once

#include "Navigation/PathQuery.h"

#include <boost/noncopyable.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    // Deletes every query; stops the program while one is handed out (kept ones go too).
    void clear();

    // A query (free or new; never null) that the caller keeps over many searches: it stays the
    // caller's while keptRoundIs(round) answers true, round being the value written here.
    Query* keepQuery(uint32_t& round);
    // Whether the queries kept in that round are still their holders'.
    bool keptRoundIs(uint32_t round) const { return keptRound.load(std::memory_order_acquire) == round; }
    // A kept query becomes free again, reset; one of an ended round is gone and is left alone.
    void returnKeptQuery(Query* query, uint32_t round);

    // Queries of each list, for the pool's users and tests.
    size_t freeCount() const;
    size_t busyCount() const;
    size_t keptCount() const;

protected:
    Query* createQuery();
    // Deletes the free queries, leaving those handed out to their holders.
    void deleteFreeQueries();
    // Deletes the kept queries and ends their round: their holders take new ones at their next
    // search. Only while none of them searches.
    void deleteKeptQueries();

private:
    // A free query, or a new one; under the lock.
    Query* takeFreeOrNew();

    mutable boost::mutex mutex;
    std::vector<Query*> freeQueries;
    // In the order they were handed out.
    std::vector<Query*> busyQueries;
    std::vector<Query*> keptQueries;
    std::atomic<uint32_t> keptRound{0};
};

using GridPathQueryManager = PathQueryManager<int32_t>;

extern template class PathQueryManager<int32_t>;
extern template class PathQueryManager<const QuadTreeOptimized*>;

} // namespace QNL
