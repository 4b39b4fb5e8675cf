// The render steps of the in-game frame on the main thread, under the render lock: the
// opening of the frame's GPU work, the frame's cameras and shadow cascades, the characters'
// visibility for them, the undergrowth jobs and the small-object pass.
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/render/Texture.h>
#include <engine/scene/Camera.h>

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class RenderDevice;

// The cameras a frame draws with: locals of the frame, destroyed before the render lock is
// released, in reverse member order (the list, the occlusion camera, the cascades faraway
// first, the result camera). Each holds its own references on its textures.
struct FrameCameras {
    // The result camera over "RTAlbedo", "RTNormals", "RTGlow" and viewDepth; the cascades
    // over their shadow maps; the occlusion camera over "RainOccludeTex". Identity views.
    explicit FrameCameras(RefPtr<Texture> viewDepth);
    FrameCameras(const FrameCameras&) = delete;
    FrameCameras& operator=(const FrameCameras&) = delete;

    Camera cameraResult;
    std::array<Camera, 4> shadowCameras;
    Camera cameraOcclude;
    // Near, middle, far, faraway: fitted and to be drawn this frame.
    bool activeCascades[4] = {false, false, false, false};
    // cameraResult, then each active cascade's camera in cascade order.
    std::vector<Camera*> visibilityCameras;
};

// The result camera takes the view of `view` and its name; the cascades are fitted for
// frameCounter and the active ones appended to visibilityCameras.
void setUpFrameCameras(FrameCameras& cameras, const Camera& view);

// The frame's GPU work opened: the frame timing stage begun, the default samplers, opaque
// blending and no depth test bound; then (guarded) the sun constants uploaded and bound,
// pixel and vertex slots 14 and 15 emptied, the sky's cube passes when the sky exists; then
// (guarded) the landscape's pigment map when it is due.
void beginRenderFrame(const boost::shared_ptr<RenderDevice>& device);

// The undergrowth jobs of the last in-game frame ("UndergrowthUpdate", one per layer); main
// thread only. Emptied at the start of each in-game frame's undergrowth step.
extern std::vector<std::shared_ptr<AsyncJob>> undergrowthJobs;
// Guarded: one job per undergrowth layer over the view camera when the grass quality is above
// "Low", all posted in one call.
void startUndergrowthUpdates(const Camera& view);

// The view jobs of a frame: "buildDecals" and "updateCullLights" over the main view's camera
// (the latter also kept in updateCullLightsJob) and "CullFishes" over cameraResult, posted in
// one call; "renderSmallObjects" over cameraResult, made after "CullFishes" and the
// undergrowth jobs and never posted.
struct FrameViewJobs {
    std::shared_ptr<AsyncJob> buildDecals;
    std::shared_ptr<AsyncJob> cullFishes;
    std::shared_ptr<AsyncJob> renderSmallObjects;
};
void makeViewJobs(FrameViewJobs& jobs, Camera* view, Camera* cameraResult, uint64_t frameStep);

// The small-object pass: "renderSmallObjects" run on the main thread once its dependencies are
// done, then, above grass quality "Low", the alpha-clipped undergrowth layers into the camera's
// targets.
void renderSmallObjectsPass(const boost::shared_ptr<RenderDevice>& device, const Camera& cameraResult,
                            const FrameViewJobs& jobs);

} // namespace QNL
