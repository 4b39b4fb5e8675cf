#include "Navigation/PathQueryManager.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

template <typename Node> PathQueryManager<Node>::~PathQueryManager() {
    clear();
}

template <typename Node> typename PathQueryManager<Node>::Query* PathQueryManager<Node>::getQuery() {
    Query* query = nullptr;
    guardedStep(QNL_HERE, "PathQueryManager.getQuery", [&] {
        boost::mutex::scoped_lock lock(mutex);
        busyQueries.reserve(busyQueries.size() + 1);
        query = takeFreeOrNew();
        busyQueries.push_back(query);
    });
    return query;
}

template <typename Node> typename PathQueryManager<Node>::Query* PathQueryManager<Node>::takeFreeOrNew() {
    if (freeQueries.empty())
        return createQuery();
    Query* query = freeQueries.back();
    freeQueries.pop_back();
    return query;
}

template <typename Node> typename PathQueryManager<Node>::Query* PathQueryManager<Node>::keepQuery(uint32_t& round) {
    Query* query = nullptr;
    guardedStep(QNL_HERE, "PathQueryManager.keepQuery", [&] {
        boost::mutex::scoped_lock lock(mutex);
        keptQueries.reserve(keptQueries.size() + 1);
        query = takeFreeOrNew();
        keptQueries.push_back(query);
        round = keptRound.load(std::memory_order_relaxed);
    });
    return query;
}

template <typename Node> void PathQueryManager<Node>::returnKeptQuery(Query* query, uint32_t round) {
    guardedStep(QNL_HERE, "PathQueryManager.returnKeptQuery", [&] {
        boost::mutex::scoped_lock lock(mutex);
        if (!query || !keptRoundIs(round))
            return;
        auto found = std::find(keptQueries.begin(), keptQueries.end(), query);
        if (found == keptQueries.end())
            return;
        query->reset();
        freeQueries.reserve(freeQueries.size() + 1);
        keptQueries.erase(found);
        freeQueries.push_back(query);
    });
}

template <typename Node> void PathQueryManager<Node>::freeQuery(Query* query) {
    guardedStep(QNL_HERE, "PathQueryManager.freeQuery", [&] {
        boost::mutex::scoped_lock lock(mutex);
        if (!query)
            return;
        query->reset();
        auto found = std::find(busyQueries.begin(), busyQueries.end(), query);
        if (found == busyQueries.end())
            return;
        freeQueries.reserve(freeQueries.size() + 1);
        busyQueries.erase(found);
        freeQueries.push_back(query);
    });
}

template <typename Node> typename PathQueryManager<Node>::Query* PathQueryManager<Node>::createQuery() {
    Query* query = nullptr;
    guardedStep(QNL_HERE, "PathQueryManager.createQuery", [&] { query = new Query; });
    return query;
}

template <typename Node> void PathQueryManager<Node>::clear() {
    guardedStep(QNL_HERE, "PathQueryManager.clear", [&] {
        if (!busyQueries.empty())
            QLOG_STOP << "ERROR! Path query manager have busy query";
        for (Query* query : busyQueries)
            delete query;
        for (Query* query : freeQueries)
            delete query;
        busyQueries.clear();
        freeQueries.clear();
    });
    deleteKeptQueries();
}

template <typename Node> void PathQueryManager<Node>::deleteFreeQueries() {
    boost::mutex::scoped_lock lock(mutex);
    for (Query* query : freeQueries)
        delete query;
    freeQueries.clear();
}

template <typename Node> void PathQueryManager<Node>::deleteKeptQueries() {
    boost::mutex::scoped_lock lock(mutex);
    for (Query* query : keptQueries)
        delete query;
    keptQueries.clear();
    keptRound.fetch_add(1, std::memory_order_release);
}

template <typename Node> size_t PathQueryManager<Node>::freeCount() const {
    boost::mutex::scoped_lock lock(mutex);
    return freeQueries.size();
}

template <typename Node> size_t PathQueryManager<Node>::busyCount() const {
    boost::mutex::scoped_lock lock(mutex);
    return busyQueries.size();
}

template <typename Node> size_t PathQueryManager<Node>::keptCount() const {
    boost::mutex::scoped_lock lock(mutex);
    return keptQueries.size();
}

template class PathQueryManager<int32_t>;
template class PathQueryManager<const QuadTreeOptimized*>;

} // namespace QNL
