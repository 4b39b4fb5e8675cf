// The path requests of one map task: made from its candidates, searched all at once on the
// worker threads, then taken shortest first. Each path lives in a block of the process's path
// pool and owns its candidate. Empty between two cycles of its task.
//
// Threads: one thread at a time uses a finder; inside find its jobs share only the index.
#pragma once

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class PathObject;
class QuadTreePath;

class PathsFinder {
public:
    explicit PathsFinder(const wchar_t* name);
    virtual ~PathsFinder();
    PathsFinder(const PathsFinder&) = delete;
    PathsFinder& operator=(const PathsFinder&) = delete;

    // Destroys every path, in list order.
    void reset();
    // Appends an unsearched path from start to target (map x and y in components 0 and 2) over
    // the map's quad tree, owning object. Without a map path finder the object is deleted and
    // nothing is appended.
    void addPath(const D3DXVECTOR3& start, const D3DXVECTOR3& target, PathObject* object);
    // Destroys a path taken out of the list (and its object) and gives its block back.
    static void removePath(QuadTreePath* path);
    // Searches every path on the worker threads and waits for all of them.
    void find();
    // Destroys the searched paths that found no way; unsearched ones stay.
    void clearInvalidPaths();
    // Takes the reachable path of least length out of the list (the first of equal ones); the
    // caller destroys it with removePath. Null when none.
    QuadTreePath* extractSmallestPath();

    const std::vector<QuadTreePath*>& getPaths() const { return paths; }
    const std::wstring& getFinderName() const { return name; }

protected:
    std::wstring name;
    std::vector<QuadTreePath*> paths;
    std::atomic<int32_t> nextPathIndex{0};
};

} // namespace QNL
