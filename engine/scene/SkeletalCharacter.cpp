#include "engine/scene/SkeletalCharacter.h"

namespace QNL {

void SkeletalCharacter::attachModel(const std::string& name, const std::wstring& prefab) {
    std::lock_guard<std::mutex> lock(mutex_);
    models_.emplace(name, std::make_shared<ModelInstance>(ModelInstance{prefab}));
}

void SkeletalCharacter::removeModel(const std::string& name) {
    models_.erase(name);
}

void SkeletalCharacter::removeAllModels() {
    models_.clear();
}

} // namespace QNL
