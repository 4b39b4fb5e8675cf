#include "game/map/PathWorkerObject.h"

#include "game/citizens/Human.h"

#include <utility>

namespace QNL {

PathWorkerObject::PathWorkerObject(float distance, std::weak_ptr<Human> worker, const D3DXVECTOR3& target)
    : worker(std::move(worker)), target(target), distance(distance) {}

PathWorkerObject::~PathWorkerObject() = default;

} // namespace QNL
