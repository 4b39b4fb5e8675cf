// The world renderer's size-dependent render targets. (The least that the display changes
// need; the targets themselves come with the world renderer.)
#pragma once

#include <string>

namespace QNL {

// (Re)creates the targets for the current size of the render view.
void createRenderTargets();
int renderTargetsCreated();

// Loads a colour-grading table file into the colour-grading effect (made on first use).
void loadLUT(std::wstring fileName);
// The file of the last loadLUT call.
extern std::wstring lastLutFile;

} // namespace QNL
