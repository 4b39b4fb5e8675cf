// The user-interface step of the in-game frame, on the main thread under the render lock:
// the building-type icons, the icon rows over citizens and buildings, the window manager's
// closes and layers, the game windows, the GUI clock, the tutorial highlights and the map
// script's "updateGUI". Each step is guarded under its own context.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

// ms: real milliseconds since the previous frame (0 after a stall).
void updateUI(uint32_t ms);

// The current tool's help lines as the help frames take them: text, image, key label.
std::vector<std::array<std::string, 3>> currentToolHelp();

class WindowManager;
// While the building tool or the sizable building tool shows a preview: its panel (building,
// terrain work, the message line) above the place; hidden when the tool goes.
void showPlacementPanel(WindowManager& windows);
// While the current tool offers a card (the building tools, the terrain tools): the building text
// panel with its title and filled statistics; hidden when no tool offers one.
void showBuildingText(WindowManager& windows);

} // namespace QNL
