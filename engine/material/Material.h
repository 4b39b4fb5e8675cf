// A material: a scheme with its parameter values. Stand-in: its name, scheme and values.
// Objects come from the material pool.
#pragma once

#include "engine/core/FixedObjectPool.h"

#include <map>
#include <string>

namespace QNL {

class MaterialSheme;

class Material {
public:
    QNL_POOLED_ALLOCATION(pool)

    explicit Material(std::string name, MaterialSheme* sheme = nullptr);
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    std::string name;
    MaterialSheme* sheme;
    std::map<std::string, float> values;

    static constexpr uint32_t cellsPerBlock = 1024;
    // Blocks of 1,024 materials.
    static FixedObjectPool<> pool;
};

} // namespace QNL
