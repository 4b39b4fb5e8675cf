// The main window, its shared state and the apply operations of the user settings: what the
// start-up, the main loop and the renderer use.
#pragma once

#include "game/app/UserSettings.h"
#include "game/ui/WindowOptions.h"
#include "game/app/WndFunc.h"
