// The X display's connection lost while the game runs (the server ended, the session logged
// out). Xlib's own answer is exit(), whose destructors then run while the game's threads and
// objects are still alive; the layer's answer says so and ends the process at once.
#pragma once

namespace plat::win {

// Installs the answer for every X connection of the process, once (the window layer's start
// and the device's own connections call it).
void endOnDisplayLoss();

} // namespace plat::win
