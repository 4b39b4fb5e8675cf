#include "game/script/WindowBindings.h"

#include "game/ui/WindowCity.h"
#include "game/ui/WindowManager.h"

#include <lua.hpp>

namespace QNL {

namespace windowbindings {

// Raises the error; luaL_error does not return.
void missingWindow(lua_State* L, const char* operation, const char* window) {
    luaL_error(L, "WindowManager:%s: the window %s is not built yet", operation, window);
}

} // namespace windowbindings

CEGUI::Window* luaShowHelp(WindowManager*, std::string&, std::string&, std::string&, bool, bool, lua_State* L) {
    windowbindings::missingWindow(L, "showHelp", "WindowTutorialInfo");
    return nullptr;
}

void luaSetInstructionMarkWindow(WindowManager*, CEGUI::Window*, lua_State* L) {
    windowbindings::missingWindow(L, "setInstructionMarkWindow", "WindowInstructionMark");
}

void luaSetInstructionLightWindow(WindowManager*, CEGUI::Window*, lua_State* L) {
    windowbindings::missingWindow(L, "setInstructionLightWindow", "WindowInstructionLight");
}

void luaSetInstructionFrameWindow(WindowManager*, CEGUI::Window*, unsigned, lua_State* L) {
    windowbindings::missingWindow(L, "setInstructionFrameWindow", "WindowInstructionFrame");
}

void luaSetInstructionLayoutWindow(WindowManager*, CEGUI::Window*, std::string&, std::string&, lua_State* L) {
    windowbindings::missingWindow(L, "setInstructionLayoutWindow", "WindowInstructionLayout");
}

void luaRefreshCityResBlockState(WindowManager* self, lua_State*) {
    if (WindowCity* city = self->getCityWindow())
        city->refreshResBlockState();
}

void luaAddWorkerPopup(WindowManager*, std::string&, Human*, unsigned, unsigned, unsigned, lua_State* L) {
    windowbindings::missingWindow(L, "addWorkerPopup", "WorkerPopup (the citizen's bubble)");
}

} // namespace QNL
