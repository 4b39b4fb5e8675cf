// What the ecosystem asks of the map: the timers' restart of a load or a creation, the wild
// animals it brings in and the choice of a resource kind for a place (by the cell's height and
// the landscape's slope).
#include "game/map/GameMap.h"

#include "game/citizens/Human.h"
#include "game/config/AnimalConfig.h"
#include "game/config/ConfigDifficult.h"
#include "game/render/Landscape.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/world/ResourceRadiusCollector.h"
#include "game/world/Animal.h"
#include "game/world/GameResourcesGrid.h"
#include "game/world/GameTime.h"

#include <Navigation/QuadTreeOptimized.h>
#include <engine/core/Guarded.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr uint32_t wildAnimalRequestKind = 1;
constexpr uint32_t vegetationClassMask = 105;
constexpr uint16_t animalTreeClassMask = 1;
constexpr float leastGenerationPercent = 0.0001f;

// No living object of the lists strictly within the radius of the point (strangers aside).
bool ecoPlaceClearOfObjects(const GameMap& map, const D3DXVECTOR2& point, float radius) {
    const float squared = radius * radius;
    const auto near = [&](const LiveObject& object) {
        const D3DXVECTOR2 p = object.getPos();
        const float dx = p.x - point.x, dy = p.y - point.y;
        return dx * dx + dy * dy < squared;
    };
    for (const auto& human : map.getCitizens())
        if (near(*human))
            return false;
    for (const auto* list : {&map.getDomesticAnimals(), &map.getWildAnimals()})
        for (const auto& animal : *list)
            if (near(*animal))
                return false;
    return true;
}

} // namespace

void GameMap::reinitStuff() {
    guardedStep(QNL_HERE, "GameMap.reinitStuff", [&] { ecosystem.resetTimers(); });
}

bool GameMap::generateAnimal(bool checkAgents, bool createNow) {
    bool generated = false;
    guardedStep(QNL_HERE, "GameMap.generateAnimal", [&] {
        const int n = static_cast<int>(landSize_);
        if (n == 0)
            return;
        const int x = randomNumber() % n;
        const int y = randomNumber() % n;
        if (!(getCellHeight(x, y) > 0.0f))
            return;
        if (pathCellType(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != 1)
            return;
        const D3DXVECTOR2 point(static_cast<float>(x), static_cast<float>(y));
        const MapQuadTree* tree = getQuadTree();
        if (!tree || !tree->findQuad(point))
            return;
        GameConfig* config = GameConfig::getInstance();
        const GameParams& params = config->params;
        ResourceRadiusCollector trees;
        trees.x = point.x;
        trees.y = point.y;
        trees.radius = params.getFloat("ecosystemAnimalRadius");
        trees.classMask = animalTreeClassMask;
        if (bigResourceGrid)
            GameResourcesGrid::visitInRadius(*bigResourceGrid, trees);
        if (trees.result.size() < params.getUint("ecosystemAnimalK"))
            return;
        const float clearance = params.getFloat("ecosystemAnimalDisplacementRadius");
        const D3DXVECTOR3 position(point.x, 0.0f, point.y);
        if (checkAgents) {
            std::vector<LiveObject*> agents;
            findAgentsInRadius(position, clearance, agents, nullptr);
            if (!agents.empty())
                return;
        } else if (!ecoPlaceClearOfObjects(*this, point, clearance)) {
            return;
        }
        const std::string kind = config->getRandomGeneratedAnimal();
        if (kind.empty())
            return;
        const AnimalConfig& animal = config->getAnimalCfg(kind);
        // A kind without a grown age has no age to draw.
        if (animal.ageGrown == 0)
            return;
        const uint32_t age = static_cast<uint32_t>(randomNumber()) % animal.ageGrown;
        const bool male = randomNumber() % 2 == 1;
        if (createNow) {
            if (std::shared_ptr<Animal> made = createAnimal(kind, male, static_cast<uint8_t>(std::min<uint32_t>(age, 255)),
                                                            position, std::string()))
                insertAnimal(made);
        } else {
            createLiveObjectOnUpdate(wildAnimalRequestKind, kind, male, age, position, 0, false);
        }
        generated = true;
    });
    return generated;
}

bool GameMap::isResourceCellFree(const D3DXVECTOR2& position) const {
    const int cx = static_cast<int>(position.x), cy = static_cast<int>(position.y);
    const int n = static_cast<int>(landSize_);
    for (int x = cx - 1; x <= cx + 1; ++x)
        for (int y = cy - 1; y <= cy + 1; ++y) {
            if (x < 0 || y < 0 || x >= n || y >= n)
                continue;
            if (pathCellType(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != 1)
                return false;
        }
    return true;
}

bool GameMap::isNearWater(float radius, const D3DXVECTOR2& position) const {
    if (std::isnan(radius) || !std::isfinite(position.x) || !std::isfinite(position.y))
        return false;
    // A cell off the land counts as water. A disc wider than twice the land reaches past it from
    // anywhere, and a place far off the land sees only cells off it: both bounds keep the answer.
    const float reach = 2.0f * static_cast<float>(landSize_) + 4.0f;
    radius = std::min(radius, reach);
    const float far = 2.0f * reach;
    const float px = std::clamp(position.x, -far, far), py = std::clamp(position.y, -far, far);
    const int r = static_cast<int>(radius);
    const float squared = radius * radius;
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
            if (!(static_cast<float>(dx * dx + dy * dy) < squared))
                continue;
            const int vx = static_cast<int>(px + static_cast<float>(dx));
            const int vy = static_cast<int>(py + static_cast<float>(dy));
            if (getCellHeight(vx, vy) <= 0.0f)
                return true;
        }
    return false;
}

std::string GameMap::chooseResourceToCreate(const D3DXVECTOR2& position, uint32_t classMask) {
    if (!isResourceCellFree(position))
        return std::string();
    const float height = getTerrainHeight(position.x, position.y);
    if (height <= 0.0f)
        return std::string();
    GameConfig* config = GameConfig::getInstance();
    if ((classMask & vegetationClassMask) &&
        isNearWater(config->params.getFloat("ecosystemVegetableWaterRadiusIgnore"), position))
        return std::string();
    if (!config->resGenCfgs)
        return std::string();
    std::vector<const ResourceSourceGenerationConfig*> eligible;
    float sum = 0.0f;
    for (const ResourceSourceGenerationConfig& entry : *config->resGenCfgs) {
        const ResourceSourceConfig* source = entry.resourceSource;
        if (entry.percent < leastGenerationPercent || !source || source->getResourceOut().empty() ||
            !(source->getResourceClass() & classMask))
            continue;
        eligible.push_back(&entry);
        sum += entry.percent;
    }
    const int range = static_cast<int>(sum * 100.0f);
    // Weights too small to draw from choose nothing.
    if (eligible.empty() || range <= 0)
        return std::string();
    const float draw = static_cast<float>(randomNumber() % range) * 0.01f;
    const ResourceSourceGenerationConfig* chosen = eligible.back();
    float before = 0.0f;
    for (const ResourceSourceGenerationConfig* entry : eligible) {
        if (draw >= before && draw <= before + entry->percent) {
            chosen = entry;
            break;
        }
        before += entry->percent;
    }
    const ResourceSourceConfig& source = *chosen->resourceSource;
    if (!(GameTime::getInstance()->getTemperature() > static_cast<float>(source.temperatureMin)))
        return std::string();
    const uint8_t slope = landscape_ ? landscape_->getSlope(position.x, position.y) : 0;
    if (!(chosen->hMin < height && height < chosen->hMax) || slope < chosen->tiltMin || slope > chosen->tiltMax)
        return std::string();
    if (!checkResourceSpacing(position, source))
        return std::string();
    return source.getName();
}

} // namespace QNL
