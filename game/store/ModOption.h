// A mod's options: the descriptors its "options.lua" returns and their text form, which the
// user setting "ModOptions_" + id keeps and the scripts receive in MOD_OPTIONS.
//
// Threads: the caller's Lua state, used without its lock while no other thread runs scripts
// in it (the level thread at the start of a session).
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace CEGUI {
class Combobox;
class Editbox;
class ToggleButton;
class Window;
} // namespace CEGUI

namespace QNL {

enum ModOptionType : uint32_t {
    MOD_OPTION_BOOLEAN = 0,
    MOD_OPTION_INT = 1,
    MOD_OPTION_NUMBER = 2,
    MOD_OPTION_STRING = 3,
    MOD_OPTION_ENUM = 4,
    MOD_OPTION_UNKNOWN = 0xFFFFFFFFu,
};

struct ModOption {
    // Fills the option from the descriptor table on top of the stack; its key lies below it.
    // With widgets the option's row is made from its type's layout and shows the default.
    void readFromLua(lua_State* L, bool widgets = false);
    // Loads the row from the layout, names it after the key and sets its caption and tooltip.
    void createWidget(const std::string& layout);
    // Shows the value on top of the stack in the row; a value of another kind changes nothing.
    void applyLuaValue(lua_State* L);
    // An enum row's items made again with the same texts and selection (the first when none).
    void rebuildEnumItems();
    // The row's "value" child as the type's widget; null without a row or of another kind.
    CEGUI::ToggleButton* getCheckbox() const;
    CEGUI::Editbox* getEditbox() const;
    CEGUI::Combobox* getCombobox() const;
    // key + " = " + the value text (read from the row when there is one), as the scripts'
    // stringToTable reads it back (a key that is no name in brackets, a string escaped); empty
    // for an option of unknown type and for a number that is NaN.
    std::string toString() const;

    std::string key;
    ModOptionType type = MOD_OPTION_UNKNOWN;
    int32_t index = 0;
    std::string name;
    std::string tooltip;
    // The option's row; the GUI owns it, the options window detaches and destroys it.
    CEGUI::Window* widget = nullptr;
    std::string value;
};

// Runs "mods/<id>/options.lua" in L and appends one option per descriptor; on failure sets
// `error` ("Options file not exist", the Lua error, "Invalid options file") and returns false.
// With widgets every option gets its row (main thread only).
bool loadModOptions(bool widgets, std::string& error, const std::string& id, lua_State* L,
                    std::vector<ModOption>& options);

// "{" + the options' texts joined by "," + "}".
std::string modOptionsToString(const std::vector<ModOption>& options);

} // namespace QNL
