#include "engine/scene/AnimationManager.h"

#include "engine/scene/SkeletalCharacter.h"

#include <algorithm>

namespace QNL {

plat::misc::MarkerSeries* animationPerfSeries = nullptr;

std::shared_ptr<SkeletalCharacter> AnimationManager::createCharacter(const CharacterDescription& description) {
    auto character = std::make_shared<SkeletalCharacter>(description);
    std::lock_guard<std::mutex> lock(skeletonsMutex_);
    characters_.push_back(character);
    return character;
}

void AnimationManager::removeCharacter(const std::shared_ptr<SkeletalCharacter>& character) {
    std::lock_guard<std::mutex> lock(skeletonsMutex_);
    characters_.erase(std::remove(characters_.begin(), characters_.end(), character), characters_.end());
}

size_t AnimationManager::characterCount() const {
    std::lock_guard<std::mutex> lock(skeletonsMutex_);
    return characters_.size();
}

} // namespace QNL
