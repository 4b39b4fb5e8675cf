// Puts everything its owner carries into a storage (a building or a resource pile) and empties
// the owner, also of what the storage does not take. While queued it holds a put reservation
// of the first non-zero entry of its list on the storage; its release gives it back.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"
#include "game/world/ResourceStorage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QNL {

// The storage with that id: the building, else the resource pile; null when neither exists.
std::shared_ptr<ResourceStorage> getStorageByUID(ObjectUID uid);

// The entries of a task's resource list as "resources" with one "r" ("n", "c") each, in name
// order, and back; a name read twice keeps its last amount.
void saveTaskResources(pugi::xml_node& node, const ResourceList& resources);
ResourceList loadTaskResources(const pugi::xml_node& node);

// An amount as a reservation counts it: one beyond INT32_MAX counts as INT32_MAX.
int32_t reservationAmount(uint32_t count);

class TaskDepositInventory : public AiTask {
public:
    TaskDepositInventory(LiveObject* owner, ObjectUID storage, const ResourceList& resources);
    ~TaskDepositInventory() override;
    std::string getTypeName() const override { return "TaskDepositInventory"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    std::string getDescription() const override;
    // Adds "u" and "resources".
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    ObjectUID getStorageId() const { return storage_; }
    const ResourceList& getResources() const { return resources_; }

private:
    // Adds delta times the first non-zero amount to that resource's put reservation.
    void reserve(int32_t sign) const;

    ResourceList resources_;
    ObjectUID storage_;
};

} // namespace QNL
