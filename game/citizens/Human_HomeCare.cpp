// The citizen's care for its house: repairing it, eating from its stock, heating it, and
// carrying fuel and food to it from the barns that serve it; a grown woman's pregnancy roll.
#include "game/citizens/Human.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/GameInfo.h"
#include "game/config/HumanConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/BarnsList.h"
#include "game/map/GameMap.h"
#include "game/map/HouseDataCache.h"
#include "game/script/ShareToScripts.h"
#include "game/world/Game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <engine/core/MathUtils.h>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

const ResourceConfig& homeResource(const std::string& name) {
    return GameConfig::getInstance()->getResourceCfg(name);
}

// Satiety of a count of food units, held to the unsigned range.
uint32_t homeFoodSatiety(uint64_t units, float perUnit) {
    return truncateToUint32(static_cast<float>(units) * perUnit);
}

// The walk to the house with the resource's carrying animation (entering when it has a door),
// then the deposit sitting down.
void homeCarryTo(LiveObject& object, const Building& house, const std::string& resource, unsigned count) {
    queueWalkToDoor(object, house, homeResource(resource).getTransportAnimation());
    queueSitDownDeposit(object, house, resource, count);
}

} // namespace

unsigned int Human::getCarryableCount(const std::string& resource) const {
    const uint32_t weight = homeResource(resource).getWeight();
    // A weightless resource is outside the rules: nothing of it is carried.
    if (weight == 0)
        return 0;
    const uint32_t capacity = getCarryingCapacity();
    const int carried = getResourcesWeight();
    if (carried < 0)
        return capacity / weight;
    if (static_cast<uint32_t>(carried) >= capacity)
        return 0;
    return (capacity - static_cast<uint32_t>(carried)) / weight;
}

bool Human::planHomeCare() {
    Building* house = getHouse();
    if (!house || house->hasFlag(BURNING))
        return false;
    if (getAge() >= getTeenAgeOfKind() && house->isDamaged()) {
        const Pivot pivot = house->getFreeWorkerPivot("Build_", this);
        if (pivot.isValid()) {
            addTaskSetHint("@hint_repair@");
            queueWalkForwardToPivot(*this, pivot.getPos3D());
            D3DXVECTOR2 direction = pivot.getDir();
            if (!pivot.isDirection()) {
                const D3DXVECTOR2 to = house->getPos();
                const float dx = to.x - pivot.getPos3D().x;
                const float dz = to.y - pivot.getPos3D().z;
                const float length = std::hypot(dx, dz);
                direction = length > 0.0f ? D3DXVECTOR2(dx / length, dz / length) : D3DXVECTOR2(0.0f, 0.0f);
            }
            addTaskRotate(direction);
            getCertainTool("hammer");
            addTaskWork(3000, "build", "sounds/hammer-2.ogg");
            addTaskAttachModel("");
            addTaskRepair(house, 3000);
            addTaskPlayAnimation("stay", true);
            addTaskResetHint();
            return true;
        }
    }
    if (planHouseSupplies(house))
        return true;
    if (!isMale() && getAge() >= getAdultAgeOfKind() && getChildbearingTimer() == 0 &&
        getChildbearingChance() == 0 && house->getLivingCount() < house->getMaxWorkerCount()) {
        const int chance = house->getConfig() ? house->getConfig()->conceivingBaby : 0;
        const uint32_t age = getAge();
        if (randomNumber() % 101 < chance) {
            setChildbearingChance(96);
            setChildbearingTimer(age * 105000u);
        } else {
            setChildbearingChance(0);
            setChildbearingTimer(age * 45000u);
        }
    }
    return false;
}

bool Human::planHouseSupplies(Building* house) {
    const bool hungry = isHungry();
    const bool cold = isFrozen();
    if (getAge() < getTeenAgeOfKind() && !hungry && !cold)
        return false;
    HouseDataCache* cache = GameMap::getInstance()->getHouseDataCache(house);
    if (!cache)
        return false;
    uint32_t food = cache->getFood();
    uint32_t warm = cache->getWarm();

    if (hungry && food > 0) {
        const uint32_t satietyMax = getSatietyMax();
        const uint32_t need = satietyMax > getSatiety() ? satietyMax - getSatiety() : 0;
        const ResourceList stored = house->getResources();
        const ReservationList picks = house->getPickReservationResources();
        for (const std::string& name : getFoodPriority(this)) {
            const auto s = stored.find(name);
            const auto q = picks.find(name);
            const int64_t available = (s == stored.end() ? 0 : static_cast<int64_t>(s->second)) +
                                      (q == picks.end() ? 0 : q->second);
            if (available <= 0)
                continue;
            const float perUnit = static_cast<float>(homeResource(name).getFood()) * getSatietyCoefficient();
            // Food without a food value feeds nothing.
            if (!(perUnit > 0.0f))
                continue;
            const uint32_t total = homeFoodSatiety(static_cast<uint64_t>(available), perUnit);
            const uint32_t wanted = std::min(total, need);
            // A tiny food value fits more units than the house holds (or than 64 bits count).
            const float fit = std::floor(static_cast<float>(wanted) / perUnit);
            uint64_t units = fit >= static_cast<float>(available)
                                 ? static_cast<uint64_t>(available)
                                 : std::max<uint64_t>(1, static_cast<uint64_t>(fit));
            units = std::min<uint64_t>(units, getCarryableCount(name));
            if (units == 0)
                continue;
            const unsigned count = static_cast<unsigned>(units);
            addTaskSetHint("@hint_eat@");
            if (getInsideBuilding() != house)
                queueGoToBuilding(*this, *house);
            addTaskPlayAnimation("stay", true);
            addTaskRemoveResourceFromBuilding(house, name, count);
            addTaskEat(homeFoodSatiety(count, perUnit), name);
            addTaskWait(2000);
            addTaskResetHint();
            return true;
        }
    }

    if (cold && (warm > 0 || house->heatingTimer > 0)) {
        addTaskSetHint("@hint_heat@");
        if (getInsideBuilding() != house)
            queueGoToBuilding(*this, *house);
        addTaskPlayAnimation("stay", true);
        addTaskHeating(house);
        addTaskResetHint();
        return true;
    }

    if (getAge() < getTeenAgeOfKind())
        return false;

    const uint32_t warmTarget = static_cast<uint32_t>(static_cast<float>(getHeatMax()) * 2.5f);
    bool needFuel = false;
    uint32_t coalWarm = 0;
    uint32_t firewoodWarm = 0;
    if (warm < warmTarget) {
        coalWarm = homeResource("coal").getWarm();
        firewoodWarm = homeResource("firewood").getWarm();
        // Fuel already on its way counts.
        warm += static_cast<uint32_t>(std::max(house->getPutReservation("firewood"), 0)) * firewoodWarm +
                static_cast<uint32_t>(std::max(house->getPutReservation("coal"), 0)) * coalWarm;
        needFuel = warm < warmTarget;
    }

    const uint32_t foodTarget =
        static_cast<uint32_t>(static_cast<float>(getSatietyMax()) * 0.4f * static_cast<float>(house->getWorkerCount()));
    bool needFood = false;
    if (food < foodTarget) {
        for (const auto& entry : house->getPutReservationResources()) {
            if (entry.second <= 0)
                continue;
            const uint32_t value = homeResource(entry.first).getFood();
            if (value != 0)
                food += static_cast<uint32_t>(entry.second) * value;
        }
        if (food < foodTarget) {
            const uint32_t unit = GameConfig::getInstance()->minFoodValue;
            // Without any food value in the configuration only an empty house counts as short.
            needFood = food == 0 || (unit != 0 && (foodTarget - food) / unit >= 6);
        }
    }

    if (needFood && needFuel) {
        const float warmShare = static_cast<float>(warm) / static_cast<float>(warmTarget);
        const float foodShare = static_cast<float>(food) / static_cast<float>(foodTarget);
        if (warmShare > foodShare)
            return planBringFood(house, foodTarget, food) ||
                   planBringFuel(house, warmTarget, warm, coalWarm, firewoodWarm);
        return planBringFuel(house, warmTarget, warm, coalWarm, firewoodWarm) ||
               planBringFood(house, foodTarget, food);
    }
    if (needFood)
        return planBringFood(house, foodTarget, food);
    if (needFuel)
        return planBringFuel(house, warmTarget, warm, coalWarm, firewoodWarm);
    return false;
}

bool Human::planBringFuel(Building* house, uint32_t warmTarget, uint32_t warm, uint32_t coalWarm,
                          uint32_t firewoodWarm) {
    const float missing = static_cast<float>(warmTarget - warm);
    // A fuel without a heating value is no fuel.
    const unsigned coal =
        coalWarm == 0 ? 0u
                      : std::min(getCarryableCount("coal"), static_cast<unsigned>(missing / static_cast<float>(coalWarm) + 1.0f));
    const unsigned firewood =
        firewoodWarm == 0
            ? 0u
            : std::min(getCarryableCount("firewood"), static_cast<unsigned>(missing / static_cast<float>(firewoodWarm) + 1.0f));
    if (coal < 6 && firewood < 6 && warm != 0)
        return false;
    const BarnsList* barns = GameMap::getInstance()->getBarnsList(house->getUID());
    if (!barns || barns->getBarnsCount() == 0)
        return false;
    const GameInfo& info = Game::instance().getGameInfo();
    Building* barn = nullptr;
    std::string fuel;
    int64_t available = 0;
    if (coalWarm != 0 && !info.isResourceBlocked("coal") && info.getResourceStored("coal") != 0)
        for (unsigned int i = 0; i < barns->getBarnsCount() && !barn; ++i) {
            Building* candidate = barns->getBarn(i);
            if (candidate && candidate->isWorking() && candidate->getAvailableCount("coal") > 0) {
                barn = candidate;
                fuel = "coal";
                available = candidate->getAvailableCount("coal");
            }
        }
    if (!barn && firewoodWarm != 0 && !info.isResourceBlocked("firewood") && info.getResourceStored("firewood") != 0)
        for (unsigned int i = 0; i < barns->getBarnsCount() && !barn; ++i) {
            Building* candidate = barns->getBarn(i);
            if (!candidate || !candidate->isWorking())
                continue;
            const unsigned stored = candidate->getResourceCount("firewood");
            const int64_t free = static_cast<int64_t>(stored) + candidate->getPickReservation("firewood");
            if (stored > 0 && free > 0) {
                barn = candidate;
                fuel = "firewood";
                available = free;
            }
        }
    if (!barn)
        return false;
    const unsigned units = static_cast<unsigned>(std::min<int64_t>(getCarryableCount(fuel), available));
    if (units == 0)
        return false;
    addTaskSetHint("@hint_bring_firewood@");
    if (getInsideBuilding() != barn)
        queueGoToBuilding(*this, *barn);
    queueSitDownRetrieve(*this, *barn, fuel, units);
    homeCarryTo(*this, *house, fuel, units);
    addTaskPlayAnimation("stay", true);
    addTaskResetHint();
    return true;
}

bool Human::planBringFood(Building* house, uint32_t foodTarget, uint32_t food) {
    const float missing = static_cast<float>(foodTarget - food);
    const BarnsList* barns = GameMap::getInstance()->getBarnsList(house->getUID());
    if (!barns || barns->getBarnsCount() == 0)
        return false;
    const GameInfo& info = Game::instance().getGameInfo();
    for (const std::string& name : getFoodPriority(this)) {
        if (info.isResourceBlocked(name))
            continue;
        const uint32_t value = homeResource(name).getFood();
        // Food without a food value feeds nothing.
        if (value == 0)
            continue;
        for (unsigned int i = 0; i < barns->getBarnsCount(); ++i) {
            Building* barn = barns->getBarn(i);
            if (!barn || !barn->isWorking())
                continue;
            const unsigned stored = barn->getResourceCount(name);
            if (stored == 0)
                continue;
            const int64_t available =
                std::max<int64_t>(0, static_cast<int64_t>(stored) + barn->getPickReservation(name));
            if (available == 0)
                continue;
            const unsigned carry = static_cast<unsigned>(std::min<int64_t>(getCarryableCount(name), available));
            const unsigned need =
                std::max(6u, static_cast<unsigned>(missing / static_cast<float>(value) + 1.0f));
            const unsigned units = std::min(carry, need);
            // Any amount helps an empty house; nothing to carry helps no house.
            if (units == 0 || (units < 6 && food != 0))
                continue;
            addTaskSetHint("@hint_bring_food@");
            if (getInsideBuilding() != barn)
                queueGoToBuilding(*this, *barn);
            queueSitDownRetrieve(*this, *barn, name, units);
            homeCarryTo(*this, *house, name, units);
            addTaskPlayAnimation("stay", true);
            addTaskResetHint();
            return true;
        }
    }
    return false;
}

} // namespace QNL
