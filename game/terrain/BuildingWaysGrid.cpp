#include "game/terrain/BuildingWaysGrid.h"

#include "game/config/GameConfig.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <algorithm>
#include <cmath>

namespace QNL {

BuildingWaysGrid::BuildingWaysGrid(const Landscape* land)
    : BuildingBaseGrid<BuildingWaysCell>(land, "building ways grid", 8) {}

void BuildingWaysGrid::onCellChanged(int index) {
    const GameParams& params = GameConfig::getInstance()->params;
    const float radius = std::max(params.getFloat("pathBuildingsRadiusMax"), params.getFloat("pathBarnsRadiusMax"));
    // A radius of no number, or beyond the grid (a mod's parameters), queues the whole grid; the
    // quotient is held to the grid before it converts.
    const float cells = radius / getCellSize();
    const float reach = static_cast<float>(splits);
    const int r =
        std::isnan(cells) ? splits : static_cast<int>(std::min(std::max(cells, -reach - 1.0f), reach)) + 1;
    const int column = index % splits;
    const int row = index / splits;
    for (int y = std::max(row - r, 0); y <= std::min(row + r, splits - 1); ++y)
        for (int x = std::max(column - r, 0); x <= std::min(column + r, splits - 1); ++x) {
            std::lock_guard<std::mutex> lock(updateMutex);
            updateQueue.insert(static_cast<uint16_t>(x + y * splits));
        }
}

bool BuildingWaysGrid::hasUpdatingCells() const {
    std::lock_guard<std::mutex> lock(updateMutex);
    return !updateQueue.empty();
}

size_t BuildingWaysGrid::queuedCount() const {
    std::lock_guard<std::mutex> lock(updateMutex);
    return updateQueue.size();
}

uint16_t BuildingWaysGrid::getUpdatingCell(D3DXVECTOR2& min, D3DXVECTOR2& max) {
    uint16_t index = 0;
    guardedStep(QNL_HERE, "BuildingWaysGrid.getUpdatingCell", [this, &index, &min, &max] {
        std::lock_guard<std::mutex> lock(updateMutex);
        if (updateQueue.empty())
            QLOG_STOP << "ERROR! BuildingWaysGrid have not ugrade cells in getUpdatingCell";
        index = *updateQueue.begin();
        updateQueue.erase(updateQueue.begin());
        const BuildingWaysCell& cell = getCell(index);
        const float size = getCellSize();
        min = D3DXVECTOR2(cell.originX, cell.originY);
        max = D3DXVECTOR2(cell.originX + size, cell.originY + size);
    });
    return index;
}

void BuildingWaysGrid::collectHouseWays(std::map<uint32_t, const HouseWaysInfo*>& out) const {
    for (const std::unique_ptr<BuildingWaysCell>& cell : cells)
        for (const auto& entry : cell->houseWays)
            out[entry.first] = entry.second.get();
}

} // namespace QNL
