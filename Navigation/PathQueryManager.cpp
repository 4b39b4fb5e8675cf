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
        if (freeQueries.empty()) {
            query = createQuery();
        } else {
            query = freeQueries.back();
            freeQueries.pop_back();
        }
        busyQueries.push_back(query);
    });
    return query;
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
}

template <typename Node> void PathQueryManager<Node>::deleteFreeQueries() {
    boost::mutex::scoped_lock lock(mutex);
    for (Query* query : freeQueries)
        delete query;
    freeQueries.clear();
}

template <typename Node> size_t PathQueryManager<Node>::freeCount() const {
    boost::mutex::scoped_lock lock(mutex);
    return freeQueries.size();
}

template <typename Node> size_t PathQueryManager<Node>::busyCount() const {
    boost::mutex::scoped_lock lock(mutex);
    return busyQueries.size();
}

template class PathQueryManager<int32_t>;
template class PathQueryManager<const QuadTreeOptimized*>;

} // namespace QNL
