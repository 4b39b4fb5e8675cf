// The 24 material slots of one level of a prefab: slot i draws the sub-meshes whose material
// id is i; an empty slot leaves them undrawn. Copies add references; a move hands them over.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/material/Material.h"

#include <array>

namespace QNL {

class PrefabMaterials {
public:
    static constexpr size_t slotCount = 24;

    PrefabMaterials() = default;
    PrefabMaterials(const PrefabMaterials&) = default;
    PrefabMaterials& operator=(const PrefabMaterials&) = default;
    PrefabMaterials(PrefabMaterials&& other) noexcept;
    PrefabMaterials& operator=(PrefabMaterials&& other) noexcept;

    RefPtr<Material>& operator[](size_t slot) { return slots[slot]; }
    const RefPtr<Material>& operator[](size_t slot) const { return slots[slot]; }

    std::array<RefPtr<Material>, slotCount> slots;
};

} // namespace QNL
