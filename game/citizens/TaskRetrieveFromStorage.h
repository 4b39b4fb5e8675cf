// Takes a list of resources out of a storage into its owner's hands, all or nothing. From a
// building it holds a pick reservation of the first entry of its list while queued; an id
// that names no building is taken for a resource pile, whose holder reservation it gives up
// when the pile is empty or cannot give the amounts.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"
#include "game/world/ResourceStorage.h"

#include <string>

namespace QNL {

class TaskRetrieveFromStorage : public AiTask {
public:
    TaskRetrieveFromStorage(LiveObject* owner, ObjectUID storage, const ResourceList& resources);
    ~TaskRetrieveFromStorage() override;
    std::string getTypeName() const override { return "TaskRetrieveFromStorage"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    std::string getDescription() const override;
    bool isRetrieveTask() const override { return true; }
    // Adds "u" and "resources".
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    ObjectUID getStorageId() const { return storage_; }
    const ResourceList& getResources() const { return resources_; }
    bool isNotBuilding() const { return notBuilding_; }

private:
    // The owner takes the list from the storage when it can hold it and the storage has it.
    bool takeFrom(ResourceStorage& storage) const;
    void doTaskFromBuilding();
    void doTaskFromPile();

    ResourceList resources_;
    ObjectUID storage_;
    bool notBuilding_ = false;
};

} // namespace QNL
