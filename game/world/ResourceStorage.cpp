#include "game/world/ResourceStorage.h"

#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"

#include <engine/core/MathUtils.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace QNL {

namespace {

// A count as a factor of a 32-bit unsigned one: no more than the largest sum, so the product
// stays inside 64 bits.
int64_t countWithin(int64_t count) {
    return std::min<int64_t>(count, INT32_MAX);
}

} // namespace

ResourceStorage::ResourceStorage(ObjectUID uid, std::string luaClassName)
    : GameLuaObject(uid, std::move(luaClassName)) {}

ResourceStorage::~ResourceStorage() = default;

void ResourceStorage::markChangedLocked() {
    changed = true;
    luaCacheFilled[0] = false;
}

void ResourceStorage::notifyLocked() {
    for (const auto& function : changeFunctions)
        function(amounts);
    for (const auto& handler : changeHandlers)
        handler->invoke(amounts);
}

void ResourceStorage::addLocked(const ResourceList& list) {
    for (const auto& [name, count] : list) {
        if (count == 0 || !acceptResourceType(name))
            continue;
        // A count stops at the largest one rather than wrapping round to a small one.
        unsigned& held = amounts[name];
        held = count > std::numeric_limits<unsigned>::max() - held ? std::numeric_limits<unsigned>::max()
                                                                   : held + count;
    }
}

ResourceList ResourceStorage::getResources() const {
    std::lock_guard<std::mutex> lock(amountsLock());
    return amounts;
}

std::string ResourceStorage::getFirstResource() const {
    std::lock_guard<std::mutex> lock(amountsLock());
    for (const auto& [name, count] : amounts)
        if (count != 0)
            return name;
    return std::string();
}

unsigned ResourceStorage::getResourceCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(amountsLock());
    auto it = amounts.find(name);
    return it == amounts.end() ? 0u : it->second;
}

void ResourceStorage::setResourceCount(const std::string& name, unsigned count) {
    std::lock_guard<std::mutex> lock(amountsLock());
    amounts[name] = count;
    markChangedLocked();
}

int ResourceStorage::getResourcesWeight() const {
    std::lock_guard<std::mutex> lock(amountsLock());
    const GameConfig* config = GameConfig::getInstance();
    int64_t weight = 0;
    for (const auto& [name, count] : amounts)
        if (count != 0)
            weight = std::min<int64_t>(weight + countWithin(count) * config->getResourceCfg(name).weight,
                                       INT32_MAX);
    return clampToInt32(weight);
}

bool ResourceStorage::canDeposit(const ResourceList& list) const {
    std::lock_guard<std::mutex> lock(amountsLock());
    // Summed wide: counts near the top of their range do not wrap round to room.
    uint64_t demand = 0;
    for (const auto& [name, count] : list) {
        if (!acceptResourceType(name))
            return false;
        demand += count;
    }
    {
        std::lock_guard<std::mutex> put(putLock());
        for (const auto& entry : putReservations)
            if (entry.second > 0)
                demand += static_cast<uint64_t>(entry.second);
    }
    uint64_t stored = 0;
    for (const auto& entry : amounts)
        stored += entry.second;
    return stored + demand <= getCapacity();
}

bool ResourceStorage::deposit(const ResourceList& list) {
    if (!canDeposit(list))
        return false;
    addAndNotify(list);
    return true;
}

bool ResourceStorage::depositReserved(const ResourceList& list) {
    addAndNotify(list);
    return true;
}

void ResourceStorage::addAndNotify(const ResourceList& list) {
    std::lock_guard<std::mutex> lock(amountsLock());
    addLocked(list);
    notifyLocked();
    markChangedLocked();
}

namespace {

bool enoughStored(const ResourceList& stored, const ResourceList& asked) {
    for (const auto& [name, count] : asked) {
        if (count == 0)
            continue;
        auto it = stored.find(name);
        if (it == stored.end() || it->second < count)
            return false;
    }
    return true;
}

} // namespace

bool ResourceStorage::canRetrieve(const ResourceList& list) const {
    std::lock_guard<std::mutex> lock(amountsLock());
    return enoughStored(amounts, list);
}

bool ResourceStorage::retrieve(const ResourceList& list) {
    std::lock_guard<std::mutex> lock(amountsLock());
    if (!enoughStored(amounts, list))
        return false;
    for (const auto& [name, count] : list)
        if (count != 0)
            amounts[name] -= count;
    notifyLocked();
    markChangedLocked();
    return true;
}

bool ResourceStorage::isStorageEmpty() const {
    std::lock_guard<std::mutex> lock(amountsLock());
    for (const auto& entry : amounts)
        if (entry.second != 0)
            return false;
    return true;
}

void ResourceStorage::clearStorage() {
    std::lock_guard<std::mutex> lock(amountsLock());
    for (auto& entry : amounts)
        entry.second = 0;
    notifyLocked();
    markChangedLocked();
}

unsigned ResourceStorage::getResourcesVolume() const {
    std::lock_guard<std::mutex> lock(amountsLock());
    uint64_t volume = 0;
    for (const auto& entry : amounts)
        volume += entry.second;
    return static_cast<unsigned>(std::min<uint64_t>(volume, std::numeric_limits<unsigned>::max()));
}

int32_t ResourceStorage::getFreeSpace() const {
    int64_t reserved = 0;
    {
        std::lock_guard<std::mutex> lock(putLock());
        for (const auto& entry : putReservations)
            reserved += entry.second;
    }
    return clampToInt32(static_cast<int64_t>(getCapacity()) - reserved -
                        static_cast<int64_t>(getResourcesVolume()));
}

int32_t ResourceStorage::getPutReservation(const std::string& name) const {
    std::lock_guard<std::mutex> lock(putLock());
    auto it = putReservations.find(name);
    return it == putReservations.end() ? 0 : it->second;
}

int32_t ResourceStorage::getPickReservation(const std::string& name) const {
    std::lock_guard<std::mutex> lock(pickLock());
    auto it = pickReservations.find(name);
    return it == pickReservations.end() ? 0 : it->second;
}

bool ResourceStorage::acceptResourceType(const std::string&) const {
    return true;
}

void ResourceStorage::getFoodAndWarm(int& food, int& warm) const {
    int64_t foodSum = 0;
    int64_t warmSum = 0;
    std::lock_guard<std::mutex> lock(amountsLock());
    const GameConfig* config = GameConfig::getInstance();
    for (const auto& [name, count] : amounts) {
        if (count == 0)
            continue;
        const ResourceConfig& resource = config->getResourceCfg(name);
        const int64_t available = static_cast<int64_t>(count) + getPickReservation(name);
        if (available <= 0)
            continue;
        foodSum = std::min<int64_t>(foodSum + countWithin(available) * resource.food, INT32_MAX);
        warmSum = std::min<int64_t>(warmSum + countWithin(available) * resource.warm, INT32_MAX);
    }
    food = clampToInt32(foodSum);
    warm = clampToInt32(warmSum);
}

void ResourceStorage::appendPutReservation(const std::string& name, int32_t amount) {
    std::lock_guard<std::mutex> lock(putLock());
    int32_t& reserved = putReservations[name];
    reserved = clampToInt32(int64_t{reserved} + amount);
    luaCacheFilled[1] = false;
}

void ResourceStorage::appendPickReservation(const std::string& name, int32_t amount) {
    std::lock_guard<std::mutex> lock(pickLock());
    int32_t& reserved = pickReservations[name];
    reserved = clampToInt32(int64_t{reserved} + amount);
    luaCacheFilled[2] = false;
}

namespace {

bool anyReserved(const ReservationList& list) {
    for (const auto& entry : list)
        if (entry.second != 0)
            return true;
    return false;
}

} // namespace

bool ResourceStorage::havePutReservationResources() const {
    std::lock_guard<std::mutex> lock(putLock());
    return anyReserved(putReservations);
}

bool ResourceStorage::havePickReservationResources() const {
    std::lock_guard<std::mutex> lock(pickLock());
    return anyReserved(pickReservations);
}

ReservationList ResourceStorage::getPutReservationResources() const {
    std::lock_guard<std::mutex> lock(putLock());
    return putReservations;
}

ReservationList ResourceStorage::getPickReservationResources() const {
    std::lock_guard<std::mutex> lock(pickLock());
    return pickReservations;
}

bool ResourceStorage::isChanged() const {
    std::lock_guard<std::mutex> lock(amountsLock());
    return changed;
}

void ResourceStorage::resetChanged() {
    std::lock_guard<std::mutex> lock(amountsLock());
    changed = false;
}

void ResourceStorage::save(pugi::xml_node& node) const {
    std::lock_guard<std::mutex> lock(amountsLock());
    if (amounts.empty())
        return;
    pugi::xml_node storage = node.append_child("strg");
    for (const auto& [name, count] : amounts) {
        if (count == 0)
            continue;
        pugi::xml_node r = storage.append_child("r");
        r.append_attribute("n") = name.c_str();
        r.append_attribute("c") = count;
    }
}

void ResourceStorage::load(const pugi::xml_node& node) {
    const pugi::xml_node storage = node.child("strg");
    if (!storage)
        return;
    for (const pugi::xml_node r : storage.children("r"))
        depositReserved({{r.attribute("n").as_string(), r.attribute("c").as_uint(0)}});
}

} // namespace QNL
