// The two bird flocks over the level, sized to the land.
#include "game/map/GameMap.h"

#include "game/render/CrowRender.h"
#include "game/render/GullRender.h"
#include "game/render/Landscape.h"

#include <engine/core/Guarded.h>

namespace QNL {

namespace {

// Cells per bird: 64 birds of each kind on a 512 land.
constexpr uint32_t cellsPerBird = 4096;

} // namespace

void GameMap::initBirds() {
    guardedStep(QNL_HERE, "GameMap.initBirds", [this] {
        TheSingleton<CrowRender>::releaseInstance();
        TheSingleton<GullRender>::releaseInstance();
        const uint32_t side = landscape_ ? landscape_->getLandSize() : landSize_;
        const uint32_t count = side * side / cellsPerBird;
        TheSingleton<CrowRender>::getInstance()->init(count);
        TheSingleton<GullRender>::getInstance()->init(count);
    });
}

} // namespace QNL
