// The resources a building needs and stores, its height and the production statistics.
// (Stand-in until the full rules.)
#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/world/GameStatistics.h"
#include "game/world/GameTime.h"

namespace QNL {

const std::map<std::string, uint32_t>& Building::getResourcesToBuilding() const {
    static const std::map<std::string, uint32_t> none;
    return config ? config->buildResources : none;
}

const std::map<std::string, uint32_t>& Building::getResourcesToUpgrade() const {
    static const std::map<std::string, uint32_t> none;
    return upgradeConfig ? upgradeConfig->buildResources : none;
}

float Building::getBuildingHeight() const {
    return 0.0f;
}

void Building::refreshResStatistic(const std::string& name, uint32_t count) {
    if (getState() != BUILDING_BUILT || getType() == Road || name == "water")
        return;
    GameStatistics* statistics = GameStatistics::getInstance();
    statistics->recordStock(getUID(), statistics->getResourceId(name),
                            static_cast<int32_t>(GameTime::getInstance()->time / 600000),
                            static_cast<int32_t>(count));
}

uint32_t Building::getAvailableCount(const std::string& name) const {
    const int64_t available = static_cast<int64_t>(getResourceCount(name)) + getPickReservation(name);
    return available > 0 ? static_cast<uint32_t>(available) : 0;
}

void Building::refreshAllResStatistic() {
    for (const auto& entry : getResources())
        refreshResStatistic(entry.first, entry.second);
}

} // namespace QNL
