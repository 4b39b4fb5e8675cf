// Citizens and animals that scripts bring onto the map: made now, taken into the map's lists
// by the next births step.
#include "game/map/GameMap.h"

#include "game/citizens/Human.h"
#include "game/world/Animal.h"

#include <engine/core/RandomStream.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace QNL {

std::shared_ptr<Human> GameMap::spawnHuman(const std::string& name, const D3DXVECTOR3& position, bool male,
                                           uint32_t age) {
    std::shared_ptr<Human> human = QNL::createHuman(position, male, age, std::string(), name);
    queueNewHuman(human);
    return human;
}

std::shared_ptr<Animal> GameMap::spawnAnimal(const std::string& name, const D3DXVECTOR3& position, uint32_t age) {
    const bool male = randomNumber() % 2 == 1;
    std::shared_ptr<Animal> animal = QNL::createAnimal(position, male, age, std::string(), name);
    queueNewAnimal(animal);
    return animal;
}

std::vector<LiveObjectCreateRequest> GameMap::getQueuedLiveObjectRequests() const {
    std::lock_guard<std::mutex> lock(liveObjectNewMutex_);
    return liveObjectNew_;
}

} // namespace QNL
