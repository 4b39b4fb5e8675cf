// The natural objects of a new level: trees, stones, ore, plants and decorations scattered
// over the land by the resource-generation list, as resource sources in the grids or, where
// they yield nothing, as static scene objects.
#include "game/map/GameMap.h"

#include "game/config/GameConfig.h"
#include "game/config/GenerationConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/ui/WindowLoading.h"
#include "game/world/GameResource.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace resgen {

// Attempts allowed per wanted object.
constexpr uint32_t attemptsPerObject = 20;
// Deposits of at least this much let masked kinds stand on a cell.
constexpr uint8_t depositThreshold = 16;
// Growth times above this many are drawn in two steps.
constexpr uint32_t ageSteps = 300;

uint32_t drawRand() {
    return static_cast<uint32_t>(randomNumber());
}

// A random start age within the kind's growth (its life time for kinds that die of age).
uint32_t drawInitialAge(const ResourceSourceConfig& config) {
    uint32_t age = config.growTime;
    if (age == 0)
        return 0;
    if (config.destroy)
        age = static_cast<uint32_t>(static_cast<float>(age) * config.lifeTimeCoef);
    if (age == 0)
        return 0;
    if (age <= ageSteps)
        return drawRand() % age;
    const uint32_t step = age / ageSteps;
    const uint32_t first = drawRand() % ageSteps;
    const uint32_t drawn = first * step + drawRand() % step;
    return drawn < age ? drawn : age;
}

} // namespace resgen

void GameMap::generateResourceObjects(std::vector<ResourceSourceGenerationConfig>& list, int32_t total,
                                      int32_t& tests, WindowLoading* loading) {
    guardedStep(QNL_HERE, "GameMap.createLevel(resourceSourcesGenerationCfg)", [&] {
        QLOG(0) << "Generate " << total << " objects on map";
        const uint32_t side = landscape_->getLandSize();
        const uint32_t span = 4 * side - 5;
        const HeightMap& heightMap = getHeightMap();
        const float waterRadius = GameConfig::getInstance()->params.getFloat("ecosystemVegetableWaterRadiusIgnore");
        const auto progress = [loading](uint32_t units) {
            if (loading && units != 0)
                loading->addProgress(units);
        };
        // The grids take the sources in bulk: each would otherwise shift its whole search map.
        struct Bulk {
            ResourceGridBase* grids[2];
            explicit Bulk(ResourceGridBase* big, ResourceGridBase* small) : grids{big, small} {
                for (ResourceGridBase* grid : grids)
                    if (grid)
                        grid->beginBulk();
            }
            ~Bulk() {
                for (ResourceGridBase* grid : grids)
                    if (grid)
                        grid->endBulk();
            }
        } bulk(bigResourceGrid.get(), smallResourceGrid.get());
        for (ResourceSourceGenerationConfig& entry : list) {
            const ResourceSourceConfig& config =
                entry.resourceSource ? *entry.resourceSource
                                     : GameConfig::getInstance()->getResourceSourceCfg(entry.name);
            const int32_t count = entry.plannedCount;
            const uint32_t maxAttempts = resgen::attemptsPerObject * static_cast<uint32_t>(count > 0 ? count : 0);
            uint32_t placed = 0;
            uint32_t attempts = 0;
            for (int32_t i = 0; i < count && attempts < maxAttempts; ++attempts, ++tests) {
                const float y = static_cast<float>(resgen::drawRand() % span) * 0.25f;
                const float x = static_cast<float>(resgen::drawRand() % span) * 0.25f;
                const D3DXVECTOR2 point(x, y);
                // The tests draw nothing: the cheap ones of the land come first, the spacing
                // to the sources placed so far last.
                const uint32_t cx = static_cast<uint32_t>(x), cy = static_cast<uint32_t>(y);
                if (entry.maskByStone && landscape_->getStoneDeposit(cx, cy) < resgen::depositThreshold)
                    continue;
                if (entry.maskByOre && landscape_->getOreDeposit(cx, cy) < resgen::depositThreshold)
                    continue;
                const float h = heightMap.getHeight(x, y);
                const bool isStatic = h <= 0.0f || config.getResourceOut().empty();
                if (!isResourcePlaceValid(point, config, entry.hMin, entry.hMax, entry.tiltMin, entry.tiltMax, !isStatic,
                                          true, waterRadius))
                    continue;
                if (!checkResourceSpacing(point, config))
                    continue;
                if (!isStatic) {
                    guardedStep(QNL_HERE, "GameMap.createLevel(resourceSourcesGenerationCfg add)", [&] {
                        GameResourceSource source(config, resgen::drawInitialAge(config));
                        source.setPos(point);
                        source.onTransform();
                        ResourceGridBase* grid =
                            isSmallResourceType(config.resourceClass) ? smallResourceGrid.get() : bigResourceGrid.get();
                        grid->addResource(source);
                    });
                } else {
                    guardedStep(QNL_HERE, "GameMap.createLevel(resourceSourcesGenerationCfg stat)", [&] {
                        const float degrees = static_cast<float>(static_cast<double>(resgen::drawRand() % 360) *
                                                                 3.14159265358979323846);
                        const float angle = degrees * (1.0f / 180.0f);
                        const BrushHandle brush =
                            loadPrefab(config.getPrefab(0).prefab, D3DXVECTOR3(x, h, y), false, angle, 1.0f);
                        staticObjects[config.getName()].push_back(StaticObject{x, 0.0f, y, angle, brush});
                    });
                }
                progress(1);
                ++placed;
                ++i;
            }
            progress(maxAttempts - placed);
            QLOG(0) << "Generate " << placed << "/" << count << " instances of [" << entry.name
                    << "] with attempts count " << attempts << "/" << maxAttempts;
        }
    });
}

} // namespace QNL
