#include "game/terrain/BuildingWaysGrid.h"

#include <engine/core/Log.h>

namespace QNL {

BuildingWaysGrid::BuildingWaysGrid(uint16_t cellsPerSide, uint16_t landSize)
    : BuildingBaseGrid(cellsPerSide, landSize), queued_(static_cast<size_t>(cellsPerSide) * cellsPerSide, false),
      chunks_(static_cast<size_t>(cellsPerSide) * cellsPerSide) {}

void BuildingWaysGrid::updateCell(uint16_t index) {
    const int w = cells_;
    const int cx = index % w;
    const int cy = index / w;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int y = cy - updateRadius; y <= cy + updateRadius; ++y)
        for (int x = cx - updateRadius; x <= cx + updateRadius; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= w)
                continue;
            const size_t cell = static_cast<size_t>(x + y * w);
            if (queued_[cell])
                continue;
            queued_[cell] = true;
            queue_.push_back(static_cast<uint16_t>(cell));
        }
}

bool BuildingWaysGrid::hasUpdatingCells() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !queue_.empty();
}

size_t BuildingWaysGrid::queuedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

uint16_t BuildingWaysGrid::getUpdatingCell(D3DXVECTOR2& min, D3DXVECTOR2& max) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) {
        QLOG_STOP << "ERROR! BuildingWaysGrid have not ugrade cells in getUpdatingCell";
        return 0;
    }
    const uint16_t cell = queue_.front();
    queue_.pop_front();
    queued_[cell] = false;
    const float chunk = static_cast<float>(landSize_) / static_cast<float>(cells_);
    min = D3DXVECTOR2(static_cast<float>(cell % cells_) * chunk, static_cast<float>(cell / cells_) * chunk);
    max = D3DXVECTOR2(min.x + chunk, min.y + chunk);
    return cell;
}

void BuildingWaysGrid::collectHouseWays(std::map<uint32_t, const HouseWaysInfo*>& houseWays) const {
    for (const Chunk& chunk : chunks_)
        for (const auto& entry : chunk.houses)
            houseWays[entry.first] = &entry.second;
}

} // namespace QNL
