// The opening of the in-game frame, in its order: the clock, the path-agent grid, the
// occupied points and the input; the map script's sun parameters and the citizen camera;
// the game camera with its terrain clamp and the view's projection; the sun, the sky, the
// engine parameter of the sun, the ambient loops and the sound listener. Main thread only,
// under the render lock.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class Camera;
class CameraBase;
class Landscape;
class RenderDevice;

// The view of the in-game frame.
constexpr float frameViewFovDegrees = 43.0f;
constexpr float frameViewNear = 0.5f;
// The city camera's eye stays this far above the highest terrain sample around it.
constexpr float eyeAboveTerrain = 1.0f;

// Advances the game clock by frameTimeMs while the game is active (by 0 otherwise) and
// answers the game time that the frame added (the low 32 bits of the clock's step).
uint32_t advanceFrameClock(uint32_t frameTimeMs);

// Render details (once per process), the clock, the agent grid, the occupied points and the
// input (guarded). Answers the frame's game step.
uint32_t startInGameFrame(uint32_t frameTimeMs);

// The map script's "updateSunParams" under the script lock, its result dropped (guarded).
void callUpdateSunParams();

// The eye raised to eyeAboveTerrain over the highest of the terrain at (x, z) and at the four
// diagonal neighbours one unit away, and over 0; a higher eye stays. No landscape: ground 0.
D3DXVECTOR3 clampEyeToTerrain(const D3DXVECTOR3& eye, const Landscape* landscape);

// The view looks from eye at target (y up) with the frame's field of view, near plane and the
// aspect width / height (kept when either is 0). The view keeps where it looked from and to
// when the two points are one, or when either is not a number or lies beyond 2^24 on an axis.
void setFrameView(Camera& view, const D3DXVECTOR3& eye, const D3DXVECTOR3& target, int width, int height);

// The camera step (guarded, "Update game camera"), a requested minimap redraw, then the view
// from the current camera: the terrain clamp outside the first-person and the script camera,
// the earthquake's shake.
// Answers the current camera (null without one; the view then stays).
CameraBase* updateGameCamera(uint32_t frameTimeMs, Camera& view);

// The map's sun direction at unit length; no direction (0, 0, 0) when it has none: zero, or
// a component that is not a number or infinite (a script's).
D3DXVECTOR3 frameSunDirection(const D3DXVECTOR3& mapSun);

// The ambient loops' volumes: the birds by the daylight (5 x the sun's height, within 0..1),
// the night by the rest, both faded out over the first 50 units of the eye above the ground.
struct AmbientVolumes {
    float birds = 0.0f;
    float night = 0.0f;
};
AmbientVolumes ambientVolumes(float sunHeight, float eyeAboveGround, float volume);

// The characters' viewer, the sun for the sky and engine parameter 2, the ambient loops'
// volumes and the listener at the view's eye.
void updateSunAndSound(const Camera& view, RenderDevice& device);

} // namespace QNL
