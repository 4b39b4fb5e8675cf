// Binds a riding animal to its citizen, or unbinds it. The unbinding is made when the task
// runs; the binding when the task is released (after it ran, or when the queue is emptied).
// Either way the release frees the animal's reservation.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

#include <string>

namespace QNL {

class TaskBindDonkey : public AiTask {
public:
    TaskBindDonkey(LiveObject* owner, ObjectUID animalUid, bool bind);
    ~TaskBindDonkey() override;
    std::string getTypeName() const override { return "TaskBindDonkey"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    ObjectUID getAnimalUid() const { return animalUid; }
    bool isBind() const { return bind; }

protected:
    bool bind;
    ObjectUID animalUid;
};

} // namespace QNL
