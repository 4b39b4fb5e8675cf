// The start of a new level (land, navigation, resources) and the sun direction the scripts
// keep on the map.
#include "game/map/GameMap.h"

#include "game/app/WndFunc.h"
#include "game/config/GameConfig.h"
#include "game/config/GenerationConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/input/CameraBase.h"
#include "game/input/CameraManager.h"
#include "game/render/Landscape.h"
#include "game/save/UserMap.h"
#include "game/script/GameLuaMachine.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/WindowLoading.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <cmath>
#include <memory>

namespace QNL {

D3DXVECTOR3 GameMap::getSunDir() const {
    std::lock_guard<std::mutex> lock(sunDirMutex_);
    return sunDir_;
}

void GameMap::setSunDir(const D3DXVECTOR3& direction) {
    std::lock_guard<std::mutex> lock(sunDirMutex_);
    sunDir_ = direction;
}

bool GameMap::createLevel() {
    QLOG(0) << "START LEVEL CREATE (mem: " << getAppMemUsage() << ")";
    WindowLoading* loading = WindowManager::hasInstance() ? WindowManager::getInstance()->getLoadingWindow() : nullptr;
    if (loading)
        loading->resetProgress();
    const StartGameInfo start = Game::instance().getGameInfo().getStartGameInfo();
    // A prepared map is read before the release: a file that is no map leaves everything as
    // it was.
    std::unique_ptr<UserMap> userMap;
    if (!start.customMapPath.empty()) {
        userMap = std::make_unique<UserMap>(start.customMapInfo, start.customMapPath);
        if (!userMap->isValid()) {
            QLOG(2) << "Level creation FAILED: " << userMap->getError();
            return false;
        }
    }
    releaseMap();
    // A fresh script state; the main thread makes its GUI script module meanwhile.
    const std::string& transfer = Game::instance().getGameInfo().transferData;
    GameLuaMachine::getInstance()->startNewGameSession(start.scenarioName, transfer.empty() ? "{}" : transfer);
    reinitStuff();
    GameTime::getInstance()->resetForNewLevel();
    const float area = getLandingAreaSize(start.hasInitialBuildings);
    int32_t landingX = 0;
    int32_t landingY = 0;
    if (userMap) {
        LandingInfo& landing = userMap->getMapInfo().landingInfo;
        if (!std::isfinite(landing.radius))
            landing.radius = area;
        if (!std::isfinite(landing.x) || !std::isfinite(landing.y)) {
            // As the new-game window does on its preview: the search on the map's heights.
            HeightMap preview(userMap->getSize(), 0, 1);
            preview.getHeights() = userMap->getHeights();
            preview.findLandingPoint(landing.radius, landingX, landingY);
            landing.x = static_cast<float>(landingX);
            landing.y = static_cast<float>(landingY);
        }
        landingX = static_cast<int32_t>(landing.x);
        landingY = static_cast<int32_t>(landing.y);
        createLandscape(userMap->getSize(), 0, 1);
        getHeightMap().loadMap(*userMap);
    } else {
        createLandscape(start.landSize, start.generationCode, start.mountainsType);
        Landscape::requestHeightMapGeneration(landscape_->getHeightMap());
        HeightMap& heightMap = getHeightMap();
        if (std::isfinite(start.userLanding.x) && std::isfinite(start.userLanding.y)) {
            landingX = static_cast<int32_t>(start.userLanding.x);
            landingY = static_cast<int32_t>(start.userLanding.y);
        } else {
            heightMap.findLandingPoint(area, landingX, landingY);
        }
        heightMap.flattenLandingArea(landingX, landingY, static_cast<int32_t>(area));
    }
    // The water distance field's shaders and texture, made here so that the first in-game
    // frame only runs them.
    if (HeightMap::canCompileAhead(L"shaders/cs_dist.hlsl") && getHeightMap().createShaders())
        getHeightMap().createDistanceFieldTexture();
    HeightMap& heightMap = getHeightMap();
    heightMap.heightsChanged = true;
    heightMap.restartDistanceField = true;
    startPoint_ = {landingX, landingY};
    // The navigation of the new land: every cell's passability, then the first build. No
    // frame job runs while the level thread does this.
    const int cells = static_cast<int>(landSize_) - 1;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            refreshCellPassability(x, y);
    QLOG(0) << "start pathfinding build";
    pathfinder_->build();
    QLOG(0) << "end pathfinding build";
    scatterStartResources(area);
    guardedStep(QNL_HERE, "GameMap.createLevel(pathfindingA upd)", [this] { pathfinder_->update(); });
    if (CameraBase* camera = CameraManager::getInstance()->getCamera())
        camera->setPos(static_cast<float>(landingX), static_cast<float>(landingY));
    cacheHumansIslands();
    guardedStep(QNL_HERE, "GameMap.createLevel(buildingsWaysTask init)",
                [this] { buildingsWaysTask_.init(pathfinder_.get()); });
    findBuildingPaths();
    QLOG(0) << "END CREATE LEVEL (mem: " << getAppMemUsage() << ")";
    return true;
}

void GameMap::scatterStartResources(float landingArea) {
    const ResGenCfgs* list = GameConfig::getInstance()->resGenCfgs;
    if (!list || !landscape_)
        return;
    HeightMap& heightMap = getHeightMap();
    const uint32_t side = heightMap.getSize();
    if (side < 2)
        return;
    // Nothing grows on the levelled landing place and its blended edge.
    const float keepOut = landingArea + 15.0f;
    const float cells = static_cast<float>(side - 1);
    const float land = static_cast<float>(side);
    uint32_t placed = 0;
    for (const ResourceSourceGenerationConfig& entry : *list) {
        const int32_t count = static_cast<int32_t>(land * land * entry.percent * 0.01f);
        const ResourceSourceConfig& config =
            entry.resourceSource ? *entry.resourceSource
                                 : GameConfig::getInstance()->getResourceSourceCfg(entry.name);
        const uint32_t age = config.growTime;
        for (int32_t i = 0; i < count; ++i) {
            // A few draws per source; a source without dry ground is left out.
            for (int attempt = 0; attempt < 8; ++attempt) {
                const float x = static_cast<float>(heightMap.nextRandom()) / 65536.0f * cells;
                const float y = static_cast<float>(heightMap.nextRandom()) / 65536.0f * cells;
                const float dx = x - static_cast<float>(startPoint_.x);
                const float dy = y - static_cast<float>(startPoint_.y);
                if (dx * dx + dy * dy < keepOut * keepOut || !(heightMap.getHeight(x, y) > 0.5f))
                    continue;
                const float angle = static_cast<float>(heightMap.nextRandom() % 360) * 0.017453292f;
                addNewResource(D3DXVECTOR2(x, y), config.getName(), age, angle);
                ++placed;
                break;
            }
        }
    }
    addNewResourceSourcesToGrid(false);
    addNewResourceSourcesToGrid(true);
    clearNewResourceSources();
    QLOG(0) << "scattered " << placed << " resource sources";
}

} // namespace QNL
