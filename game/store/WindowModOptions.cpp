#include "game/store/WindowModOptions.h"

#include "game/app/UserSettings.h"
#include "game/script/GameLuaMachine.h"
#include "game/store/GuiText.h"
#include "game/ui/WindowManager.h"

#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

namespace QNL {

WindowModOptions::WindowModOptions() : WindowGame("GUI/layouts/ModOptions.layout", "menu") {}

WindowModOptions::~WindowModOptions() {
    clearRows();
    modId.clear();
}

void WindowModOptions::init() {
    WindowGame::init();
    if (root_->isChild("okButton"))
        get("okButton")->subscribeEvent(CEGUI::Window::EventMouseClick,
                                        CEGUI::Event::Subscriber(&WindowModOptions::onOk, this));
    if (root_->isChild("defaultButton"))
        get("defaultButton")
            ->subscribeEvent(CEGUI::Window::EventMouseClick,
                             CEGUI::Event::Subscriber(&WindowModOptions::onDefault, this));
}

void WindowModOptions::setModId(const std::string& id) {
    modId = id;
    refresh();
}

void WindowModOptions::refresh() {
    clearRows();
    std::string error;
    bool done = loadOptions(error);
    if (done) {
        createRows();
        done = applySavedValues(error);
    }
    // A Lua error carries the mod's own text.
    if (!done)
        WindowManager::getInstance()->setPendingMessage(escapeGuiMarkup(error));
}

void WindowModOptions::clearRows() {
    for (ModOption& option : options) {
        if (!option.widget)
            continue;
        if (CEGUI::Window* parent = option.widget->getParent())
            parent->removeChild(option.widget);
        CEGUI::WindowManager::getSingleton().destroyWindow(option.widget);
        option.widget = nullptr;
    }
    options.clear();
}

bool WindowModOptions::loadOptions(std::string& error) {
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    if (!L) {
        error = "lua error";
        return false;
    }
    return loadModOptions(true, error, modId, L, options);
}

void WindowModOptions::createRows() {
    CEGUI::Window* container = root_->isChild("options") ? get("options") : root_;
    for (ModOption& option : options) {
        if (!option.widget)
            continue;
        option.widget->setPosition(
            CEGUI::UVector2(CEGUI::UDim(0, 0), CEGUI::UDim(0, 25.0f * static_cast<float>(option.index) - 25.0f)));
        // Two keys can give one row name (a "/" reads as "_"): the later row's name grows by
        // "_" until it is free, as the GUI takes no two children of one name.
        CEGUI::String name = option.widget->getName();
        while (container->isChild(name))
            name += "_";
        if (name != option.widget->getName())
            option.widget->setName(name);
        container->addChild(option.widget);
        option.rebuildEnumItems();
    }
}

bool WindowModOptions::applySavedValues(std::string& error) {
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    const int top = lua_gettop(L);
    const std::string text = UserSettings::getValue(getSettingKey(), "{}");
    // Raw too: a metatable a mod set on the globals could raise for a missing name.
    lua_pushstring(L, "stringToTable");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        error = "lua error";
        return false;
    }
    lua_pushlstring(L, text.data(), text.size());
    // A damaged stored text must not raise out of the window: its error becomes the message.
    if (lua_pcall(L, 1, 1, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "lua error";
        lua_settop(L, top);
        return false;
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        error = "Invalid option data";
        return false;
    }
    // Read raw: a metatable of the table (the scripts' function may be a mod's) runs nothing
    // here, so an error it would raise cannot escape unprotected.
    for (ModOption& option : options) {
        lua_pushlstring(L, option.key.data(), option.key.size());
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1))
            option.applyLuaValue(L);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return true;
}

void WindowModOptions::saveOptions() { UserSettings::setValue(getSettingKey(), modOptionsToString(options)); }

void WindowModOptions::resetToDefaults() {
    UserSettings::setValue(getSettingKey(), "{}");
    refresh();
}

bool WindowModOptions::onOk(const CEGUI::EventArgs& args) {
    if (isLeftClick(args)) {
        saveOptions();
        root_->hide();
    }
    return true;
}

bool WindowModOptions::onDefault(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        resetToDefaults();
    return true;
}

} // namespace QNL
