// A field's cells and their growth. (Stand-in: the cells are made; their plants come later.)
#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/PlantConfig.h"

#include <engine/core/Log.h>

#include <cmath>

namespace QNL {

void Building::initPlantCells() {
    if (!plantType.empty()) {
        GameConfig* gameConfig = GameConfig::getInstance();
        plantCfg = gameConfig->hasPlantCfg(plantType) ? &gameConfig->getPlantCfg(plantType) : nullptr;
        if (plantCfg)
            setWorkMode("work_res", plantCfg->getResourceOut());
        else
            QLOG(0) << "plant not found [" << plantType << "]";
    }
    const float s = getCellSize();
    const uint32_t n = getCellCount();
    const uint32_t columns = getWidthCells();
    const D3DXVECTOR2 position = getPos();
    const D3DXVECTOR2 low = area.getPtMin(), high = area.getPtMax();
    const float w = static_cast<float>(static_cast<int32_t>(high.x - low.x + 0.0001f) - 2);
    const float l = static_cast<float>(static_cast<int32_t>(high.y - low.y + 0.0001f) - 2);
    for (uint32_t i = 0; i < n; ++i) {
        const float x = position.x - w / 2.0f + s * static_cast<float>(i % columns) + s / 2.0f;
        const float z = position.y - l / 2.0f + s * static_cast<float>(i / columns) + s / 2.0f;
        (void)x;
        (void)z;
        plantCells.emplace_back();
    }
    const uint32_t k = static_cast<uint32_t>(
        std::ceil(static_cast<float>((lengthCells - 2) * (widthCells - 2)) * 0.11111111f));
    for (const auto& entry : config->buildResources)
        cellBuildResources[entry.first] = entry.second * k;
    if (upgradeConfig)
        for (const auto& entry : upgradeConfig->buildResources)
            cellUpgradeResources[entry.first] = entry.second * n;
}

} // namespace QNL
