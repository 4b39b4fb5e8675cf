#include "game/script/WindowBindings.h"

#include "game/ui/WindowCity.h"
#include "game/ui/WindowManager.h"

#include <CEGUI/System.h>
#include <lua.hpp>

namespace QNL {

namespace {

// Layouts load only while the GUI runs; luaL_error does not return.
void requireGui(lua_State* L, const char* operation) {
    if (!CEGUI::System::getSingletonPtr())
        luaL_error(L, "WindowManager:%s: the GUI is not running", operation);
}

} // namespace

CEGUI::Window* luaShowHelp(WindowManager* self, std::string& name, std::string& title, std::string& text,
                           bool okButton, bool skipButton, lua_State* L) {
    requireGui(L, "showHelp");
    return self->showHelp(name, title, text, okButton, skipButton);
}

void luaSetInstructionMarkWindow(WindowManager* self, CEGUI::Window* window, lua_State*) {
    self->setInstructionMarkWindow(window);
}

void luaSetInstructionLightWindow(WindowManager* self, CEGUI::Window* window, lua_State*) {
    self->setInstructionLightWindow(window);
}

void luaSetInstructionFrameWindow(WindowManager* self, CEGUI::Window* window, unsigned value, lua_State*) {
    self->setInstructionFrameWindow(window, value);
}

void luaSetInstructionLayoutWindow(WindowManager* self, CEGUI::Window* window, std::string& first,
                                   std::string& second, lua_State* L) {
    requireGui(L, "setInstructionLayoutWindow");
    self->setInstructionLayoutWindow(window, first, second);
}

void luaRefreshCityResBlockState(WindowManager* self, lua_State*) {
    if (WindowCity* city = self->getCityWindow())
        city->refreshResBlockState();
}

void luaAddWorkerPopup(WindowManager* self, std::string& text, Human* citizen, unsigned lifetime,
                       unsigned width, unsigned height, lua_State* L) {
    if (!citizen)
        luaL_error(L, "WindowManager:addWorkerPopup: no citizen");
    self->addWorkerPopup(text, citizen, lifetime, width, height);
}

} // namespace QNL
