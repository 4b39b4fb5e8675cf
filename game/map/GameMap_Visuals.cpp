// Skeleton changes, dress refreshes and building model rebuilds: queued from any thread and
// applied by the step on its own thread while no object job runs.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/world/LiveObject.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/TakeWhole.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/SkeletalCharacter.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace QNL {

void GameMap::queueSkeletonChange(LiveObject* object, const std::string& skeleton) {
    if (!object)
        return;
    // The change stops the game when the description does not load (a script's wrong name):
    // such a change is refused here.
    const std::string path = "anim/" + skeleton + ".xml";
    if (!loadCharFromConfig(std::wstring(path.begin(), path.end()))) {
        QLOG(2) << "WARNING! skeleton [" << skeleton << "] of object " << object->getUID()
                << " does not load: not changed";
        return;
    }
    std::lock_guard<std::mutex> lock(skeletonsMutex_);
    skeletonChanges_.emplace_back(object, skeleton);
}

void GameMap::realChangeSkeletons() {
    guardedStep(QNL_HERE, "GameMap.realChangeSkeletons", [this] {
        std::lock_guard<std::mutex> lock(skeletonsMutex_);
        for (const auto& change : skeletonChanges_) {
            LiveObject* object = change.first;
            object->initSkeleton(change.second);
            if (SkeletalCharacter* character = object->getSkeleton())
                character->update(1.0f);
            if (object->getType() == 0)
                if (Human* human = dynamic_cast<Human*>(object))
                    human->updateVisualDress();
        }
        skeletonChanges_.clear();
    });
}

void GameMap::updateDress(Human* human) {
    if (!human)
        return;
    guardedStep(QNL_HERE, "GameMap.updateDress", [this, human] {
        std::lock_guard<std::mutex> lock(dressMutex_);
        dressChanges_.push_back(human);
    });
}

void GameMap::realUpdateDresses() {
    guardedStep(QNL_HERE, "GameMap.realUpdateDresses", [this] {
        // Taken whole and applied outside the lock, as the rebuilds: the refresh runs the
        // citizen's script, which may change the dress and so queue a refresh for the next time.
        for (Human* human : takeWhole(dressMutex_, dressChanges_)) {
            guardedStep(QNL_HERE, "GameMap.realUpdateDresses(luaCall)", [human] { human->luaCall("updateDress"); });
            human->attachResource();
            human->removeProfessionKitBrush();
        }
    });
}

void GameMap::forgetQueuedVisuals(const LiveObject* object) {
    if (!object)
        return;
    {
        std::lock_guard<std::mutex> lock(skeletonsMutex_);
        skeletonChanges_.erase(std::remove_if(skeletonChanges_.begin(), skeletonChanges_.end(),
                                              [object](const std::pair<LiveObject*, std::string>& change) {
                                                  return change.first == object;
                                              }),
                               skeletonChanges_.end());
    }
    std::lock_guard<std::mutex> lock(dressMutex_);
    dressChanges_.erase(std::remove_if(dressChanges_.begin(), dressChanges_.end(),
                                       [object](const Human* human) {
                                           return static_cast<const LiveObject*>(human) == object;
                                       }),
                        dressChanges_.end());
}

void GameMap::addVisualUpdateBuilding(uint32_t uid) {
    std::lock_guard<std::mutex> lock(visualBuildingsMutex_);
    if (std::find(visualBuildings_.begin(), visualBuildings_.end(), uid) == visualBuildings_.end())
        visualBuildings_.push_back(uid);
}

void GameMap::updateVisualBuildings() {
    guardedStep(QNL_HERE, "GameMap.updateVisualBuildings", [this] {
        // The queue is taken whole and the models rebuilt outside its lock: a rebuild runs the
        // building's script under the script lock, and a script queues rebuilds, on this
        // thread or another, holding that lock. A rebuild queued meanwhile waits for the next.
        for (const uint32_t uid : takeWhole(visualBuildingsMutex_, visualBuildings_))
            if (Building* building = getBuilding(uid))
                building->updateModel();
    });
}

} // namespace QNL
