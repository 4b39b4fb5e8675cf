// The pivot's fields as the scripts reach them, under the lock of the building that owns it.
#include "game/buildings/Pivot.h"

#include "game/buildings/Building.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace QNL {

namespace {

// access() under the owner's pivotsMutex; without a lock once the pivot has no owner.
template <class Access> auto underOwnerLock(const std::weak_ptr<const Building>& owner, Access&& access) {
    const std::shared_ptr<const Building> building = owner.lock();
    if (!building)
        return access();
    const std::lock_guard<std::mutex> lock(building->pivotsMutex);
    return access();
}

} // namespace

std::shared_ptr<Pivot> Pivot::makeOwned(const Pivot& value, std::weak_ptr<const Building> owner) {
    std::shared_ptr<Pivot> pivot = std::make_shared<Pivot>(value);
    pivot->owner_.building = std::move(owner);
    return pivot;
}

std::string Pivot::scriptName() const {
    return underOwnerLock(owner_.building, [this] { return name; });
}

void Pivot::setScriptName(const std::string& value) {
    underOwnerLock(owner_.building, [this, &value] { name = value; });
}

void Pivot::setScriptPos(const D3DXVECTOR3& value) {
    underOwnerLock(owner_.building, [this, &value] { position = value; });
}

void Pivot::setScriptSize(const D3DXVECTOR3& value) {
    underOwnerLock(owner_.building, [this, &value] { size = value; });
}

bool Pivot::scriptCorrection() const {
    return underOwnerLock(owner_.building, [this] { return planarPosition; });
}

void Pivot::setScriptCorrection(bool value) {
    underOwnerLock(owner_.building, [this, value] { planarPosition = value; });
}

D3DXVECTOR3 Pivot::scriptPos3D() const {
    return underOwnerLock(owner_.building, [this] { return position; });
}

} // namespace QNL
