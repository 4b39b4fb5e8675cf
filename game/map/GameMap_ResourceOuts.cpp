// The map's resource piles: the lookup by UID and their part of the level document.
#include "game/map/GameMap.h"

#include "game/config/GameConfig.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <pugixml.hpp>

#include <algorithm>
#include <exception>

namespace QNL {

namespace {

// The amounts of a pile's "strg"; entries of resources that the configuration does not know
// are logged and left out (they would stop the program when the pile shows its model).
ResourceList readPileAmounts(const pugi::xml_node& pile) {
    const ResourceCfgs* known = GameConfig::getInstance()->resourceCfgs;
    ResourceList amounts;
    for (const pugi::xml_node r : pile.child("strg").children("r")) {
        const std::string name = r.attribute("n").as_string();
        if (!known || known->find(name) == known->end()) {
            QLOG(2) << "Unknown resource [" << name << "] in resource pile ["
                    << pile.child("gO").attribute("u").as_string() << "]: left out";
            continue;
        }
        amounts[name] += r.attribute("c").as_uint(0);
    }
    return amounts;
}

} // namespace

std::shared_ptr<ResourceOut> GameMap::findResourceOut(ObjectUID uid) const {
    const auto at = std::lower_bound(
        resourceOuts_.begin(), resourceOuts_.end(), uid,
        [](const std::shared_ptr<ResourceOut>& pile, ObjectUID key) { return pile->getUID() < key; });
    if (at != resourceOuts_.end() && (*at)->getUID() == uid)
        return *at;
    return nullptr;
}

std::shared_ptr<ResourceOut> GameMap::popFreeResourceOut() {
    for (;;) {
        ObjectUID uid = 0;
        {
            std::lock_guard<std::mutex> lock(holdersMutex);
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

void GameMap::loadResourceOuts(const pugi::xml_node& level) {
    const pugi::xml_node section = level.child("resourcesOut");
    if (!section)
        return;
    guardedStep(QNL_HERE, "GameMap::loadLevel(resourcesOut)", [&] {
        for (const pugi::xml_node r : section.children("r")) {
            const pugi::xml_node object = r.child("gO");
            if (!object) {
                QLOG(2) << "Resource pile without \"gO\" in save: skipped";
                continue;
            }
            std::shared_ptr<ResourceOut> pile;
            try {
                const D3DXVECTOR2 position(object.attribute("x").as_float(0.0f), object.attribute("y").as_float(0.0f));
                const ObjectUID uid = readObjectUID(object, "u");
                pile = ResourceOut::create(position, readPileAmounts(r), uid);
                pile->load(r);
            } catch (const std::exception& error) {
                QLOG(2) << "Bad resource pile [" << object.attribute("u").as_string()
                        << "] in save: skipped (" << error.what() << ")";
                continue;
            }
            pile->doGameUpdate(0);
            insertResourceOut(pile);
        }
    });
}

} // namespace QNL
