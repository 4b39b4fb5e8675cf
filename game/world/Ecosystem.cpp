#include "game/world/Ecosystem.h"

#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/ResourceRadiusCollector.h"
#include "game/world/Game.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"

#include <engine/core/Guarded.h>
#include <engine/core/MathUtils.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr uint16_t ecoTreeClassMask = 1;
constexpr uint16_t ecoSmallClassMask = 40;
constexpr float ecoThinningSearchRadius = 10.0f;
constexpr float ecoAngleStep = 6.2831855f / 256.0f;

// A timeout read anew on every use; 0 before the configuration exists (the map is made first).
uint32_t ecoTimeout(const char* key) {
    return GameConfig::hasInstance() ? GameConfig::getInstance()->params.getUint(key) : 0;
}

uint32_t ecoCount(const char* key) {
    return GameConfig::getInstance()->params.getUint(key);
}

float ecoRadius(const char* key) {
    return GameConfig::getInstance()->params.getFloat(key);
}

float ecoLandScale() {
    return Game::instance().getGameInfo().ecosystemTimeCoeficient;
}

float ecoRandomAngle() {
    return static_cast<float>(randomNumber() % 256) * ecoAngleStep;
}

bool ecoIsMature(const GameResourceSource* source) {
    return source->getLifeTime() > source->getGrowTime();
}

// A random cell of the land, (x, y) drawn in this order; false when it is not dry land.
bool ecoRandomDryCell(const GameMap& map, D3DXVECTOR2& position) {
    const uint32_t n = map.getLandSize();
    if (n == 0)
        return false;
    const int x = randomNumber() % static_cast<int>(n);
    const int y = randomNumber() % static_cast<int>(n);
    if (!(map.getCellHeight(x, y) > 0.0f))
        return false;
    position = D3DXVECTOR2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

// The trees of the big grid strictly inside the circle, in visit order.
std::vector<GameResourceSource*>& ecoTreesAround(const GameMap& map, const D3DXVECTOR2& centre, float radius,
                                                 ResourceRadiusCollector& collector) {
    collector.x = centre.x;
    collector.y = centre.y;
    collector.radius = radius;
    collector.classMask = ecoTreeClassMask;
    collector.result.clear();
    if (map.bigResourceGrid)
        GameResourcesGrid::visitInRadius(*map.bigResourceGrid, collector);
    return collector.result;
}

// The frame's attempts: the step joins the timer, then one attempt per whole period.
template <class Attempt> void ecoRunPeriods(uint32_t& timer, uint32_t step, const char* timeoutKey, Attempt attempt) {
    timer += step;
    const uint32_t period = Ecosystem::period(ecoTimeout(timeoutKey));
    while (timer >= period) {
        attempt();
        timer -= period;
    }
}

} // namespace

uint32_t Ecosystem::period(uint32_t timeout) {
    // A product beyond the range (a huge timeout on a small land) is held at its top.
    const uint32_t p = truncateToUint32(static_cast<float>(timeout) * ecoLandScale());
    return p == 0 ? 1 : p;
}

void Ecosystem::resetTimers() {
    uint32_t* const timers[] = {&animalsTimer, &plantsTimer, &treesDestroyTimer, &treesCreateTimer};
    const char* const keys[] = {"ecosystemAnimalTimeout", "ecosystemPlantTimeout", "ecosystemDestroyTreeTimeout",
                                "ecosystemCreateTreeTimeout"};
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t r = static_cast<uint32_t>(randomNumber());
        const uint32_t timeout = ecoTimeout(keys[i]);
        // Without a timeout the land scale does not matter (and may not exist yet).
        const float scale = timeout == 0 ? 0.0f : ecoLandScale();
        const uint32_t d = std::max(truncateToUint32(static_cast<float>(timeout) * scale + 1.0f), 1u);
        *timers[i] = r % d;
    }
}

void Ecosystem::updateAnimalsCreation(uint32_t step) {
    guardedStep(QNL_HERE, "Ecosystem::updateAnimalsCreation()", [&] {
        GameMap* map = GameMap::getInstance();
        ecoRunPeriods(animalsTimer, step, "ecosystemAnimalTimeout", [map] { map->generateAnimal(true, false); });
    });
}

void Ecosystem::updatePlantsCreation(uint32_t step) {
    GameMap* map = GameMap::getInstance();
    ecoRunPeriods(plantsTimer, step, "ecosystemPlantTimeout", [map] {
        D3DXVECTOR2 position;
        if (!ecoRandomDryCell(*map, position))
            return;
        ResourceRadiusCollector collector;
        const auto& trees = ecoTreesAround(*map, position, ecoRadius("ecosystemPlantRadius"), collector);
        const uint32_t needed = ecoCount("ecosystemPlantK");
        uint32_t mature = 0;
        for (GameResourceSource* tree : trees) {
            if (!ecoIsMature(tree))
                continue;
            if (++mature < needed)
                continue;
            const std::string name = map->chooseResourceToCreate(position, ecoSmallClassMask);
            if (!name.empty())
                map->addNewResource(position, name, 0, ecoRandomAngle());
            break;
        }
    });
}

void Ecosystem::updateTreesCreation(uint32_t step) {
    GameMap* map = GameMap::getInstance();
    ecoRunPeriods(treesCreateTimer, step, "ecosystemCreateTreeTimeout", [map] {
        D3DXVECTOR2 position;
        if (!ecoRandomDryCell(*map, position))
            return;
        ResourceRadiusCollector collector;
        const auto& trees = ecoTreesAround(*map, position, ecoRadius("ecosystemOldTreeRadius"), collector);
        uint32_t mature = 0;
        for (GameResourceSource* tree : trees)
            mature += ecoIsMature(tree) ? 1 : 0;
        if (mature < 1 || mature > ecoCount("ecosystemCreateTreeK"))
            return;
        const std::string name = map->chooseResourceToCreate(position, ecoTreeClassMask);
        if (!name.empty())
            map->addNewResource(position, name, 0, ecoRandomAngle());
    });
}

void Ecosystem::updateTreesDestruction(uint32_t step) {
    GameMap* map = GameMap::getInstance();
    ecoRunPeriods(treesDestroyTimer, step, "ecosystemDestroyTreeTimeout", [map] {
        D3DXVECTOR2 position;
        if (!ecoRandomDryCell(*map, position))
            return;
        ResourceRadiusCollector collector;
        std::vector<GameResourceSource*> mature;
        for (GameResourceSource* tree : ecoTreesAround(*map, position, ecoThinningSearchRadius, collector))
            if (ecoIsMature(tree))
                mature.push_back(tree);
        if (mature.empty())
            return;
        GameResourceSource* chosen = getRandomElement(mature);
        const auto& around = ecoTreesAround(*map, chosen->getPos(), ecoRadius("ecosystemOldTreeRadius"), collector);
        const uint32_t most = ecoCount("ecosystemDestroyTreeK");
        uint32_t crowd = 0;
        for (GameResourceSource* tree : around) {
            if (!ecoIsMature(tree) || ++crowd <= most)
                continue;
            map->removeResourceInstance(chosen, false, false, ecoRandomAngle());
            break;
        }
    });
}

} // namespace QNL
