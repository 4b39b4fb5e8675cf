#include "Navigation/IslandManager.h"

#include "Navigation/QuadTree.h"

#include <engine/core/Guarded.h>

namespace QNL {

bool IslandManager::updateIsland(QuadTree* node) {
    bool multiArea = false;
    guardedStep(QNL_HERE, "IslandManager.updateIsland", [&] {
        std::lock_guard<std::mutex> lock(mutex);
        const float area = (node->rect.maxY - node->rect.minY) * (node->rect.maxX - node->rect.minX);
        auto found = islands.find(node->island);
        if (found != islands.end()) {
            IslandInfo& info = found->second;
            info.area += area;
            if (!info.multiArea && info.cellType != node->cellType)
                info.multiArea = true;
            multiArea = info.multiArea;
            return;
        }
        IslandInfo info;
        info.cellType = node->cellType;
        info.node = node;
        info.area = area;
        islands.emplace(node->island, info);
    });
    return multiArea;
}

void IslandManager::removeIsland(uint16_t id) {
    guardedStep(QNL_HERE, "IslandManager.removeIsland", [&] {
        std::lock_guard<std::mutex> lock(mutex);
        islands.erase(id);
    });
}

void IslandManager::findAndReplace(QuadTree* oldNode, QuadTree* newNode) {
    guardedStep(QNL_HERE, "IslandManager.findAndReplace", [&] {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = islands.find(oldNode->island);
        if (found != islands.end() && found->second.node == oldNode)
            found->second.node = newNode;
    });
}

bool IslandManager::isIslandMultiArea(uint16_t id) {
    bool multiArea = false;
    guardedStep(QNL_HERE, "IslandManager.isIslandMultiArea", [&] {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = islands.find(id);
        multiArea = found != islands.end() && found->second.multiArea;
    });
    return multiArea;
}

} // namespace QNL
