// The world renderer's resources that a level thread makes before it hands the level back,
// so that the first world frame finds them made: the renderer, the sky, the ambient-occlusion
// pass, the particle shaders, the post effects and the land's patch shaders. None of it needs
// the main thread; the parts that do not depend on one another run side by side.
//
// One object per level thread, used on that thread only. start() posts the parts that need
// no level (the occlusion pass, the post effects and the renderer's shader compiles) to the
// task manager's workers, so they compile while the level is made; finish() makes the rest at
// the hand-back, the renderer on the calling thread (taking its compiles) and the sky and the
// particle shaders on the workers, and returns once everything is made. The end waits for
// whatever was posted.
#pragma once

#include <engine/material/ShadersAhead.h>

#include <memory>
#include <mutex>
#include <vector>

namespace QNL {

class AsyncJob;

class RenderResourcesAhead {
public:
    RenderResourcesAhead() = default;
    ~RenderResourcesAhead();
    RenderResourcesAhead(const RenderResourcesAhead&) = delete;
    RenderResourcesAhead& operator=(const RenderResourcesAhead&) = delete;

    // Posts the level-independent parts, once; nothing without a device.
    void start();
    // Makes everything not made yet and waits for the posted parts.
    void finish();
    // Waits for the posted parts only (a level thread that makes no level).
    void wait();
    // The post effects were prepared by a level thread's part since the process started: from
    // then on until the next level thread starts, the main thread may draw them.
    static bool postEffectsPrepared();
    // Held by that part while it prepares the effects; the main thread draws them only while it
    // holds it (not owned: they are being prepared, draw none this frame).
    static std::unique_lock<std::mutex> tryHoldPostEffects();

private:
    void post(const char* name, void (*body)());

    bool started_ = false;
    // The renderer's compiles, taken by initRender at the hand-back.
    ShadersAhead rendererShaders_;
    std::vector<std::shared_ptr<AsyncJob>> posted_;
};

} // namespace QNL
