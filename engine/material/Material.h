// A material: a scheme with its parameter values. Stand-in: its name, scheme and values.
// Objects come from the material pool.
#pragma once

#include "engine/core/FixedObjectPool.h"
#include "engine/render/Resource.h"
#include "engine/render/Texture.h"

#include <map>
#include <string>
#include <vector>

namespace QNL {

class MaterialSheme;

class Material : public Resource {
public:
    QNL_POOLED_ALLOCATION(pool)

    explicit Material(std::string name, MaterialSheme* sheme = nullptr);
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    std::string name;
    MaterialSheme* sheme;
    std::map<std::string, float> values;
    // The textures its parameters sample; the material holds them.
    std::vector<RefPtr<Texture>> textures;

    static constexpr uint32_t cellsPerBlock = 1024;
    // Blocks of 1,024 materials.
    static FixedObjectPool<> pool;
};

} // namespace QNL
