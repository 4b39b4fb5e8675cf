// SDL events -> the window layer's neutral input events.
#pragma once

#include "WindowModel.h"

#include <SDL.h>

namespace plat::win::sdl {

// False for events the layer does not use, and for window events of another window.
bool translateEvent(const SDL_Event& event, InputEvent& out);

} // namespace plat::win::sdl
