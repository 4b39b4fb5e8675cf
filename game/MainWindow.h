// The main window, its shared state and the apply operations of the user settings: what the
// start-up, the main loop and the renderer use.
#pragma once

#include "UserSettings.h"
#include "WindowOptions.h"
#include "WndFunc.h"
