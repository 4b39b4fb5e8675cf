// The map release: empties the map and everything it owns, step by step in a fixed order, so
// that a new level starts from nothing or the program can end.
#include "game/map/GameMap.h"

#include "game/app/Brackenmoor.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/frame/FrameJobs.h"
#include "game/render/CrowRender.h"
#include "game/render/GullRender.h"
#include "game/render/Landscape.h"
#include "game/render/UndergrowthLayer.h"
#include "game/script/GameLuaMachine.h"
#include "game/terrain/BuildingPlaceGrid.h"
#include "game/terrain/BuildingWaysGrid.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/Ability.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"
#include "game/world/GameFrameUpdate.h"
#include "game/world/GameResource.h"
#include "game/world/GameStatistics.h"
#include "game/world/ResourceOut.h"

#include <Navigation/PathfindingA.h>
#include <Navigation/QuadTreeMapQueryManager.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/render/Graphics.h>
#include <engine/scene/Emitter.h>

#include <initializer_list>

namespace QNL {

namespace maprelease {

// Releases the elements first to last with the list already empty, so that a destructor
// that looks at the list finds no half-released entry; the list keeps its storage.
template <class List> void releaseInOrder(List& list) {
    List dying;
    dying.swap(list);
    for (auto& element : dying)
        element.reset();
    dying.clear();
    if (list.empty())
        list.swap(dying);
}

template <class List> void clearTasksOf(const List& list) {
    for (const auto& object : list)
        object->clearAllTasks();
}

// Empties a queue and gives its memory back.
template <class Queue> void freeQueue(Queue& queue) {
    Queue().swap(queue);
}

void freeUnusedEngineResources() {
    // Without the render root there is nothing to free (and none is made for it).
    if (Graphics::hasInstance())
        Graphics::getInstance()->FreeUnusedResources();
}

} // namespace maprelease

void GameMap::waitForWorkInFlight() {
    // A save's writer still reads what the save handed over; the frame's jobs read the map.
    if (saveJob && !saveJob->isDone()) {
        QLOG(0) << "releaseMap: waiting for SaveJob";
        saveJob->wait();
    }
    if (const std::shared_ptr<AsyncJob> frameEnd = getFrameUpdateEndJob())
        frameEnd->wait();
    waitPathFinderUpdate();
    // The last frame's minimap job, which nothing in the frame waits for, redraws from the
    // land and the buildings that the release frees.
    waitMinimapUpdate();
}

void GameMap::releaseMap() {
    using namespace maprelease;
    if (getLogLevel() == 0) {
        QLOG(0) << "releaseMap";
    }
    ++releases_;
    guardedStep(QNL_HERE, "GameMap.releaseMap", [this] {
        // The dump reads the game object: made on first use, it must not take the first id
        // of the next level.
        Game::instance();
        buildWork_.clear();
        buildingDamage_.clear();
        clearHouseDataCaches();
        transportWaysTimer_ = 0;
        expeditionTimer_ = 0;
        // Expeditions name buildings by id, and the next level numbers its objects from 1.
        expeditions_.clear();
        // A save asked for and not yet started goes with the level.
        saveRequested_ = false;

        guardedStep(QNL_HERE, "GameMap.releaseMap(clearSharedPivots)", [this] { sharedPivots_.clear(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(resetUIDs)", [] { resetMasterUid(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(occupied points)", [this] { occupiedPoints.clear(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(resetTechnologiesBonuses)", [this] { resetTechnologiesBonuses(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(steamStats)", [this] { steamStats.assign(steamStatCount, 0); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(luaEventListeners)", [this] { luaEventListeners_.reset(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(crow render)", [] { TheSingleton<CrowRender>::releaseInstance(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(gull render)", [] { TheSingleton<GullRender>::releaseInstance(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(clean undergrowth)", [] { cleanUndergrowth(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(hazardMapUpdateFlag)", [this] { hazardMapUpdateFlag_ = false; });
        guardedStep(QNL_HERE, "GameMap.releaseMap(static objects)", [this] {
            staticObjects.clear();
            waterDecorations.clear();
        });

        guardedStep(QNL_HERE, "GameMap.releaseMap(uint8Maps)", [this] { uint8Maps_.clear(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(building ways grid)", [this] {
            // The ways task's searches and cell belong to this grid and land.
            buildingsWaysTask_.clear();
            buildingWaysGrid_.reset();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(building place grid)", [this] { buildingPlaceGrid_.reset(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(map house ways)", [this] { houseWays_.clear(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(barns navigation)", [this] { barnsNavigation_.clear(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(notifiers)", [this] {
            notifierFood_.set(false);
            notifierTool_.set(false);
            notifierHeat_.set(false);
            notifierBarn_.set(false);
        });

        guardedStep(QNL_HERE, "GameMap.releaseMap(tornado)", [this] {
            tornado.reset();
            // The sound and the sunk model go now rather than linger until the program ends.
            tornado.release();
            tornado = Tornado();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(viking raid)", [this] {
            vikingRaid.timeout = 0;
            vikingRaid = VikingRaid();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(earthquake)", [this] {
            earthquake.reset();
            earthquake = Earthquake();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(lightning)", [this] {
            lightning_.reset();
            lightning_ = Lightning();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(landscape)", [this] {
            std::unique_ptr<Landscape> landscape;
            {
                std::lock_guard<std::mutex> lock(landscapeMutex_);
                landscape_.swap(landscape);
            }
            landscape.reset();
            // The grids sized by the land go with it.
            followLandSize(0);
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(pathfinding)", [this] {
            pathfinder_.reset();
            updatingZones_.clear();
            QuadTreeMapQueryManager::getInstance()->releaseIdleQueries();
        });

        guardedStep(QNL_HERE, "GameMap.releaseMap(liveObjectNew)", [this] { liveObjectNew_.clear(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(citizens)", [this] {
            clearTasksOf(citizens_);
            releaseInOrder(citizens_);
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(strangers)", [this] {
            clearTasksOf(strangers_);
            releaseInOrder(strangers_);
            releaseInOrder(newHumans_);
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(loots desc)", [this] { lootDescs_.clear(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(animals)", [this] {
            clearTasksOf(animals_);
            releaseInOrder(animals_);
            clearTasksOf(wildAnimals_);
            releaseInOrder(wildAnimals_);
            releaseInOrder(newAnimals_);
            // Queued work that names living objects by pointer or id, taken once the last of
            // them is gone: a dropped task's script may still have asked for some.
            skeletonChanges_.clear();
            dressChanges_.clear();
            childRelocations.clear();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(path agent manager)", [this] { deletePathAgentManager(); });

        guardedStep(QNL_HERE, "GameMap.releaseMap(resources out)", [this] {
            releaseInOrder(resourceOuts_);
            resourceOutNew_.clear();
            resourceOutRemove_.clear();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(resources)", [this] {
            resourcesGrowingSmallNew_.clear();
            resourceSourcesNew_.clear();
            bigGridUpdates_.clear();
            smallGridUpdates_.clear();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(buildings)", [this] { releaseInOrder(buildings_); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(roads)", [this] { releaseInOrder(roads_); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(building remove)", [this] {
            releaseInOrder(buildingRemove_);
            releaseKeptBuildings();
            // The objects that carried icons are gone and handed them to the map.
            deleteIconsObjects();
            // Work and damage that the dying objects' scripts reported as they went, by id.
            buildWork_.clear();
            buildingDamage_.clear();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(falling objects)", [this] {
            fallingObjects_.clear();
            fallingObjects2_.clear();
        });

        guardedStep(QNL_HERE, "GameMap.releaseMap(construct builders)", [this] { freeQueue(constructionQueue_); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(m_visual buildings)", [this] { freeQueue(visualBuildings_); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(tasks)", [this] {
            for (GameMapTask* task : std::initializer_list<GameMapTask*>{
                     &findBuilderTask, &laborerBuildTask, &findProfessionBldTask, &transportResourceTask,
                     &extinguishingTask, &repairTask, &mineResourceTask})
                task->reset();
        });

        guardedStep(QNL_HERE, "GameMap.releaseMap(resource grid small)", [this] { smallResourceGrid.reset(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(resource grid big)", [this] { bigResourceGrid.reset(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(resources growing small)", [this] {
            for (const auto& resource : resourcesGrowingSmall_)
                resource->removeBrush();
            resourcesGrowingSmall_.clear();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(scene)", [this] {
            // The build dust's particles were the level's; the emitter is made again on use.
            {
                std::lock_guard<std::mutex> lock(dustEmitterMutex_);
                dustEmitter_.reset();
                dustVolume_.reset();
            }
            scene_.clear();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(RESOURCE_MANAGER)", [] { freeUnusedEngineResources(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(transport storages)", [this] {
            freeQueue(freeResourceOuts);
            holderReservations.clear();
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(remove resources)", [this] {
            freeQueue(resourcesToRemove);
            freeQueue(workedResources);
        });
        guardedStep(QNL_HERE, "GameMap.releaseMap(abilities)", [this] { abilities_.clear(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(lights)", [this] { releaseInOrder(lights); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(technologies)", [this] { learnedTechnologies_.clear(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(Graphics)", [] { freeUnusedEngineResources(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(PRINT_DEBUG_INFO)", [this] { printDebugInfo(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(GameStatistics)", [] { GameStatistics::destroyInstance(); });
        guardedStep(QNL_HERE, "GameMap.releaseMap(GameLuaMachine)", [] { GameLuaMachine::destroyInstance(); });

        housesHappinessFlag = true;
    });
    if (getLogLevel() == 0) {
        QLOG(0) << "releaseMap done";
    }
}

} // namespace QNL
