#include "game/terrain/InstancesGenerator.h"

#include <engine/scene/PrefabManager.h>

namespace QNL {

InstancesGenerator::InstancesGenerator()
    : transform(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
      instances(new GeneratedInstances) {
    batch.layerMask = 0xFFFFFFFFu;
}

InstancesGenerator::~InstancesGenerator() = default;

void InstancesGenerator::setTransform(const D3DXMATRIX& matrix) {
    transform = matrix;
    for (const std::unique_ptr<Generator>& generator : generators)
        generator->transform = matrix;
}

void InstancesGenerator::setPrefab(const std::string& name) {
    std::wstring wide;
    for (const char c : name)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    instances->prefab = PrefabManager::getInstance()->getPrefab(wide, {});
}

void InstancesGenerator::append(std::unique_ptr<Generator> generator) {
    generator->transform = transform;
    generators.push_back(std::move(generator));
}

void InstancesGenerator::regenerate() {
    instances->records.clear();
    instances->changed = true;
    for (const std::unique_ptr<Generator>& generator : generators)
        generator->generate(*instances);
}

} // namespace QNL
