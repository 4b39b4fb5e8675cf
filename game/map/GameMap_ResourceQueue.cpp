// The resource removal queue: sources waiting for a worker (front first) and the sources a
// citizen's task is removing now, both UIDs only, under one mutex.
#include "game/map/GameMap.h"

#include "game/terrain/ResourceGridBase.h"
#include "game/world/GameResource.h"

#include <algorithm>

namespace QNL {

namespace {

// Logs, stone, ore and hay go back to the queue when their task ends unfinished.
constexpr uint16_t requeuedClassMask = 71;

template <class List> bool listHolds(const List& list, ObjectUID uid) {
    return std::find(list.begin(), list.end(), uid) != list.end();
}

} // namespace

bool GameMap::addResourceToRemove(const GameResourceSource* source, bool urgent) {
    return source && addResourceToRemove(source->getUID(), urgent);
}

bool GameMap::addResourceToRemove(ObjectUID uid, bool urgent) {
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    if (listHolds(resourcesToRemove, uid) || listHolds(workedResources, uid))
        return false;
    if (urgent)
        resourcesToRemove.push_front(uid);
    else
        resourcesToRemove.push_back(uid);
    return true;
}

bool GameMap::isResourceQueuedForRemoval(ObjectUID uid) const {
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    return listHolds(resourcesToRemove, uid) || listHolds(workedResources, uid);
}

bool GameMap::prioritizeResourceRemove(ObjectUID uid) {
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    const auto it = std::find(resourcesToRemove.begin(), resourcesToRemove.end(), uid);
    if (it == resourcesToRemove.end())
        return false;
    resourcesToRemove.erase(it);
    resourcesToRemove.push_front(uid);
    return true;
}

bool GameMap::cancelResourceRemove(const GameResourceSource* source) {
    if (!source)
        return false;
    const ObjectUID uid = source->getUID();
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    const auto it = std::find(resourcesToRemove.begin(), resourcesToRemove.end(), uid);
    if (it != resourcesToRemove.end()) {
        resourcesToRemove.erase(it);
        return true;
    }
    return !listHolds(workedResources, uid);
}

GameResourceSource* GameMap::popResourceToRemove() {
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    while (!resourcesToRemove.empty()) {
        const ObjectUID uid = resourcesToRemove.front();
        resourcesToRemove.pop_front();
        GameResourceSource* source = bigResourceGrid ? bigResourceGrid->getResourceByUID(uid) : nullptr;
        if (!source && smallResourceGrid)
            source = smallResourceGrid->getResourceByUID(uid);
        if (source)
            return source;
    }
    return nullptr;
}

bool GameMap::beginResourceRemove(ObjectUID uid) {
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    if (listHolds(workedResources, uid))
        return false;
    workedResources.push_back(uid);
    return true;
}

void GameMap::endResourceRemove(ObjectUID uid, bool finished) {
    {
        std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
        const auto it = std::find(workedResources.begin(), workedResources.end(), uid);
        if (it != workedResources.end())
            workedResources.erase(it);
    }
    if (finished)
        return;
    GameResourceSource* source = bigResourceGrid ? bigResourceGrid->getResourceByUID(uid) : nullptr;
    if (!source && smallResourceGrid)
        source = smallResourceGrid->getResourceByUID(uid);
    if (source && (source->getResourceClass() & requeuedClassMask) != 0)
        addResourceToRemove(uid, false);
}

bool GameMap::isResourceRemoving(ObjectUID uid) const {
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    return listHolds(workedResources, uid);
}

void GameMap::getRemovingResources(std::vector<ObjectUID>& out) const {
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    out.insert(out.end(), workedResources.begin(), workedResources.end());
}

} // namespace QNL
