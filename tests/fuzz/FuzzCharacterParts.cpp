// The animation manager and the prefab manager of the character description's target: every
// skeleton and clip named is an empty one (their files have fuzz_anim), and no body prefab is
// loaded (fuzz_prefab reads prefabs).
#include "engine/scene/AnimationManager.h"
#include "engine/scene/PrefabManager.h"

namespace QNL {

boost::shared_ptr<ozz::animation::Skeleton> AnimationManager::getSkeleton(const std::wstring&) {
    return boost::shared_ptr<ozz::animation::Skeleton>(new ozz::animation::Skeleton());
}

boost::shared_ptr<ozz::animation::Animation> AnimationManager::getAnimation(const std::wstring&) {
    return boost::shared_ptr<ozz::animation::Animation>(new ozz::animation::Animation());
}

PrefabManager* PrefabManager::getInstance() {
    static PrefabManager* manager = new PrefabManager();
    return manager;
}

ModelPrefab* PrefabManager::getPrefab(const std::wstring&, boost::shared_ptr<ozz::animation::Skeleton>) {
    return nullptr;
}

} // namespace QNL
