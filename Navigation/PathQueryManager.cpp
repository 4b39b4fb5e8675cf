#include "Navigation/PathQueryManager.h"

#include "Navigation/PathQuery.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

PathQueryManager::~PathQueryManager() {
    clear();
}

PathQuery* PathQueryManager::getQuery() {
    PathQuery* query = nullptr;
    guardedStep(QNL_HERE, "PathQueryManager.getQuery", [&] {
        std::lock_guard<std::mutex> lock(mutex);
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

void PathQueryManager::freeQuery(PathQuery* query) {
    guardedStep(QNL_HERE, "PathQueryManager.freeQuery", [&] {
        std::lock_guard<std::mutex> lock(mutex);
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

PathQuery* PathQueryManager::createQuery() {
    PathQuery* query = nullptr;
    guardedStep(QNL_HERE, "PathQueryManager.createQuery", [&] { query = new PathQuery; });
    return query;
}

void PathQueryManager::clear() {
    guardedStep(QNL_HERE, "PathQueryManager.clear", [&] {
        if (!busyQueries.empty())
            QLOG_STOP << "ERROR! Path query manager have busy query";
        for (PathQuery* query : busyQueries)
            delete query;
        for (PathQuery* query : freeQueries)
            delete query;
        busyQueries.clear();
        freeQueries.clear();
    });
}

void PathQueryManager::deleteFreeQueries() {
    std::lock_guard<std::mutex> lock(mutex);
    for (PathQuery* query : freeQueries)
        delete query;
    freeQueries.clear();
}

size_t PathQueryManager::freeCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return freeQueries.size();
}

size_t PathQueryManager::busyCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return busyQueries.size();
}

} // namespace QNL
