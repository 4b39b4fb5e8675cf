// The skeletal animation of the scene's characters: the list of living characters. (Stand-in:
// creation and removal; the skeleton updates come with the scene code.)
#pragma once

#include "engine/core/TheSingleton.h"

#include <memory>
#include <mutex>
#include <vector>

namespace plat::misc {
class MarkerSeries;
}

namespace QNL {

class SkeletalCharacter;
struct CharacterDescription;

// The profiling marker series in which the skeleton update marks its span; null until set.
extern plat::misc::MarkerSeries* animationPerfSeries;

class AnimationManager : public TheSingleton<AnimationManager> {
public:
    AnimationManager() = default;
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // A character made from a description, added to the list under its lock.
    std::shared_ptr<SkeletalCharacter> createCharacter(const CharacterDescription& description);
    void removeCharacter(const std::shared_ptr<SkeletalCharacter>& character);
    size_t characterCount() const;

private:
    mutable std::mutex skeletonsMutex_;
    std::mutex jobsMutex_;
    std::vector<std::shared_ptr<SkeletalCharacter>> characters_;
};

} // namespace QNL
