// The one pool of quad-tree search queries of the process, made on first use and kept to
// its end. (The least the map quad tree's searches need.)
//
// Threads: the first getInstance is safe from any thread; the pool locks itself.
#pragma once

#include "Navigation/PathQueryManager.h"

namespace QNL {

class QuadTreeMapQueryManager : public PathQueryManager {
public:
    static QuadTreeMapQueryManager* getInstance();

private:
    QuadTreeMapQueryManager() = default;
};

} // namespace QNL
