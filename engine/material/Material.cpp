#include "engine/material/Material.h"

namespace QNL {

namespace {
uint32_t materialBlockSize() {
    return static_cast<uint32_t>(Material::cellsPerBlock * sizeof(Material));
}
} // namespace

FixedObjectPool<> Material::pool(sizeof(Material), materialBlockSize);

Material::Material(std::string name, MaterialSheme* sheme) : name(std::move(name)), sheme(sheme) {}

} // namespace QNL
