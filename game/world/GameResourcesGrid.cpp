#include "game/world/GameResourcesGrid.h"

#include "game/input/CameraBase.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/terrain/ResourceGridInstanced.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

namespace QNL {

uint32_t scaledGrowthStep(uint32_t step, float bonus) {
    const float grown = static_cast<float>(step) * bonus;
    if (!(grown > 0.0f))
        return 0;
    if (grown >= 4294967295.0f)
        return 4294967295u;
    return static_cast<uint32_t>(grown);
}

void jobSmallResUpdate(uint32_t step) {
    GameMap* map = GameMap::getInstance();
    ResourceGridInstanced* grid = map->getSmallResourceGridInstanced();
    if (grid)
        grid->updateResources(step);
    map->applySmallGridRemovals();
    map->addNewResourceSourcesToGrid(true);
    if (!grid)
        return;
    // The frame driver moved the camera before it posted the frame's jobs.
    if (CameraBase* camera = Game::instance().getCameraManager().getCamera())
        grid->updateInstances(camera->getLookFrom(), camera->getLookTo());
}

void jobBigResUpdate(uint32_t step) {
    GameMap* map = GameMap::getInstance();
    ResourceGridBase* grid = map->bigResourceGrid.get();
    guardedStep(QNL_HERE, "jobBigResUpdate(update)", [&] {
        if (grid)
            grid->updateResources(scaledGrowthStep(step, map->getTechnologiesBonus(2)));
    });
    guardedStep(QNL_HERE, "jobBigResUpdate(removeResources)", [&] { map->applyBigGridRemovals(); });
    guardedStep(QNL_HERE, "jobBigResUpdate(addResource)", [&] { map->addNewResourceSourcesToGrid(false); });
    guardedStep(QNL_HERE, "jobBigResUpdate(visualUpdate)", [&] {
        if (grid)
            grid->updateVisual(false);
    });
}

} // namespace QNL
