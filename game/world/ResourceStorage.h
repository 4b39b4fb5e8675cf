// The inventory of buildings, resource piles, citizens and animals: counts by resource name, a
// capacity, and the put and pick reservations through which tasks announce what they will
// bring or take. Deposit, retrieve and clear notify the listeners and mark the storage changed
// for its owner's next update; the counts are saved as the child "strg".
//
// Threads: any worker. Locks (plain, not recursive), always taken in this order: the amounts
// lock (counts, changed flag, cached script value 0), the put lock (put reservations, cached
// value 1), the pick lock (pick reservations, cached value 2). Listeners run under the amounts
// lock and must not call back into an operation of the same storage that takes it.
#pragma once

#include "engine/lua/FuncPtrClass.h"
#include "game/script/GameLuaObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

// Resource name -> count; the argument of deposit and retrieve and what listeners receive.
using ResourceList = std::map<std::string, unsigned>;
// Resource name -> signed reserved amount.
using ReservationList = std::map<std::string, int32_t>;
using ResourceChangeHandler = std::shared_ptr<BaseFunctionPointer<void, ResourceList&>>;

class ResourceStorage : public GameLuaObject {
public:
    static constexpr uint32_t defaultCapacity = 2147483647u;

    ResourceStorage(ObjectUID uid, std::string luaClassName);
    ~ResourceStorage() override;

    // Reads the child "strg" and adds its counts (one notification per child "r").
    void load(const pugi::xml_node& node) override;
    // Appends "strg" with one "r" (n, c) per count that is not 0; nothing for an empty table.
    void save(pugi::xml_node& node) const override;

    virtual ResourceList getResources() const;
    // The first resource in name order with a count; "" when none.
    virtual std::string getFirstResource() const;
    virtual unsigned getResourceCount(const std::string& name) const;
    // Sets the count without an acceptance test or notification.
    virtual void setResourceCount(const std::string& name, unsigned count);
    virtual uint32_t getCapacity() const { return capacity; }
    // Sum of count times configured weight.
    virtual int getResourcesWeight() const;
    virtual bool canDeposit(const ResourceList& list) const;
    virtual bool deposit(const ResourceList& list);
    // Adds without the capacity test; for tasks that reserved the room.
    virtual bool depositReserved(const ResourceList& list);
    virtual bool canRetrieve(const ResourceList& list) const;
    // All or nothing.
    virtual bool retrieve(const ResourceList& list);
    virtual bool isStorageEmpty() const;
    // Every count to 0; the entries stay.
    virtual void clearStorage();
    // Capacity minus put reservations minus stored units.
    virtual int32_t getFreeSpace() const;
    virtual int32_t getPutReservation(const std::string& name) const;
    virtual int32_t getPickReservation(const std::string& name) const;
    virtual bool acceptResourceType(const std::string& name) const;

    void getFoodAndWarm(int& food, int& warm) const;
    unsigned getResourcesVolume() const;
    void setCapacity(uint32_t value) { capacity = value; }
    void appendPutReservation(const std::string& name, int32_t amount);
    void appendPickReservation(const std::string& name, int32_t amount);
    bool havePutReservationResources() const;
    bool havePickReservationResources() const;
    ReservationList getPutReservationResources() const;
    ReservationList getPickReservationResources() const;
    // {name: count} through retrieve.
    bool retrieveResource(const std::string& name, unsigned count) { return retrieve({{name, count}}); }

    // The owner's update reads and clears it.
    bool isChanged() const;
    void resetChanged();

    // Listeners of count changes, called in list order with the amounts table.
    std::vector<std::function<void(ResourceList&)>> changeFunctions;
    std::vector<ResourceChangeHandler> changeHandlers;

    // Cached script value n belongs to lock n (0 amounts, 1 put, 2 pick).
    std::mutex& cacheLock(int slot) { return locks_[slot]; }
    bool luaCacheFilled[3] = {false, false, false};

protected:
    std::mutex& amountsLock() const { return locks_[0]; }
    std::mutex& putLock() const { return locks_[1]; }
    std::mutex& pickLock() const { return locks_[2]; }
    // Under the amounts lock: the counts changed.
    void markChangedLocked();
    // Under the amounts lock: every listener with the amounts table.
    void notifyLocked();
    void addLocked(const ResourceList& list);

    uint32_t capacity = defaultCapacity;
    ResourceList amounts;
    bool changed = false;
    ReservationList putReservations;
    ReservationList pickReservations;

private:
    mutable std::mutex locks_[3];
};

} // namespace QNL
