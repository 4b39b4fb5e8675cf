// The production statistics on the map: the heat map of a resource.
#include "game/map/GameMap.h"

#include "game/render/Landscape.h"
#include "game/world/GameStatistics.h"
#include "game/world/GameTime.h"

#include <engine/core/MathUtils.h>

#include <cstdint>
#include <vector>

namespace QNL {

void GameMap::refreshStatisticHeatMap(int32_t days, const std::string& name) {
    const uint16_t size = landSize_;
    const int32_t today = static_cast<int32_t>(GameTime::getInstance()->time / GameTime::dayMs);
    std::vector<float> grid(static_cast<size_t>(size) * size, 0.0f);
    // A script's count of days far beyond the calendar starts at the earliest day there is.
    const int64_t first = static_cast<int64_t>(today) - days + 1;
    const int32_t firstDay = clampToInt32(first);
    GameStatistics::getInstance()->fillHeatMap(firstDay, today, grid, size, name);
    std::vector<uint8_t> bytes(grid.size());
    for (size_t i = 0; i < grid.size(); ++i)
        bytes[i] = static_cast<uint8_t>((grid[i] + 1.0f) * 127.5f);
    updateHeatMapTexture(bytes, size);
}

} // namespace QNL
