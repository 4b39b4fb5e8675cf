// The scripts' window-manager operations written by hand. Those whose windows the game does not
// have yet raise a Lua error that names the missing window, after the generated argument
// checks; refreshCityResBlockState refreshes the city window's locks (nothing without it).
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
