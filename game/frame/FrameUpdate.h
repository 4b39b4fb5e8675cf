// One frame of the frame driver. (The least that the main loop needs: the render lock, the
// view check, the save-job collection, the sound update, the ambient volumes, the
// building-type icons and the present of the in-game and loading-screen phases; the frame's
// work comes with the frame driver.)
#pragma once

namespace QNL {

void frameUpdate();

// Puts the first-person camera at the controlled citizen's head with its polar angle within
// the first-person limits, or lets another camera follow the citizen the player follows.
void placeGameCamera();

} // namespace QNL
