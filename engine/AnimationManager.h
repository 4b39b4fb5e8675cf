// The skeletal animation of the scene's characters. Stand-in: only the singleton; the
// skeleton updates come with the scene code.
#pragma once

#include "engine/TheSingleton.h"

#include <mutex>

namespace QNL {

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
