// The skeletal animation of the scene's characters. Stand-in: only the singleton; the
// skeleton updates come with the scene code.
#pragma once

#include "engine/core/TheSingleton.h"

#include <mutex>

namespace plat::misc {
class MarkerSeries;
}

namespace QNL {

// The profiling marker series in which the skeleton update marks its span; null until set.
extern plat::misc::MarkerSeries* animationPerfSeries;

class AnimationManager : public TheSingleton<AnimationManager> {
public:
    AnimationManager() = default;
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

private:
    std::mutex skeletonsMutex_;
    std::mutex jobsMutex_;
};

} // namespace QNL
