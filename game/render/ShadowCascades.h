// The four directional-light shadow cascades fitted to the main camera each frame.
//
// renderShadowCascades splits the main camera's covered depth range into four slices, fits an
// orthographic light camera around each, decides which cascades redraw this frame (Near every
// frame, Middle on even frames, Far on frame % 4 == 1, Faraway on frame % 4 == 2), writes the
// redrawn cascades' shadowMatrices and appends their cameras to the frame's camera list. It
// draws nothing.
//
// Thread: main thread only, under the frame's render lock, before the frame's jobs start.
#pragma once

#include <engine/scene/Camera.h>

#include <plat/d3dxmath.h>

#include <cstdint>
#include <vector>

namespace QNL {

constexpr int shadowCascadeCount = 4;

// Per cascade: the light view-projection times the y flip; kept for a skipped cascade so it
// matches that cascade's shadow map. Read by the lighting pass.
extern D3DXMATRIX shadowMatrices[shadowCascadeCount];
// Rendered game frames; the frame driver adds one per frame.
extern uint32_t frameCounter;

// The five split fractions (0 to 1 over the covered range) for the camera's depth range.
void shadowSplitFractions(float zNear, float zFar, float lambda, float scale, float fractions[shadowCascadeCount + 1]);

// Whether cascade `index` may redraw on frame `frame` (its slice not empty aside).
bool shadowCascadeDue(int index, uint32_t frame);

// cascadeCameras: four cameras built by the caller (shadow map as depth target), set up here
// in place. cascadeActive: out, one flag per cascade. cameraList: the active cameras are
// appended in index order.
void renderShadowCascades(const Camera& mainCamera, Camera* cascadeCameras, bool cascadeActive[shadowCascadeCount],
                          std::vector<Camera*>& cameraList);

} // namespace QNL
