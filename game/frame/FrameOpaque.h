// The opaque side of the in-game frame on the main thread, under the render lock: the
// selection's render queue, the hand-back of the frame's render queues, and the opaque scene
// drawn into the G-buffer ("RTAlbedo", "RTNormals", "RTGlow" and the view's depth-stencil,
// bound through the camera "cameraResult").
//
// The stencil after the opaque scene: 0 where nothing was drawn, 2 on the terrain, 1 where
// the selected object (or its mount) lies in front of what was drawn before it.
#pragma once

#include "game/render/RenderJobs.h"

#include <boost/shared_ptr.hpp>

namespace QNL {

class Camera;
class LiveObject;
class RenderDevice;
class RenderQueue;
struct FrameShadowJobs;

// The selection of one frame, empty at its start.
struct FrameSelection {
    // The outline is drawn this frame.
    bool outline = false;
    // The selected citizen or animal, when visible.
    LiveObject* live = nullptr;
    // The selection render queue (pass 0), taken from the pool only when something is
    // selected.
    RenderQueue* queue = nullptr;
};

// Guarded: when the game has a selected object, a queue from the pool, kept in
// selection.queue before it is filled, then filled by fillSelectionQueue.
void buildSelectionQueue(FrameSelection& selection);

// The frame's queues back to the pool in slot order: the main view, the rain occlusion, the
// four cascades, the selection; empty slots are skipped and every slot is empty afterwards.
void releaseFrameRenderQueues(MainViewQueue& mainView, FrameShadowJobs& shadows, FrameSelection& selection);

// The opaque-scene timing stage begun, then (guarded): the world targets that exist cleared to
// zero ("RTAlbedo", "RTNormals", "RTGlow", "RTResult", "RTSelection"), the view cleared,
// "cameraResult" bound; the terrain marking stencil 2; pass 1; the buildings' ground patches
// without depth writes; with the outline, the selection queue and the selected live object's
// characters (its mount's too) marking stencil 1 without colour or depth writes; then, once
// sorted, the main view's queue with the wind texture at vertex slot 9, and the buildings.
void renderOpaqueScene(const boost::shared_ptr<RenderDevice>& device, Camera& cameraResult, MainViewQueue& mainView,
                       const FrameSelection& selection);

} // namespace QNL
