// Loot and piles: a hunted animal's loot as piles or into a building, piles of one resource,
// the hand-back of a holder's pile, and the storage lookup by UID.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/AnimalConfig.h"
#include "game/config/ConfigDifficult.h"
#include "game/config/GameConfig.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace QNL {

namespace {

// trunc(amount x factor) in single precision, at least 1 (also for no number) and at most the largest count.
unsigned scaledLootAmount(int32_t amount, float factor) {
    const float scaled = static_cast<float>(amount) * factor;
    if (!(scaled >= 1.0f))
        return 1u;
    if (scaled >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<unsigned>(scaled);
}

// The hunter's building records the pile's amounts as made and carried out at once, in its
// day's statistics. The goods the building holds stay where they are.
void recordLootInWorkplace(Building& workplace, const ResourceList& pile) {
    for (const auto& entry : pile) {
        const unsigned held = workplace.getResourceCount(entry.first);
        workplace.setResourceCount(entry.first, held + entry.second);
        workplace.setResourceCount(entry.first, held);
    }
}

// The kind of the name, or null with a warning: a script's wrong name must not stop the game.
const AnimalConfig* scriptAnimalKind(const std::string& name) {
    const AnimalCfgs* kinds = GameConfig::getInstance()->animalCfgs;
    const auto it = kinds ? kinds->find(name) : AnimalCfgs::const_iterator();
    if (!kinds || it == kinds->end()) {
        QLOG(2) << "animal not found [" << name << "]";
        return nullptr;
    }
    return &it->second;
}

} // namespace

bool scriptKnowsResource(const std::string& name) {
    const ResourceCfgs* known = GameConfig::getInstance()->resourceCfgs;
    if (known && known->count(name) != 0)
        return true;
    QLOG(2) << "resource not found [" << name << "]";
    return false;
}

void GameMap::createLoot(const D3DXVECTOR2& position, const std::string& kindName, uint32_t hunterId,
                         uint32_t homeBuildingId, float factor) {
    const AnimalConfig* kind = scriptAnimalKind(kindName);
    if (!kind)
        return;
    unsigned made = 0;
    for (const auto& entry : kind->resourceOut) {
        const ResourceList amounts{{entry.first, scaledLootAmount(entry.second, factor)}};
        const std::shared_ptr<ResourceOut> pile = ResourceOut::create(position, amounts);
        if (!pile)
            continue;
        Human* hunter = getWorker(hunterId);
        pile->holderUID = homeBuildingId;
        queueResourceOut(pile, made == 0 && hunter ? hunterId : 0);
        ++made;
        if (!hunter || hunter->getWorkRole() != "hunter")
            continue;
        if (Building* workplace = hunter->getWorkHouse(); workplace && workplace->isBuilt())
            recordLootInWorkplace(*workplace, amounts);
    }
}

void GameMap::createLootInBuilding(const std::string& kindName, uint32_t buildingId, float factor) {
    const AnimalConfig* kind = scriptAnimalKind(kindName);
    const std::shared_ptr<Building> building = findBuilding(buildingId);
    if (!kind || !building)
        return;
    ResourceList loot;
    for (const auto& entry : kind->resourceOut)
        loot[entry.first] = scaledLootAmount(entry.second, factor);
    // Whatever does not fit is not the map's concern.
    building->deposit(loot);
}

void GameMap::createResourceOut(const D3DXVECTOR2& position, const std::string& name, uint32_t count,
                                ObjectUID holder) {
    if (count == 0 || name.empty() || !scriptKnowsResource(name))
        return;
    if (const std::shared_ptr<ResourceOut> pile = ResourceOut::create(position, ResourceList{{name, count}}))
        queueResourceOut(pile, holder);
}

void GameMap::releaseTransportStorage(LiveObject* holder, ResourceOut* pile, bool interrupt) {
    if (!holder)
        return;
    if (interrupt && pile)
        holder->hasTaskWithTarget(pile->getUID());
    unreserveHolderTransportStorage(holder->getUID());
    if (pile)
        addResourceOutToFreeQueue(pile->weak_from_this().lock());
}

bool GameMap::luaAddResourceOutToFreeQueue(ResourceOut* pile) {
    return pile && addResourceOutToFreeQueue(pile->weak_from_this().lock());
}

ResourceStorage* GameMap::getStorageByUID(ObjectUID uid) const {
    if (const std::shared_ptr<Building> building = findBuilding(uid))
        return building.get();
    return findResourceOut(uid).get();
}

} // namespace QNL
