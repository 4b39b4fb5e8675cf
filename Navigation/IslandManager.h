// The island table of the map quad tree: per island id its area, the cell type of its first
// node, whether other cell types joined it, and a representative node to walk it from.
//
// Threads: every operation takes the table's mutex. MapQuadTree::createQuadTreeOptimized
// reads the entries without it (getIslands), inside the path finder's update.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace QNL {

class QuadTree;

struct IslandInfo {
    uint8_t cellType = 0;
    bool multiArea = false;
    QuadTree* node = nullptr;
    float area = 0.0f;
};

class IslandManager {
public:
    IslandManager() = default;
    IslandManager(const IslandManager&) = delete;
    IslandManager& operator=(const IslandManager&) = delete;

    // Registers the node with the island of its id; the island's multiArea afterwards (false
    // for a new entry).
    bool updateIsland(QuadTree* node);
    void removeIsland(uint16_t id);
    // The island of oldNode gets newNode as its representative when oldNode was it.
    void findAndReplace(QuadTree* oldNode, QuadTree* newNode);
    // False for an id without an entry.
    bool isIslandMultiArea(uint16_t id);

    // The entries in id order, unlocked: for the rebuild inside the path finder's update.
    std::map<uint16_t, IslandInfo>& getIslands() { return islands; }

private:
    std::map<uint16_t, IslandInfo> islands;
    std::mutex mutex;
};

} // namespace QNL
