#include "engine/scene/PrefabMaterials.h"

#include <utility>

namespace QNL {

PrefabMaterials::PrefabMaterials(PrefabMaterials&& other) noexcept {
    *this = std::move(other);
}

PrefabMaterials& PrefabMaterials::operator=(PrefabMaterials&& other) noexcept {
    for (size_t slot = 0; slot < slotCount; ++slot) {
        RefPtr<Material> taken = std::move(other.slots[slot]);
        other.slots[slot].reset();
        slots[slot] = std::move(taken);
    }
    return *this;
}

} // namespace QNL
