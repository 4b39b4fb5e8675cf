// The start of a new level: the land of a new game (generated or a prepared map), the level
// creation sequence, and the sun direction the scripts keep on the map.
#include "game/map/GameMap.h"

#include "game/actions/BuildingArea.h"
#include "game/app/WndFunc.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/GameInfo.h"
#include "game/config/GenerationConfig.h"
#include "game/input/CameraBase.h"
#include "game/input/CameraManager.h"
#include "game/render/Landscape.h"
#include "game/save/UserMap.h"
#include "game/script/GameLuaMachine.h"
#include "game/terrain/HeightMap.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/ui/WindowLoading.h"
#include "game/ui/WindowManager.h"
#include "game/world/GameResource.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <Navigation/MapQuadTree.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <cmath>
#include <memory>

namespace QNL {

namespace levelstart {

// Attempts allowed per wanted wild animal.
constexpr uint32_t animalAttempts = 50;
// Buildings and roads keep this much more than their footprint free of resources.
constexpr uint32_t resourceFreeMargin = 10;
constexpr int initOk = 0;
constexpr int initBadMap = 1;

// The loading window's counter, when there is a loading window.
void addProgress(WindowLoading* loading, uint32_t units) {
    if (loading && units != 0)
        loading->addProgress(units);
}

// The wild animals a land holds: one per disc of the displacement radius. A radius of 0 or
// less (or not a number) asks for none. Any radius keeps two animals off one cell, so a tiny
// one asks for one a cell: so many attempts per animal stay countable.
uint32_t wantedAnimals(uint32_t landSize, float radius) {
    if (!(radius > 0.0f))
        return 0;
    const uint32_t cells = landSize * landSize;
    const float wanted = static_cast<float>(cells) / (radius * 3.14f * radius);
    return wanted < static_cast<float>(cells) ? static_cast<uint32_t>(wanted) : cells;
}

} // namespace levelstart

D3DXVECTOR3 GameMap::getSunDir() const {
    std::lock_guard<std::mutex> lock(sunDirMutex_);
    return sunDir_;
}

void GameMap::setSunDir(const D3DXVECTOR3& direction) {
    std::lock_guard<std::mutex> lock(sunDirMutex_);
    sunDir_ = direction;
}

int GameMap::initMap(bool hasInitialBuildings, float landingX, float landingY) {
    guardedStep(QNL_HERE, "GameMap.initMap(1)", [&] {
        QLOG(0) << "initMap with user landing";
        startMapInitialization();
        QLOG(0) << "start generate height map";
        Landscape::requestHeightMapGeneration(landscape_->getHeightMap());
        QLOG(0) << "end generate height map";
        const float area = getLandingAreaSize(hasInitialBuildings);
        HeightMap& heightMap = getHeightMap();
        if (std::isnan(landingX) || std::isnan(landingY)) {
            heightMap.findLandingPoint(area, startPoint_.x, startPoint_.y);
        } else {
            // A chosen landing outside what an integer holds is the map's centre.
            const auto cell = [this](float v) {
                return std::fabs(v) < 2147483520.0f ? static_cast<int32_t>(v) : static_cast<int32_t>(landSize_ / 2);
            };
            startPoint_ = {cell(landingX), cell(landingY)};
        }
        QLOG(0) << "generate start point";
        heightMap.flattenLandingArea(startPoint_.x, startPoint_.y, static_cast<int32_t>(area));
        QLOG(0) << "finish generation";
        initMapFromHeights(true);
    });
    return levelstart::initOk;
}

int GameMap::initMap(MapInfo info, std::string path) {
    UserMap userMap(info, path);
    if (!userMap.isValid()) {
        createLevelError_ = userMap.getError();
        QLOG(2) << "Level creation FAILED: " << createLevelError_;
        return levelstart::initBadMap;
    }
    return initMap(userMap, Game::instance().getGameInfo().startGameInfo.hasInitialBuildings);
}

int GameMap::initMap(UserMap& userMap, bool hasInitialBuildings) {
    guardedStep(QNL_HERE, "GameMap.initMap(2)", [&] {
        QLOG(0) << "initMap with custom map";
        GameInfo& info = Game::instance().getGameInfo();
        info.startGameInfo.landSize = userMap.getSize();
        // The height file's reader also accepts other sizes (small prepared maps).
        info.followLandSize();
        startMapInitialization();
        HeightMap& heightMap = getHeightMap();
        heightMap.loadMap(userMap);
        userMap.releaseData();
        LandingInfo& landing = userMap.getMapInfo().landingInfo;
        const float side = static_cast<float>(heightMap.getSize());
        const auto onMap = [side](float v) { return v >= 0.0f && v < side; };
        if (!onMap(landing.position.x) || !onMap(landing.position.y)) {
            // A map without a landing (or with one off it): searched on its heights, as the
            // new-game window does.
            const float radius =
                std::isfinite(landing.radius) && landing.radius > 0.0f && landing.radius <= side
                    ? landing.radius
                    : getLandingAreaSize(hasInitialBuildings);
            heightMap.findLandingPoint(radius, startPoint_.x, startPoint_.y);
        } else {
            startPoint_ = {static_cast<int32_t>(landing.position.x),
                           static_cast<int32_t>(landing.position.y)};
        }
        initMapFromHeights(false);
    });
    return levelstart::initOk;
}

void GameMap::initMapFromHeights(bool guardEachStep) {
    // The water distance field's shaders and texture, made here so that the first in-game
    // frame only runs them.
    if (HeightMap::canCompileAhead(L"shaders/cs_dist.hlsl") && getHeightMap().createShaders())
        getHeightMap().createDistanceFieldTexture();
    HeightMap& heightMap = getHeightMap();
    heightMap.heightsChanged = true;
    heightMap.restartDistanceField = true;
    if (guardEachStep) {
        guardedStep(QNL_HERE, "GameMap.initMap(finishGeneration)", [this] { landscape_->initNew(); });
        guardedStep(QNL_HERE, "GameMap.initMap(calcFishBits)", [this] { calcFishBits(); });
    } else {
        // The custom map's set-up reports a failure here under its own context.
        landscape_->initNew();
        calcFishBits();
    }
    finishMapInitialization();
}

bool GameMap::createLevel() {
    bool created = false;
    guardedStep(QNL_HERE, "GameMap.createLevel", [&] {
        QLOG(0) << "START LEVEL CREATE (mem: " << getAppMemUsage() << ")";
        createLevelError_.clear();
        WindowLoading* loading =
            WindowManager::hasInstance() ? WindowManager::getInstance()->getLoadingWindow() : nullptr;
        if (loading)
            loading->resetProgress();
        GameInfo& gameInfo = Game::instance().getGameInfo();
        const StartGameInfo start = gameInfo.startGameInfo;
        // A prepared map is read before the release: a file that is no map leaves everything
        // as it was.
        std::unique_ptr<UserMap> userMap;
        if (!start.customMapPath.empty()) {
            userMap = std::make_unique<UserMap>(start.customMapInfo, start.customMapPath);
            if (!userMap->isValid()) {
                createLevelError_ = userMap->getError();
                QLOG(2) << "Level creation FAILED: " << createLevelError_;
                return;
            }
        }
        releaseMap();
        // A fresh script state (the main thread makes its GUI script module meanwhile); the
        // transfer data reaches it as "TRANSFER_DATA".
        GameLuaMachine::getInstance()->startNewGameSession(start.scenarioName, "{}");
        // The ecosystem's first countdowns follow the land scale: a prepared map's own size,
        // not the size of the level before it or of the new-game window.
        if (userMap) {
            gameInfo.startGameInfo.landSize = userMap->getSize();
            gameInfo.followLandSize();
        }
        reinitStuff();
        GameTime::getInstance()->resetForNewLevel();
        if (userMap)
            initMap(*userMap, start.hasInitialBuildings);
        else
            initMap(start.hasInitialBuildings, start.userLanding.x, start.userLanding.y);
        userMap.reset();

        // Counts and the loading budget.
        const uint32_t side = landscape_->getLandSize();
        const float radius = GameConfig::getInstance()->params.getFloat("ecosystemAnimalDisplacementRadius");
        const uint32_t animals = levelstart::wantedAnimals(side, radius);
        std::vector<ResourceSourceGenerationConfig> generation;
        if (const ResGenCfgs* list = GameConfig::getInstance()->resGenCfgs)
            generation.assign(list->begin(), list->end());
        const float land = static_cast<float>(side * side);
        int32_t total = 0;
        for (ResourceSourceGenerationConfig& entry : generation) {
            entry.plannedCount = static_cast<int32_t>(land * entry.percent * 0.01f);
            total += entry.plannedCount;
        }
        const uint32_t budget =
            levelstart::animalAttempts * animals + 20u * static_cast<uint32_t>(total);
        if (loading)
            loading->setLoadCount(budget);

        guardedStep(QNL_HERE, "GameMap.createLevel(buildingsWaysTask init)",
                    [this] { buildingsWaysTask_.init(pathfinder_.get()); });
        guardedStep(QNL_HERE, "GameMap.createLevel(GameLuaMachine doString)", [] {
            GameLuaMachine::getInstance()->doString("LevelDirector():perform(stringToTable(TRANSFER_DATA))");
        });
        int32_t tests = 0;
        generateResourceObjects(generation, total, tests, loading);
        QLOG(0) << tests << " tests for placing " << total << " objects";
        QLOG(0) << "big resources: " << bigResourceGrid->getResourceCount()
                << ", small resources: " << smallResourceGrid->getResourceCount();

        // The buildings' scripts may place buildings and roads: they join the lists after each walk.
        holdPlacements();
        guardedStep(QNL_HERE, "GameMap.createLevel(buildings upd)", [this] {
            for (const std::shared_ptr<Building>& building : buildings_) {
                building->callAnimationFunc();
                building->callOnTimeout(0);
                building->refreshPrefab();
            }
        });
        releasePlacements();
        guardedStep(QNL_HERE, "GameMap.createLevel(pathfindingA upd)", [this] { pathfinder_->update(); });
        holdPlacements();
        guardedStep(QNL_HERE, "GameMap.createLevel(buildings upd2)", [&] {
            for (const std::shared_ptr<Building>& building : buildings_) {
                building->updateDoorPoint();
                building->updatePivots();
                levelstart::addProgress(loading, 1);
            }
        });
        releasePlacements();
        guardedStep(QNL_HERE, "GameMap.createLevel(objects heights upd)", [this] {
            const MapQuadTree* tree = getQuadTree();
            const auto settle = [tree](LiveObject& object) {
                D3DXVECTOR2 point;
                if (tree && tree->findNearestNode(3.0f, object.getPos(), &point, 0xFFFF, 0.005f))
                    object.teleportTo(point);
            };
            for (const auto* list : {&newHumans_, &strangers_, &citizens_})
                for (const std::shared_ptr<Human>& human : *list)
                    settle(*human);
        });
        generateAnimals(animals, loading);
        if (CameraBase* camera = CameraManager::getInstance()->getCamera())
            camera->setPos(static_cast<float>(startPoint_.x), static_cast<float>(startPoint_.y));
        QLOG(0) << "start remove resources";
        removeResourcesUnderBuildings(loading);
        guardedStep(QNL_HERE, "GameMap.createLevel(res visual upd)", [this] {
            bigResourceGrid->updateVisual(false);
            std::lock_guard<std::mutex> lock(growingSmallMutex_);
            for (const auto& growing : resourcesGrowingSmall_)
                growing->updateBrush();
        });
        guardedStep(QNL_HERE, "GameMap.createLevel(createWaterDecorations)", [this] { createWaterDecorations(); });
        guardedStep(QNL_HERE, "GameMap.createLevel(updateHousesPaths)", [&] {
            invalidateBuildingGrids(D3DXVECTOR2(0.0f, 0.0f),
                                    D3DXVECTOR2(static_cast<float>(side), static_cast<float>(side)));
        });
        guardedStep(QNL_HERE, "GameMap.createLevel(createAbilities)", [this] { createAbilities(); });
        guardedStep(QNL_HERE, "GameMap.createLevel(initBirds)", [this] { initBirds(); });
        guardedStep(QNL_HERE, "GameMap.createLevel(cacheHumansIslands)", [this] { cacheHumansIslands(); });
        guardedStep(QNL_HERE, "GameMap.createLevel(findBuildingPaths)", [this] { findBuildingPaths(); });
        printLevelInfo();
        QLOG(0) << "END CREATE LEVEL (mem: " << getAppMemUsage() << ")";
        created = true;
    });
    return created;
}

void GameMap::generateAnimals(uint32_t wanted, WindowLoading* loading) {
    guardedStep(QNL_HERE, "GameMap.createLevel(animals)", [&] {
        const uint32_t attempts = levelstart::animalAttempts * wanted;
        uint32_t generated = 0;
        for (uint32_t i = 0; i < attempts; ++i) {
            levelstart::addProgress(loading, 1);
            if (generated >= wanted) {
                levelstart::addProgress(loading, attempts - (i + 1));
                break;
            }
            if (generateAnimal(false, true))
                ++generated;
        }
        QLOG(0) << "generated " << generated << "/" << wanted << " animals";
    });
}

void GameMap::removeResourcesUnderBuildings(WindowLoading* loading) {
    guardedStep(QNL_HERE, "GameMap.createLevel(remove resource)", [&] {
        for (const auto* list : {&buildings_, &roads_})
            for (const std::shared_ptr<Building>& building : *list) {
                const BuildingArea area = BuildingArea::oriented(
                    building->getPos(),
                    static_cast<float>(building->getWidthDefault() + levelstart::resourceFreeMargin),
                    static_cast<float>(building->getLengthDefault() + levelstart::resourceFreeMargin),
                    building->getAngle());
                deleteBigResources(area);
                deleteSmallResources(area);
                levelstart::addProgress(loading, 1);
            }
        QLOG(0) << "end remove resources";
    });
}

} // namespace QNL
