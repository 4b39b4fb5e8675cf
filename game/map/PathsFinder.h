// The path requests of one map task: made from its candidates, searched all at once on the
// worker threads, then taken shortest first. Each path lives in a block of the process's path
// pool and owns its candidate. Empty between two cycles of its task.
//
// Threads: one thread at a time uses a finder (startFind on one thread, the find after it on
// another once that one is known to be done); the search jobs share only the index.
#pragma once

#include "game/map/LeastLength.h"

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class AsyncJob;
class PathObject;
class QuadTreePath;

class PathsFinder {
public:
    explicit PathsFinder(const wchar_t* name);
    virtual ~PathsFinder();
    PathsFinder(const PathsFinder&) = delete;
    PathsFinder& operator=(const PathsFinder&) = delete;

    // Destroys every path, in list order, once the searches startFind posted are done.
    void reset();
    // Appends an unsearched path from start to target (map x and y in components 0 and 2) over
    // the map's quad tree, owning object. Without a map path finder the object is deleted and
    // nothing is appended.
    void addPath(const D3DXVECTOR3& start, const D3DXVECTOR3& target, PathObject* object);
    // Destroys a path taken out of the list (and its object) and gives its block back.
    static void removePath(QuadTreePath* path);
    // Searches every path on the worker threads and waits for all of them; after startFind it
    // only helps with and waits for the searches started there.
    void find();
    // Posts the searches of every path to the worker threads and returns at once; the next
    // find waits for them. The paths stay unchanged until then.
    void startFind();
    // Destroys the searched paths that found no way; unsearched ones stay.
    void clearInvalidPaths();
    // Takes the reachable path of least length out of the list (the first of equal ones); the
    // caller destroys it with removePath. Null when none.
    QuadTreePath* extractSmallestPath();

    const std::vector<QuadTreePath*>& getPaths() const { return paths; }
    bool searchesShortestFirst() const { return shortestFirst; }
    const std::wstring& getFinderName() const { return name; }

protected:
    // For a task whose claim loop takes the ways shortest first and mostly stops at the first
    // or second: the search jobs leave a path unsearched when its lower bound is above the
    // second least length found so far, and extractSmallestPath searches such a path only once
    // its bound reaches the least length left. The ways extracted, and their order, stay those
    // of a full search.
    void searchShortestFirst() { shortestFirst = true; }

    std::wstring name;
    std::vector<QuadTreePath*> paths;
    std::atomic<int32_t> nextPathIndex{0};

private:
    // Leaves a flood settles at most for the lower bounds of one finder's paths.
    static constexpr uint32_t boundSettleLimit = 4096;

    // Gives every path its lower bound: from a flood when all share their end, else the
    // straight one.
    void boundPaths();
    // Searches the deferred paths whose lower bound is not above least; false when none.
    bool searchDeferred(float least);

    // The search jobs startFind posted, until find waits for them.
    std::vector<std::shared_ptr<AsyncJob>> started;
    bool shortestFirst = false;
    LeastLength leastFound;
};

} // namespace QNL
