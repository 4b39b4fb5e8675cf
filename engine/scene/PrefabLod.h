// One level of detail of a prefab: its mesh (may be empty: the level draws nothing), its
// material slots and the view distance from which it applies.
#pragma once

#include "engine/scene/PrefabMaterials.h"
#include "engine/scene/TriMesh.h"

#include <cfloat>

namespace QNL {

struct PrefabLod {
    RefPtr<TriMesh> lodMesh;
    PrefabMaterials lodMaterials;
    // FLT_MAX in an unused slot.
    float lodDistance = FLT_MAX;
    float lodDistanceSq = FLT_MAX;
};

} // namespace QNL
