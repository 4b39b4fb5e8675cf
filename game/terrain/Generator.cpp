#include "game/terrain/Generator.h"

#include "game/terrain/InstancesGenerator.h"

namespace QNL {

Generator::Generator()
    : transform(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f) {}

Generator::~Generator() = default;

void Generator::generate(GeneratedInstances& holder) {
    for (int i = 0; i < count; ++i) {
        D3DXMATRIX local;
        nextTransform(local);
        const D3DXMATRIX world = local * transform;
        holder.records.emplace_back(world, D3DXVECTOR3(world._41, world._42, world._43),
                                    D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
        holder.changed = true;
    }
}

} // namespace QNL
