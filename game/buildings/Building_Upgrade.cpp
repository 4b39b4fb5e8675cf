// Upgrade, demolition, damage and repair. (Stand-in until the full rules.)
#include "game/buildings/Building.h"

#include "game/map/GameMap.h"

namespace QNL {

void Building::StartUpgrade() {
    setFlag(UPGRADING);
    GameMap::getInstance()->queueConstruction(getUID(), false);
}

bool Building::startDestroy() {
    return false;
}

void Building::applyDamage(uint32_t amount) {
    if (!config || getState() != BUILDING_BUILT || amount == 0)
        return;
    std::lock_guard<std::mutex> lock(buildMutex);
    durability = amount >= durability ? 0 : durability - amount;
}

void Building::damage(float amount, bool) {
    GameMap::getInstance()->addBuildingDamage(getUID(), static_cast<uint32_t>(amount));
}

void Building::repair(float) {}

bool Building::isDamaged() const {
    return durability < getDurabilityMax();
}

void Building::setPause(bool on) {
    paused = on;
}

} // namespace QNL
