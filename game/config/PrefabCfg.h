// What the configuration reads from a building's prefab file: models, materials, pivots and
// the collision outline.
#pragma once

#include "game/buildings/Pivot.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QNL {

struct CollisionLine {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

struct PrefabCfg {
    std::wstring model;
    std::wstring collision;
    std::map<int32_t, std::wstring> materials;
    std::vector<Pivot> pivots;
    std::vector<CollisionLine> collisionLines;
};

// Parses a prefab document. A document that does not parse stops the program naming `path`;
// a faulty pivot is logged with `path` and left out or given its default.
PrefabCfg parsePrefab(const std::string& path, const void* bytes, size_t size);

} // namespace QNL
