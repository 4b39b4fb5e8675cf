// The level load's piles and queues: the resource piles, the construction queue, the user maps,
// the holders' reserved piles with the free-pile queue, and the removal queue with its
// entries following the sources that the load's end renumbers.
#include "game/map/GameMap.h"

#include "game/config/GameConfig.h"
#include "game/map/LevelLoadProgress.h"
#include "game/map/LevelSectionChecks.h"
#include "game/render/Landscape.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/GameResource.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Log.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace QNL {

namespace loadqueues {

// The save writer's key of the user maps, all of them back to back.
constexpr uint32_t userMapsBlockKey = 9;
constexpr uint32_t progressPerUserMap = 20;

// Every child of the numbered list in number order, up to the first missing number.
template <class Visit> void forEachIndexed(const pugi::xml_node& list, char letter, Visit&& visit) {
    for (const pugi::xml_node& entry : levelchecks::numberedChildren(list, letter))
        visit(entry);
}

// The amounts of a pile's "strg", a later entry of a name replacing an earlier one. Entries of
// resources that the configuration does not know are logged and left out (they would stop
// the program when the pile shows its model).
ResourceList readPileAmounts(const pugi::xml_node& pile) {
    const ResourceCfgs* known = GameConfig::getInstance()->resourceCfgs;
    ResourceList amounts;
    for (const pugi::xml_node r : pile.child("strg").children("r")) {
        const std::string name = r.attribute("n").as_string("");
        if (!known || known->find(name) == known->end()) {
            QLOG(2) << "Unknown resource [" << name << "] in resource pile ["
                    << pile.child("gO").attribute("u").as_string() << "]: left out";
            continue;
        }
        amounts[name] = r.attribute("c").as_uint(0);
    }
    return amounts;
}

} // namespace loadqueues

namespace levelchecks {

std::vector<pugi::xml_node> numberedChildren(const pugi::xml_node& list, char letter) {
    // (number, place in the list) of each child whose name is the letter and a number as
    // countedName writes it: no sign, no leading 0.
    std::vector<std::pair<uint32_t, size_t>> numbered;
    std::vector<pugi::xml_node> children;
    for (const pugi::xml_node child : list.children()) {
        const char* name = child.name();
        if (name[0] != letter || name[1] < '0' || name[1] > '9' || (name[1] == '0' && name[2] != '\0'))
            continue;
        uint64_t number = 0;
        const char* digit = name + 1;
        for (; *digit >= '0' && *digit <= '9' && number <= UINT32_MAX; ++digit)
            number = number * 10 + static_cast<uint64_t>(*digit - '0');
        if (*digit != '\0' || number > UINT32_MAX)
            continue;
        numbered.emplace_back(static_cast<uint32_t>(number), children.size());
        children.push_back(child);
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<pugi::xml_node> entries;
    for (const auto& [number, place] : numbered) {
        if (number < entries.size())
            continue;
        if (number > entries.size())
            break;
        entries.push_back(children[place]);
    }
    return entries;
}

} // namespace levelchecks

using namespace loadqueues;

void GameMap::loadResourceOuts(const pugi::xml_node& level, LevelLoadProgress* progress) {
    for (const pugi::xml_node r : level.child("resourcesOut").children("r")) {
        // Counted in the load's total whether it comes back or not.
        if (progress)
            progress->add(1);
        const pugi::xml_node object = r.child("gO");
        if (!object) {
            QLOG(2) << "Resource pile without \"gO\" in save: skipped";
            continue;
        }
        std::shared_ptr<ResourceOut> pile;
        try {
            const D3DXVECTOR2 position(object.attribute("x").as_float(0.0f),
                                       object.attribute("y").as_float(0.0f));
            const ObjectUID uid = readObjectUID(object, "u");
            pile = ResourceOut::create(position, readPileAmounts(r), uid);
            pile->load(r);
        } catch (const std::exception& error) {
            QLOG(2) << "Bad resource pile [" << object.attribute("u").as_string() << "] in save: skipped ("
                    << error.what() << ")";
            continue;
        }
        // Sizes the model for its saved age; an empty pile queues its own removal.
        pile->doGameUpdate(0);
        insertResourceOut(pile);
    }
}

void GameMap::loadConstructionQueue(const pugi::xml_node& level) {
    std::vector<ObjectUID> listed;
    forEachIndexed(level.child("construct_builder"), 'u', [&listed](const pugi::xml_node& entry) {
        ObjectUID uid = 0;
        if (levelchecks::readSavedUid(entry, "v", uid))
            listed.push_back(uid);
    });
    // As queueConstruction for each in turn, in one pass: an id listed again moves to the back.
    std::unordered_map<ObjectUID, size_t> last;
    for (size_t i = 0; i < listed.size(); ++i)
        last[listed[i]] = i;
    std::lock_guard<std::mutex> lock(constructionMutex_);
    constructionQueue_.erase(std::remove_if(constructionQueue_.begin(), constructionQueue_.end(),
                                            [&last](uint32_t uid) { return last.count(uid) != 0; }),
                             constructionQueue_.end());
    for (size_t i = 0; i < listed.size(); ++i)
        if (last[listed[i]] == i)
            constructionQueue_.push_back(listed[i]);
}

int GameMap::loadUserMaps(const pugi::xml_node& level, LandscapeBlockSource& blocks,
                          LevelLoadProgress* progress) {
    const pugi::xml_node maps = level.child("maps");
    // Only a level with user maps has their block: the writer serves none for a map without.
    const std::vector<pugi::xml_node> entries = levelchecks::numberedChildren(maps, 'u');
    if (entries.empty())
        return 0;
    std::vector<uint8_t> block;
    if (!blocks.waitData(userMapsBlockKey, block))
        return loadNoUserMaps;
    size_t offset = 0;
    for (const pugi::xml_node& entry : entries) {
        const std::string name = entry.attribute("n").as_string("");
        std::vector<uint8_t>* cells = createUserMap(name);
        const size_t count = cells ? cells->size() : static_cast<size_t>(landSize_) * landSize_;
        if (cells) {
            // A short block fills what it holds; the rest of the map stays 0.
            const size_t held = offset < block.size() ? std::min(count, block.size() - offset) : 0;
            if (held < count) {
                QLOG(2) << "WARNING! user map block of " << block.size() << " bytes too short for user map ["
                        << name << "] at " << offset << ": " << held << " of " << count << " bytes read";
            }
            if (held > 0)
                std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(offset), held, cells->begin());
            std::fill(cells->begin() + static_cast<std::ptrdiff_t>(held), cells->end(), 0);
        }
        offset += count;
        if (progress)
            progress->add(progressPerUserMap);
    }
    return 0;
}

void GameMap::loadTransportStorages(const pugi::xml_node& level) {
    const pugi::xml_node section = level.child("transport_storages");
    for (const pugi::xml_node b : section.children("b")) {
        ObjectUID holder = 0;
        ObjectUID pile = 0;
        // The holder first: old identifiers take their new ids in that order.
        if (levelchecks::readSavedUid(b, "o", holder) && levelchecks::readSavedUid(b, "s", pile))
            reserveHolderTransportStorage(pile, holder);
    }
    forEachIndexed(section, 'f', [this](const pugi::xml_node& entry) {
        ObjectUID pile = 0;
        if (levelchecks::readSavedUid(entry, "s", pile))
            freeResourceOuts.push_back(pile);
    });
}

void GameMap::loadResourceRemovals(const pugi::xml_node& level) {
    // A site loaded before this step queued the sources on it again: those are not queued twice.
    std::unordered_set<ObjectUID> queued(resourcesToRemove.begin(), resourcesToRemove.end());
    queued.insert(workedResources.begin(), workedResources.end());
    forEachIndexed(level.child("remove_resources"), 'u', [this, &queued](const pugi::xml_node& entry) {
        ObjectUID source = 0;
        if (levelchecks::readSavedUid(entry, "v", source) && queued.count(source) == 0)
            resourcesToRemove.push_back(source);
    });
}

GameMap::QueuedRemovalSources GameMap::queuedRemovalSources() {
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    QueuedRemovalSources holders(resourcesToRemove.size());
    for (ResourceGridBase* grid : {bigResourceGrid.get(), smallResourceGrid.get()}) {
        if (!grid)
            continue;
        // The grid's array is in id order, equal ids side by side.
        const ResourceGridBase::SourceArray& sources = grid->getResources();
        for (size_t i = 0; i < resourcesToRemove.size(); ++i) {
            const ObjectUID uid = resourcesToRemove[i];
            auto it =
                std::lower_bound(sources.begin(), sources.end(), uid,
                                 [](const GameResourceSource& s, ObjectUID id) { return s.getUID() < id; });
            for (; it != sources.end() && it->getUID() == uid; ++it)
                holders[i].push_back(&*it);
        }
    }
    return holders;
}

void GameMap::followRenumberedRemovals(const QueuedRemovalSources& sources) {
    std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
    std::deque<ObjectUID> followed;
    for (size_t i = 0; i < resourcesToRemove.size(); ++i) {
        const ObjectUID uid = resourcesToRemove[i];
        const std::vector<const GameResourceSource*> none;
        const std::vector<const GameResourceSource*>& holders = i < sources.size() ? sources[i] : none;
        const bool renumbered =
            std::any_of(holders.begin(), holders.end(),
                        [uid](const GameResourceSource* s) { return s->getUID() != uid; });
        if (!renumbered) {
            followed.push_back(uid);
        } else if (holders.size() == 1) {
            followed.push_back(holders.front()->getUID());
        } else {
            QLOG(2) << "Queued removal of resource source [" << uid << "]: " << holders.size()
                    << " sources had that id and were renumbered: left out";
        }
    }
    resourcesToRemove.swap(followed);
}

} // namespace QNL
