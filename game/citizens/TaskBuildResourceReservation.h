// Raises or lowers a put reservation of one resource on a storage. A non-negative amount is
// reserved at construction, and the task is done (or failed, when the storage is gone) from
// then on; a negative amount is taken off when the task is released, after the queue reached
// it or with a cleared queue.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

#include <string>

namespace QNL {

class TaskBuildResourceReservation : public AiTask {
public:
    TaskBuildResourceReservation(LiveObject* owner, ObjectUID storage, const std::string& resourceType, int32_t amount);
    ~TaskBuildResourceReservation() override;
    std::string getTypeName() const override { return "TaskBuildReservation"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    // Adds "u", "c" and "res_type".
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

private:
    // Adds the amount to the storage's put reservation when the storage exists.
    bool applyReservation() const;

    std::string resourceType_;
    ObjectUID storage_;
    int32_t amount_;
};

} // namespace QNL
