// What in-game frames leave behind for the next test: the profiler's stages and the two post
// effects the frame's start made.
#pragma once

#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectHDR.h>
#include <game/app/BloomConfig.h>
#include <game/app/Brackenmoor.h>
#include <game/app/RenderDetails.h>

namespace testsupport {

inline void releaseInGameFrameLeftovers() {
    QNL::deleteProfilerStages();
    delete QNL::hdrEffect;
    QNL::hdrEffect = nullptr;
    delete QNL::bloomEffect;
    QNL::bloomEffect = nullptr;
}

} // namespace testsupport
