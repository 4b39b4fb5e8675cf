#include "game/map/PathsFinder.h"

#include "game/map/GameMap.h"
#include "game/map/UpdatePathJob.h"

#include <Navigation/PathObject.h>
#include <Navigation/PathQuery.h>
#include <Navigation/QuadTreeMapQueryManager.h>
#include <Navigation/QuadTreePath.h>
#include <Navigation/QuadTreePathPool.h>
#include <Navigation/WayLengthBounds.h>

#include <engine/core/Guarded.h>
#include <engine/jobs/TaskManager.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace QNL {

PathsFinder::PathsFinder(const wchar_t* name) : name(name) {}

PathsFinder::~PathsFinder() {
    reset();
}

void PathsFinder::reset() {
    guardedStep(QNL_HERE, "PathsFinder.reset", [this] {
        // Searches still running read the paths.
        if (!started.empty()) {
            waitJobsReverse(started);
            started.clear();
        }
        for (QuadTreePath* path : paths)
            removePath(path);
        paths.clear();
    });
}

void PathsFinder::addPath(const D3DXVECTOR3& start, const D3DXVECTOR3& target, PathObject* object) {
    guardedStep(QNL_HERE, "PathsFinder.addPath", [&] {
        std::unique_ptr<PathObject> owned(object);
        GameMap* map = GameMap::hasInstance() ? GameMap::getInstance() : nullptr;
        const MapQuadTree* tree = map ? map->getQuadTree() : nullptr;
        if (!tree)
            return;
        void* block = quadTreePathPool.allocate();
        if (!block)
            return;
        QuadTreePath* path = nullptr;
        try {
            path = new (block) QuadTreePath(tree, D3DXVECTOR2(start.x, start.z), D3DXVECTOR2(target.x, target.z),
                                            owned.get());
        } catch (...) {
            quadTreePathPool.release(block);
            throw;
        }
        owned.release();
        paths.push_back(path);
    });
}

void PathsFinder::removePath(QuadTreePath* path) {
    guardedStep(QNL_HERE, "PathsFinder.removePath", [path] {
        path->~QuadTreePath();
        quadTreePathPool.release(path);
    });
}

void PathsFinder::find() {
    guardedStep(QNL_HERE, "PathsFinder.find", [this] {
        if (started.empty())
            startFind();
        if (started.empty())
            return;
        // The poster takes its share of the searches no worker has taken yet.
        std::vector<std::shared_ptr<AsyncJob>> jobs;
        jobs.swap(started);
        TaskManager::getInstance()->runTasksAndWait(jobs);
    });
}

void PathsFinder::startFind() {
    guardedStep(QNL_HERE, "PathsFinder.startFind", [this] {
        if (paths.empty() || !started.empty())
            return;
        nextPathIndex = 0;
        leastFound.reset();
        if (shortestFirst)
            boundPaths();
        TaskManager* tasks = TaskManager::getInstance();
        // No more jobs than paths: each job takes one path at a time.
        const unsigned jobs = static_cast<unsigned>(std::min<size_t>(tasks->workerCount, paths.size()));
        for (unsigned i = 0; i < jobs; ++i)
            started.push_back(std::make_shared<UpdatePathJob>(&nextPathIndex, static_cast<unsigned>(paths.size()),
                                                              paths.data(), name.c_str(),
                                                              shortestFirst ? &leastFound : nullptr));
        tasks->addTasks(started);
    });
}

void PathsFinder::clearInvalidPaths() {
    guardedStep(QNL_HERE, "PathsFinder.clearInvalidPaths", [this] {
        for (size_t i = 0; i < paths.size();) {
            if (paths[i]->reachable) {
                ++i;
                continue;
            }
            QuadTreePath* path = paths[i];
            paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(i));
            removePath(path);
        }
    });
}

QuadTreePath* PathsFinder::extractSmallestPath() {
    QuadTreePath* best = nullptr;
    guardedStep(QNL_HERE, "PathsFinder.extractSmallestPath", [&] {
        size_t at = 0;
        // A deferred path is at least its bound long: it may undercut or tie the least length
        // only when its bound does not exceed it.
        do {
            best = nullptr;
            float least = std::numeric_limits<float>::max();
            for (size_t i = 0; i < paths.size(); ++i) {
                if (!paths[i]->reachable || paths[i]->deferred)
                    continue;
                const float length = paths[i]->getLength();
                if (least > length) {
                    least = length;
                    best = paths[i];
                    at = i;
                }
            }
        } while (shortestFirst && searchDeferred(best ? best->getLength() : std::numeric_limits<float>::max()));
        if (best)
            paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(at));
    });
    return best;
}

void PathsFinder::boundPaths() {
    const QuadTreePath& first = *paths.front();
    bool oneEnd = first.tree != nullptr;
    for (const QuadTreePath* path : paths)
        oneEnd = oneEnd && path->tree == first.tree && path->end == first.end;
    std::vector<float> flooded;
    if (oneEnd) {
        std::vector<D3DXVECTOR2> starts;
        starts.reserve(paths.size());
        for (const QuadTreePath* path : paths)
            starts.push_back(path->start);
        WayLengthBounds::compute(*first.tree, first.end, starts, flooded, boundSettleLimit);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const float straight = paths[i]->lengthLowerBound();
        paths[i]->lowerBound = oneEnd ? std::max(straight, flooded[i]) : straight;
    }
}

bool PathsFinder::searchDeferred(float least) {
    bool searched = false;
    QuadTreeMapQueryManager* pool = nullptr;
    QuadTreePathQuery* query = nullptr;
    for (QuadTreePath* path : paths) {
        if (!path->deferred || path->lowerBound > least)
            continue;
        if (!query) {
            pool = QuadTreeMapQueryManager::getInstance();
            query = pool->getQuery();
        }
        path->deferred = false;
        path->findPath(query, false, 0.0f);
        searched = true;
    }
    if (query)
        pool->freeQuery(query);
    return searched;
}

} // namespace QNL
