// One frame of the frame driver. (The least that the main loop needs: the render lock, the
// view check, the save-job collection, the sound update, the ambient volumes, the
// building-type icons and the present of the in-game and loading-screen phases; the frame's
// work comes with the frame driver.)
#pragma once

#include <plat/d3dx.h>

namespace QNL {

class Earthquake;

void frameUpdate();

// Puts the first-person camera at the controlled citizen's head with its polar angle within
// the first-person limits, or lets another camera follow the citizen the player follows.
void placeGameCamera();

// The camera-shake amplitude of an earthquake for a camera focused on a point: 0 while the
// quake is not active; closer than fadeDistance, max(0.05, 1 - distance / fadeDistance) times
// the strength; farther away 0.05.
float earthquakeShakeAmplitude(const Earthquake& quake, const D3DXVECTOR3& focus, float fadeDistance);

} // namespace QNL
