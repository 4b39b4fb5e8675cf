// The map's resource piles: the lookup by UID and their part of the level document.
#include "game/map/GameMap.h"

#include "game/world/ResourceOut.h"
#include <engine/jobs/SpreadSharedMutex.h>

#include <pugixml.hpp>

#include <algorithm>

namespace QNL {

const std::shared_ptr<ResourceOut>* GameMap::findResourceOutInPlace(ObjectUID uid) const {
    const auto at = std::lower_bound(
        resourceOuts_.begin(), resourceOuts_.end(), uid,
        [](const std::shared_ptr<ResourceOut>& pile, ObjectUID key) { return pile->getUID() < key; });
    if (at != resourceOuts_.end() && (*at)->getUID() == uid)
        return &*at;
    return nullptr;
}

std::shared_ptr<ResourceOut> GameMap::findResourceOut(ObjectUID uid) const {
    const std::shared_ptr<ResourceOut>* pile = findResourceOutInPlace(uid);
    return pile ? *pile : nullptr;
}

std::shared_ptr<ResourceOut> GameMap::popFreeResourceOut() {
    for (;;) {
        ObjectUID uid = 0;
        {
            std::lock_guard<SpreadSharedMutex> lock(holdersMutex);
            if (freeResourceOuts.empty())
                return nullptr;
            uid = freeResourceOuts.front();
            freeResourceOuts.erase(freeResourceOuts.begin());
        }
        // The pile's storage lock is taken outside holdersMutex.
        std::shared_ptr<ResourceOut> pile = findResourceOut(uid);
        if (pile && !pile->isStorageEmpty())
            return pile;
    }
}

void GameMap::saveResourceOuts(pugi::xml_node& level) const {
    pugi::xml_node section = level.append_child("resourcesOut");
    for (const std::shared_ptr<ResourceOut>& pile : resourceOuts_) {
        pugi::xml_node r = section.append_child("r");
        pile->save(r);
    }
}

} // namespace QNL
