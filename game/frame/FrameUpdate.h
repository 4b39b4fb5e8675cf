// One frame of the frame driver, on the main thread under the render lock: the level
// threads' main-thread requests (height generation, GUI script module), the lightning fade,
// the view and device checks, the engine parameters, the game-flow step, the end of a save,
// the sound, the game-start preparation, the pipeline reset, a pending message (not while a
// level loads or is made), then the in-game frame (state 2) or the menu and loading screen.
#pragma once

#include <plat/d3dx.h>

#include <functional>

namespace QNL {

class Earthquake;

void frameUpdate();

// The first-person pitch: not above low becomes low, then above high becomes high (high wins
// when the two cross); a limit that is no finite number bounds nothing.
float clampFirstPersonPitch(float pitch, float low, float high);

// Puts the first-person camera at the controlled citizen's head with its polar angle within
// the first-person limits, or lets another camera follow the citizen the player follows.
void placeGameCamera();

// The camera-shake amplitude of an earthquake for a camera focused on a point: 0 while the
// quake is not active; closer than fadeDistance, max(0.05, 1 - distance / fadeDistance) times
// the strength; farther away 0.05.
float earthquakeShakeAmplitude(const Earthquake& quake, const D3DXVECTOR3& focus, float fadeDistance);

} // namespace QNL
