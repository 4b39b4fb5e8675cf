#include "Navigation/PathSlicedManager.h"

#include "Navigation/AStar.h"
#include "Navigation/MapQuadTree.h"
#include "Navigation/PathObject.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTreeMapQueryManager.h"

#include <engine/core/Guarded.h>

namespace QNL {

static_assert(PathSlicedManager::expansionBudget == QuadTreeAStar::sliceExpansions,
              "a slice ends where the update's budget does");

PathSlicedManager::PathSlicedManager(PathfindingA* pathfinder)
    : pathfinder(pathfinder), query(QuadTreeMapQueryManager::getInstance()->getQuery()) {}

PathSlicedManager::~PathSlicedManager() {
    guardedStep(QNL_HERE, "PathSlicedManager.~PathSlicedManager", [this] {
        clear();
        if (query)
            QuadTreeMapQueryManager::getInstance()->freeQuery(query);
        query = nullptr;
        searches.clear();
    });
}

const MapQuadTree* PathSlicedManager::quadTree() const {
    return pathfinder ? pathfinder->getQuadTree() : nullptr;
}

QuadTreePathSliced* PathSlicedManager::addNewPath(const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                                                  PathObject* request) {
    QuadTreePathSliced* search = nullptr;
    guardedStep(QNL_HERE, "PathSlicedManager.addNewPath", [&] {
        searches.emplace_back(new QuadTreePathSliced(quadTree(), start, end, request));
        search = searches.back().get();
        idle = false;
    });
    return search;
}

bool PathSlicedManager::startSearch(const MapQuadTree* tree, QuadTreePathSliced& search) {
    query->reset();
    return tree && QuadTreeAStar::startFindWay(*tree, *query, search.start, search.end);
}

void PathSlicedManager::continueSearch(const MapQuadTree& tree, QuadTreePathSliced& search,
                                       uint32_t& expansions) {
    std::vector<const QuadTreeOptimized*> leaves;
    switch (QuadTreeAStar::continueFindWay(tree, *query, search.start, search.end, leaves, expansions)) {
    case QuadTreeAStar::wayFound:
        search.result->clear();
        tree.calculationWay(search.start, search.end, leaves, search.result->points, smoothing);
        search.state = QuadTreePathSliced::SlicedFound;
        break;
    case QuadTreeAStar::noWay:
        search.state = QuadTreePathSliced::SlicedFailed;
        break;
    default:
        // Out of budget: the lists stay in the query for the next call.
        break;
    }
}

void PathSlicedManager::update() {
    guardedStep(QNL_HERE, "PathSlicedManager.update", [this] {
        idle = true;
        uint32_t expansions = 0;
        const MapQuadTree* tree = quadTree();
        for (const std::unique_ptr<QuadTreePathSliced>& search : searches) {
            if (search->state == QuadTreePathSliced::SlicedNew)
                search->state = startSearch(tree, *search) ? QuadTreePathSliced::SlicedSearching
                                                           : QuadTreePathSliced::SlicedFailed;
            if (search->state != QuadTreePathSliced::SlicedSearching)
                continue;
            idle = false;
            if (!tree) {
                // The path finder lost its tree under a running search.
                search->state = QuadTreePathSliced::SlicedFailed;
                continue;
            }
            continueSearch(*tree, *search, expansions);
            if (expansions >= expansionBudget)
                return;
        }
    });
}

void PathSlicedManager::clear() {
    guardedStep(QNL_HERE, "PathSlicedManager.update", [this] {
        for (std::unique_ptr<QuadTreePathSliced>& search : searches)
            search.reset();
        searches.clear();
        if (query)
            query->reset();
        idle = true;
    });
}

} // namespace QNL
