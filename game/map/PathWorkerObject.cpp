#include "game/map/PathWorkerObject.h"

#include "game/citizens/Human.h"

namespace QNL {

PathWorkerObject::PathWorkerObject(float distance, const std::weak_ptr<Human>& worker, const D3DXVECTOR3& target)
    : worker(worker), target(target), distance(distance) {}

PathWorkerObject::~PathWorkerObject() = default;

} // namespace QNL
