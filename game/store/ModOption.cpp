#include "game/store/ModOption.h"

#include "game/config/LanguageManager.h"
#include "game/save/MapInfo.h"
#include "game/store/FSUtils.h"
#include "game/store/GuiText.h"
#include "game/store/ModId.h"
#include "game/store/ModInfo.h"
#include "game/store/QuotedText.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/ListboxTextItem.h>
#include <CEGUI/widgets/ToggleButton.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace QNL {

namespace {

// Pushes the field of the table on top, read raw: a descriptor's metatable runs nothing here,
// so an error it would raise cannot escape the reading unprotected.
void pushOptionField(lua_State* L, const char* field) {
    lua_pushstring(L, field);
    lua_rawget(L, -2);
}

// The field of the table on top as text when it is a string or a number.
std::string optionFieldText(lua_State* L, const char* field) {
    pushOptionField(L, field);
    std::string text;
    if (lua_isstring(L, -1)) {
        size_t size = 0;
        const char* chars = lua_tolstring(L, -1, &size);
        text.assign(chars, size);
    }
    lua_pop(L, 1);
    return text;
}

// The value text of a number: "%f", the infinities as numbers the scripts' reader takes back,
// and NaN, which it takes no form of, as no text (the option is left out of the options text).
std::string formatOptionNumber(float value) {
    if (std::isnan(value))
        return std::string();
    if (std::isinf(value))
        return value > 0 ? "1e999" : "-1e999";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

// The value in general notation with at most six significant digits, as edit boxes show it.
std::string formatShortNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

CEGUI::String localizedGui(const std::string& key) {
    return toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(key)));
}

CEGUI::ListboxTextItem* comboItem(const CEGUI::String& text) {
    auto* item = new CEGUI::ListboxTextItem(text);
    item->setTextParsingEnabled(false);
    item->setSelectionBrushImage("GameLook/ComboboxItemHover");
    return item;
}

// Selects item i - 1 for i > 0, else i, when that is below the item count (unsigned).
void selectEnumItem(CEGUI::Combobox* box, long long number) {
    const long long index = number > 0 ? number - 1 : number;
    if (static_cast<unsigned long long>(index) < box->getItemCount())
        box->setItemSelectState(static_cast<size_t>(index), true);
}

const char* rowLayoutOf(ModOptionType type) {
    switch (type) {
    case MOD_OPTION_BOOLEAN:
        return "GUI/layouts/BooleanProperty.layout";
    case MOD_OPTION_INT:
        return "GUI/layouts/IntProperty.layout";
    case MOD_OPTION_NUMBER:
        return "GUI/layouts/NumberProperty.layout";
    case MOD_OPTION_STRING:
        return "GUI/layouts/StringProperty.layout";
    case MOD_OPTION_ENUM:
        return "GUI/layouts/EnumProperty.layout";
    default:
        return nullptr;
    }
}

// The number on top as an integer, truncated toward zero and bounded to [low, high]; the
// fallback for NaN. The Lua library's own conversion is undefined beyond the integer range.
long long luaInteger(lua_State* L, long long fallback, long long low = LLONG_MIN, long long high = LLONG_MAX) {
    const double number = static_cast<double>(lua_tonumber(L, -1));
    if (std::isnan(number))
        return fallback;
    if (number >= static_cast<double>(high))
        return high;
    if (number <= static_cast<double>(low))
        return low;
    return static_cast<long long>(number);
}

// A key as the scripts' reader takes it back: a name of letters, digits and "_" (not first a
// digit) as it is, any other key as a quoted text in brackets.
std::string optionKeyText(const std::string& key) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    bool name = !key.empty() && letter(key[0]);
    for (const char c : key)
        name = name && (letter(c) || (c >= '0' && c <= '9'));
    return name ? key : "[" + quoteEscaped(key) + "]";
}

std::string luaText(lua_State* L, int index) {
    size_t size = 0;
    const char* chars = lua_tolstring(L, index, &size);
    return chars ? std::string(chars, size) : std::string();
}

} // namespace

void ModOption::readFromLua(lua_State* L, bool widgets) {
    key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
    name = optionFieldText(L, "name");
    tooltip = optionFieldText(L, "tooltip");
    pushOptionField(L, "index");
    index = lua_isnumber(L, -1) ? static_cast<int32_t>(luaInteger(L, 0, INT32_MIN, INT32_MAX)) : 0;
    lua_pop(L, 1);
    const std::string typeText = lua_type(L, -1) == LUA_TTABLE ? optionFieldText(L, "type") : std::string();
    pushOptionField(L, "default");
    float number = NAN;
    std::string text;
    if (typeText == "boolean") {
        type = MOD_OPTION_BOOLEAN;
        value = lua_isboolean(L, -1) && lua_toboolean(L, -1) ? "true" : "false";
    } else if (typeText == "int") {
        type = MOD_OPTION_INT;
        value = std::to_string(lua_isnumber(L, -1) ? luaInteger(L, 0) : 0);
    } else if (typeText == "number") {
        type = MOD_OPTION_NUMBER;
        number = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : NAN;
        value = formatOptionNumber(number);
    } else if (typeText == "string") {
        type = MOD_OPTION_STRING;
        if (lua_isstring(L, -1)) {
            size_t size = 0;
            const char* chars = lua_tolstring(L, -1, &size);
            text.assign(chars, size);
        }
        // Escaped, so a quote or a backslash cannot end the string early for the scripts.
        value = quoteEscaped(text);
    } else if (typeText == "enum") {
        type = MOD_OPTION_ENUM;
        value = std::to_string(lua_isnumber(L, -1) ? luaInteger(L, 1) : 1);
    } else {
        type = MOD_OPTION_UNKNOWN;
        QLOG(3) << "unknown option type";
    }
    lua_pop(L, 1);
    // An option of unknown type has no row: it cannot be shown.
    if (!widgets || type == MOD_OPTION_UNKNOWN)
        return;
    createWidget(rowLayoutOf(type));
    if (CEGUI::ToggleButton* checkbox = getCheckbox()) {
        checkbox->setSelected(value == "true");
    } else if (CEGUI::Combobox* box = getCombobox()) {
        box->setReadOnly(true);
        pushOptionField(L, "values");
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                if (lua_isstring(L, -1))
                    box->addItem(comboItem(localizedGui(luaText(L, -1))));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        selectEnumItem(box, std::atoll(value.c_str()));
        for (const char* child : {"__auto_editbox__", "__auto_button__"})
            if (box->isChild(child))
                box->getChild(child)->setClippedByParent(true);
    } else if (CEGUI::Editbox* edit = getEditbox()) {
        if (type == MOD_OPTION_NUMBER)
            edit->setText(formatShortNumber(number));
        else if (type == MOD_OPTION_STRING)
            edit->setText(toGuiString(utf8ToWide(text)));
        else
            edit->setText(value);
    }
}

void ModOption::createWidget(const std::string& layout) {
    widget = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(layout, "");
    // A "/" would read as a path in the GUI's names.
    std::string windowName = key;
    for (char& c : windowName)
        if (c == '/')
            c = '_';
    widget->setName(windowName);
    CEGUI::Window* caption = widget->isChild("caption") ? widget->getChild("caption") : nullptr;
    CEGUI::Window* valueWindow = widget->isChild("value") ? widget->getChild("value") : nullptr;
    if (caption) {
        setPlainText(caption, localizedGui(name));
        caption->setClippedByParent(true);
    }
    if (valueWindow) {
        // It shows the mod's texts (an enum's items), as they are.
        valueWindow->setTextParsingEnabled(false);
        valueWindow->setClippedByParent(true);
    }
    if (!tooltip.empty()) {
        const CEGUI::String tip = escapeGuiMarkup(localizedGui(tooltip));
        if (caption)
            caption->setTooltipText(tip);
        if (valueWindow)
            valueWindow->setTooltipText(tip);
    }
}

void ModOption::applyLuaValue(lua_State* L) {
    switch (type) {
    case MOD_OPTION_BOOLEAN:
        if (CEGUI::ToggleButton* checkbox = getCheckbox(); checkbox && lua_isboolean(L, -1))
            checkbox->setSelected(lua_toboolean(L, -1) != 0);
        break;
    case MOD_OPTION_INT:
        if (CEGUI::Editbox* edit = getEditbox(); edit && lua_isnumber(L, -1) && !std::isnan(lua_tonumber(L, -1)))
            edit->setText(std::to_string(luaInteger(L, 0)));
        break;
    case MOD_OPTION_NUMBER:
        if (CEGUI::Editbox* edit = getEditbox(); edit && lua_isnumber(L, -1))
            edit->setText(formatShortNumber(lua_tonumber(L, -1)));
        break;
    case MOD_OPTION_STRING:
        if (CEGUI::Editbox* edit = getEditbox(); edit && lua_isstring(L, -1))
            edit->setText(toGuiString(utf8ToWide(luaText(L, -1))));
        break;
    case MOD_OPTION_ENUM:
        if (CEGUI::Combobox* box = getCombobox(); box && lua_isnumber(L, -1) && !std::isnan(lua_tonumber(L, -1)))
            selectEnumItem(box, luaInteger(L, 1));
        break;
    default:
        break;
    }
}

void ModOption::rebuildEnumItems() {
    CEGUI::Combobox* box = type == MOD_OPTION_ENUM ? getCombobox() : nullptr;
    if (!box)
        return;
    const CEGUI::ListboxItem* selected = box->getSelectedItem();
    const size_t selectedIndex = selected ? box->getItemIndex(selected) : 0;
    std::vector<CEGUI::String> texts;
    for (size_t i = 0; i < box->getItemCount(); ++i)
        texts.push_back(box->getListboxItemFromIndex(i)->getText());
    box->resetList();
    for (const CEGUI::String& text : texts)
        box->addItem(comboItem(text));
    if (selectedIndex < box->getItemCount())
        box->setItemSelectState(selectedIndex, true);
}

namespace {

CEGUI::Window* valueChild(CEGUI::Window* widget) {
    return widget && widget->isChild("value") ? widget->getChild("value") : nullptr;
}

} // namespace

CEGUI::ToggleButton* ModOption::getCheckbox() const {
    return dynamic_cast<CEGUI::ToggleButton*>(valueChild(widget));
}

CEGUI::Editbox* ModOption::getEditbox() const { return dynamic_cast<CEGUI::Editbox*>(valueChild(widget)); }

CEGUI::Combobox* ModOption::getCombobox() const { return dynamic_cast<CEGUI::Combobox*>(valueChild(widget)); }

std::string ModOption::toString() const {
    if (type == MOD_OPTION_UNKNOWN)
        return std::string();
    std::string text = value;
    if (CEGUI::ToggleButton* checkbox = getCheckbox()) {
        text = checkbox->isSelected() ? "true" : "false";
    } else if (CEGUI::Combobox* box = getCombobox()) {
        const CEGUI::ListboxItem* selected = box->getSelectedItem();
        // An enum without items has no selection: its first value stands.
        text = std::to_string(selected ? box->getItemIndex(selected) + 1 : 1);
    } else if (CEGUI::Editbox* edit = getEditbox()) {
        const std::string typed = edit->getText().c_str();
        if (type == MOD_OPTION_INT)
            text = std::to_string(std::strtoll(typed.c_str(), nullptr, 10));
        else if (type == MOD_OPTION_NUMBER)
            text = formatOptionNumber(static_cast<float>(std::strtod(typed.c_str(), nullptr)));
        else if (type == MOD_OPTION_STRING)
            text = quoteEscaped(typed);
    }
    // A number without a value (NaN) has no text the scripts could read.
    if (type == MOD_OPTION_NUMBER && text.empty())
        return std::string();
    return optionKeyText(key) + " = " + text;
}

bool loadModOptions(bool widgets, std::string& error, const std::string& id, lua_State* L, std::vector<ModOption>& options) {
    if (!isPlainModId(id)) {
        QLOG(0) << "Skipped mod id that is no folder name: " << id;
        error = "Invalid mod id";
        return false;
    }
    const std::string path = "mods/" + id + "/options.lua";
    if (!FSUtils::isFile(utf8ToWide(path))) {
        error = "Options file not exist";
        return false;
    }
    const int top = lua_gettop(L);
    auto fail = [&] {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "";
        lua_settop(L, top);
        return false;
    };
    const std::string prelude = "require 'scripts/system/options'; resetOptionsIndex();"
                                "function loc(key) return '@" +
                                id + ":'..key..'@' end";
    if (luaL_loadstring(L, prelude.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        return fail();
    if (!mapinfo::loadText(L, error, path)) {
        lua_settop(L, top);
        return false;
    }
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        return fail();
    if (lua_gettop(L) == top || !lua_istable(L, -1)) {
        error = "Invalid options file";
        lua_settop(L, top);
        return false;
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // Only string keys name options; converting another key in place would break the walk.
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            ModOption option;
            option.readFromLua(L, widgets);
            options.push_back(option);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return true;
}

std::string modOptionsToString(const std::vector<ModOption>& options) {
    std::string text = "{";
    bool first = true;
    for (const ModOption& option : options) {
        const std::string part = option.toString();
        if (part.empty())
            continue;
        text += (first ? "" : ",") + part;
        first = false;
    }
    return text + "}";
}

} // namespace QNL
