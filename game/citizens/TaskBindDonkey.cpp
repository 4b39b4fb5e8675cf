#include "game/citizens/TaskBindDonkey.h"

#include "game/citizens/Human.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/citizens/TaskReserveLiveObject.h"
#include "game/map/GameMap.h"
#include "game/world/Animal.h"
#include "game/world/BaseObject.h"

namespace QNL {

static_assert(sizeof(TaskBindDonkey) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskBindDonkey::TaskBindDonkey(LiveObject* owner_, ObjectUID animalUid_, bool bind_)
    : AiTask(owner_, std::string()), bind(bind_), animalUid(animalUid_) {}

TaskBindDonkey::~TaskBindDonkey() {
    if (!isTaskOwnerAlive(owner))
        return;
    Animal* animal = GameMap::getInstance()->getAnimal(animalUid);
    if (!owner->isAnimal()) {
        Human* citizen = static_cast<Human*>(owner);
        // The riding flag adds the animal's bonus to the carrying capacity and
        // recomputes the load factor and the carried model.
        citizen->setAdditionWeight(bind);
        if (bind && animal)
            if (const std::shared_ptr<Animal> shared = std::static_pointer_cast<Animal>(animal->getWeakPtr().lock())) {
                animal->clearAllTasks();
                animal->setWorkerOwn(citizen);
                citizen->setSaddleAnimal(shared);
            }
    }
    if (animal)
        animal->unreserve();
}

void TaskBindDonkey::doTask(uint64_t) {
    if (!owner->isAnimal() && !bind)
        if (Animal* animal = GameMap::getInstance()->getAnimal(animalUid)) {
            Human* citizen = static_cast<Human*>(owner);
            animal->setWorkerOwn(nullptr);
            citizen->resetSaddleAnimal();
            citizen->updateLoadFactor();
        }
    finished = true;
}

void TaskBindDonkey::save(pugi::xml_node& node) const {
    AiTask::save(node);
    if (bind)
        node.append_attribute("st").set_value("true");
    node.append_attribute("u").set_value(animalUid);
}

void TaskBindDonkey::followRenumberedUids(const RenumberedObjects& renumbered) {
    animalUid = followRenumberedTaskUid(*this, "u", animalUid, TaskTargetKind::Animal, renumbered);
}

} // namespace QNL
