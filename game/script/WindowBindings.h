// The scripts' window-manager operations written by hand: the tutorial's help panel and
// highlights, the city window's locks (nothing without it) and the worker popups (a nil
// citizen raises a Lua error; the description comes back).
#pragma once

#include <string>

struct lua_State;

namespace CEGUI {
class Window;
}

namespace QNL {

class Human;
class WindowManager;

CEGUI::Window* luaShowHelp(WindowManager* self, std::string& name, std::string& title, std::string& text,
                           bool okButton, bool skipButton, lua_State* L);
void luaSetInstructionMarkWindow(WindowManager* self, CEGUI::Window* window, lua_State* L);
void luaSetInstructionLightWindow(WindowManager* self, CEGUI::Window* window, lua_State* L);
void luaSetInstructionFrameWindow(WindowManager* self, CEGUI::Window* window, unsigned value, lua_State* L);
void luaSetInstructionLayoutWindow(WindowManager* self, CEGUI::Window* window, std::string& first,
                                   std::string& second, lua_State* L);
void luaRefreshCityResBlockState(WindowManager* self, lua_State* L);
void luaAddWorkerPopup(WindowManager* self, std::string& text, Human* citizen, unsigned lifetime, unsigned width,
                       unsigned height, lua_State* L);

} // namespace QNL
