#include "game/ui/WindowOptions.h"

#include "game/render/AmbientOcclusionPass.h"
#include "game/store/FSUtils.h"
#include "game/config/GameConfig.h"
#include "game/ui/Hotkey.h"
#include "game/ui/HotkeyTable.h"
#include "game/config/LanguageManager.h"
#include "game/render/RenderTargets.h"
#include "game/render/TiledLights.h"
#include "game/render/WorldRenderer.h"
#include "game/script/ShareToScripts.h"
#include "game/app/WndFunc.h"
#include "game/store/WorkshopItem.h"

#include <engine/core/CheckedCast.h>
#include <engine/gui/GUIManager.h>
#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <plat/sound.h>

#include <CEGUI/InputEvent.h>
#include <CEGUI/Logger.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/ComboDropList.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/ListboxTextItem.h>
#include <CEGUI/widgets/Slider.h>
#include <CEGUI/widgets/TabControl.h>
#include <CEGUI/widgets/ToggleButton.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QNL {

int grassQuality = 1;
int waterQuality = 0;
int fxaaQuality = 0;
int dofMode = 0;
bool inputLagCompensation = false;

namespace {

std::string qualityText(const char* name) {
    return UserSettings::getValue(name, UserSettings::getDefaultValue(name));
}

struct TextValue {
    const char* text;
    int value;
};

// Writes the value of the first matching text; any other text keeps the value.
template <size_t N> void applyMapped(const char* name, const TextValue (&map)[N], int& target) {
    const std::string text = qualityText(name);
    for (const TextValue& entry : map) {
        if (text == entry.text) {
            target = entry.value;
            return;
        }
    }
}

} // namespace

std::wstring bloomConfigFile() {
    const std::string text = qualityText("BloomType");
    if (text == "Off")
        return L"cfg/bloomOff.cfg";
    if (text == "Low")
        return L"cfg/bloomLow.cfg";
    if (text == "strong")
        return L"cfg/bloomStrong.cfg";
    return L"cfg/bloomMedium.cfg";
}

void applyBloomType() { loadBloomConfig(bloomConfigFile()); }

void applyGrassType() {
    static const TextValue map[] = {{"Off", 0}, {"Low", 1}, {"medium_param", 2}, {"High", 3}};
    applyMapped("GrassType", map, grassQuality);
}

void applyLightingType() {
    const bool high = qualityText("LightingType") == "High";
    tiledLightingEnabled = high;
    pointLightsEnabled = high ? 1 : 0;
}

void applyInputLagComp() {
    inputLagCompensation = UserSettings::getBool("InputLagComp", false);
}

void applyWaterType() {
    static const TextValue map[] = {{"Low", 0}, {"medium_param", 1}, {"High", 2}};
    applyMapped("WaterType", map, waterQuality);
}

void applyFXAAType() {
    static const TextValue map[] = {{"Off", 0}, {"Low", 1}, {"medium_param", 3}, {"High", 5}};
    applyMapped("FXAAType", map, fxaaQuality);
}

void applyDofType() {
    static const TextValue map[] = {{"Off", 0}, {"far_param", 1}, {"near_far_param", 2}};
    applyMapped("DofType", map, dofMode);
}

void applyGuiScaleParams() {
    guardedStep(QNL_HERE, "applyGuiScaleParams", [] {
        const std::string text = UserSettings::getValue("GuiScale", std::string("100%"));
        const float scale = static_cast<float>(std::strtod(text.c_str(), nullptr) * 0.01f);
        if (scale > 0.0f) {
            GUI::Manager::getInstance()->setScale(scale);
        }
    });
}

void applyHotkeys(bool useDefaults) {
    guardedStep(QNL_HERE, "applyHotkeys", [&] {
        HotkeyTable* table = HotkeyTable::getInstance();
        table->unbindKeyCallbacks();
        for (size_t i = 0; i < table->current.size(); ++i) {
            const Hotkey& byDefault = table->defaults[i];
            const std::string index = std::to_string(i);
            int32_t key = byDefault.key;
            bool shift = byDefault.shift;
            bool control = byDefault.control;
            bool alt = byDefault.alt;
            if (!useDefaults) {
                UserSettings settings;
                const std::string name = "hotkey" + index;
                if (settings.hasValue(name)) {
                    const std::string text = settings.readValue(name);
                    uint32_t code = 0;
                    if (!text.empty() && convertsTo(text, code)) {
                        key = static_cast<int32_t>(code);
                    } else if (!text.empty()) {
                        // A stored text that is no key code must not stop the game.
                        QLOG(2) << "Unknown key [" << text << "] in setting " << name << ", default key kept";
                    }
                }
                shift = UserSettings::getBool("hotkey_s" + index, byDefault.shift);
                control = UserSettings::getBool("hotkey_c" + index, byDefault.control);
                alt = UserSettings::getBool("hotkey_a" + index, byDefault.alt);
            }
            // A key outside the keyboard's codes, or one the editor refuses (Escape would lose
            // its menu), keeps the default key.
            if (key < 0 || isReservedKey(key)) {
                QLOG(2) << "Key [" << key << "] in setting hotkey" << index << " cannot be bound, default key kept";
                key = byDefault.key;
            }
            table->current[i].setKey(key, shift, alt, control);
        }
        table->bindKeyCallbacks();
    });
}

void applyLut(const std::string& value) {
    guardedStep(QNL_HERE, "applyLut", [&] {
        std::string file = "cfg/LUT/Default.cube";
        if (value == "4294967294") {
            file = "cfg/LUT/Off.cube";
        } else if (value == "4294967293") {
            file = "cfg/LUT/Contrast.cube";
        } else if (value != "4294967295") {
            file = WorkshopItem(value, 4).getColorCorrectionPath();
        }
        loadGradingLut(utf8ToWide(file));
    });
}

// ---- the options window ----

namespace {

// A combo box whose items carry their value texts.
struct ValueCombo {
    const char* control;
    const char* setting;
    std::vector<std::string> values;
};

std::vector<ValueCombo>& advancedCombos() {
    static std::vector<ValueCombo> combos = {
        {"ssao_combobox", "SSAOType", {"Off", "Low", "High"}},
        {"water_combobox", "WaterType", {"Low", "medium_param", "High"}},
        {"FXAA_combobox", "FXAAType", {"Off", "Low", "medium_param", "High"}},
        {"DOF_combobox", "DofType", {"Off", "far_param", "near_far_param"}},
        {"bloom_combobox", "BloomType", {"Off", "Low", "normal", "strong"}},
        {"grass_combobox", "GrassType", {"Off", "Low", "medium_param", "High"}},
        {"lighting_combobox", "LightingType", {"Low", "High"}},
        {"shadow_combobox", "ShadowType", {"Low", "High"}},
    };
    return combos;
}

std::vector<ValueCombo>& gameCombos() {
    static std::vector<ValueCombo> combos = {
        {"workers_icons_combobox", "WorkersIconsMode", {"icon_show", "icon_hide", "icon_alpha"}},
        {"bld_icons_combobox", "BuildingsIconsMode", {"icon_show", "icon_hide", "icon_alpha"}},
        {"temp_combobox", "TemperatureMode", {"temp_c", "temp_f"}},
    };
    return combos;
}

const char* const guiScales[] = {"90%", "100%", "125%", "150%", "175%", "200%", "250%", "300%"};

const char* const hotkeyLabels[] = {
    "@hotkey_bld_rotate@",     "@hotkey_build_cells_orientation@",
    "@hotkey_builds_type@",    "@hotkey_move_left@",
    "@hotkey_move_left_2@",    "@hotkey_move_right@",
    "@hotkey_move_right_2@",   "@hotkey_move_up@",
    "@hotkey_move_up_2@",      "@hotkey_move_down@",
    "@hotkey_move_down_2@",    "@hotkey_cam_rot_left@",
    "@hotkey_cam_rot_right@",  "@hotkey_cam_dist_plus@",
    "@hotkey_cam_dist_minus@", "@hotkey_run@",
    "@hotkey_gui_visible@",    "@hotkey_pause@",
    "@hotkey_ability1@",       "@hotkey_ability2@",
    "@hotkey_ability3@",       "@hotkey_ability4@",
    "@hotkey_ability5@",       "@hotkey_ability6@",
};

// The tools' keys after the game's bindings, in the order of the table's tool entries (the
// build menu's tools), named as the build menu names them.
const char* const toolHotkeyLabels[] = {
    "@bm_menu@",          "@bld_Road@",        "@bm_road_remove@",    "@bld_Pavement@",
    "@bm_pavement_remove@", "@bm_terrain_level@", "@bm_terrain_brush@", "@bm_collect@",
    "@bm_collect_cancel@", "@bm_priority@",     "@bm_remove@",         "@bld_Field@",
    "@bm_animal_move@",   "@bm_terrain_slope@", "@bm_terrain_ramp@",   "@bm_terrain_hill@",
    "@bm_terrain_up@",
};
static_assert(sizeof(toolHotkeyLabels) / sizeof(toolHotkeyLabels[0]) == HotkeyTable::toolEntryCount,
              "one row per tool key");

const uint32_t colorCorrectionDefault = 4294967295u;

CEGUI::String localized(const std::string& text) {
    return toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(text)));
}

DisplayMode toDisplayMode(const ModeDesc& mode) {
    DisplayMode display;
    display.width = mode.width;
    display.height = mode.height;
    display.refreshNumerator = mode.refreshNumerator;
    display.refreshDenominator = mode.refreshDenominator;
    return display;
}

const std::string& itemValue(const CEGUI::ListboxItem* item) {
    return *static_cast<const std::string*>(item->getUserData());
}

// Selects the item; the combo box shows its text.
void selectItem(CEGUI::Combobox* combo, CEGUI::ListboxItem* item) {
    combo->setItemSelectState(item, true);
}

// With nothing selected, the first item (if any) is selected.
void selectFirstIfNone(CEGUI::Combobox* combo) {
    if (!combo->getSelectedItem() && combo->getItemCount() > 0) {
        selectItem(combo, combo->getListboxItemFromIndex(0));
    }
}

// The text given to the combo box, then the item with that text selected or the selection
// cleared; at last the first item when nothing is selected.
void selectByText(CEGUI::Combobox* combo, const std::string& text) {
    const CEGUI::String guiText(text);
    combo->setText(guiText);
    CEGUI::ListboxItem* match = nullptr;
    for (size_t i = 0; i < combo->getItemCount(); ++i) {
        CEGUI::ListboxItem* item = combo->getListboxItemFromIndex(i);
        if (item->getText() == guiText) {
            match = item;
            break;
        }
    }
    if (match) {
        selectItem(combo, match);
    } else {
        combo->clearAllSelections();
    }
    selectFirstIfNone(combo);
}

} // namespace

const WindowOptions::Tab WindowOptions::tabs[5] = {
    {"GUI/layouts/OptionsGraphics.layout", "@opt_graphic_tab@", OPTIONS_VIDEO, "vid"},
    {"GUI/layouts/OptionsGraphicsAdvanced.layout", "@opt_graphic_adv_tab@", OPTIONS_VIDEO_ADV, "vid_adv"},
    {"GUI/layouts/OptionsGame.layout", "@opt_game_tab@", OPTIONS_GAME, "gm"},
    {"GUI/layouts/OptionsSounds.layout", "@opt_sound_tab@", OPTIONS_SOUND, "snd"},
    {"GUI/layouts/OptionsHotkeys.layout", "@opt_hotkeys_tab@", OPTIONS_HOTKEYS, "hotkeys"},
};

WindowOptions::WindowOptions() : WindowGame("GUI/layouts/OptionsMain.layout", "menu") {
    setTitleIcon("GameSkin1/iconSettings");
}

void WindowOptions::init() {
    loadTabs();
    WindowGame::init();
    buildLists();
    wireEvents();
    if (UserSettings::getValue("InitDefault", std::string()).empty()) {
        writeDefaultSettings();
        UserSettings::setValue("InitDefault", std::string("true"));
    }
    editedHotkeys = HotkeyTable::getInstance()->current;
    buildHotkeyRows();
    refreshHotkeyList();
}

void WindowOptions::loadTabs() {
    CEGUI::TabControl* tabControl = dynamic_cast<CEGUI::TabControl*>(get("TabControl"));
    if (!tabControl) {
        return;
    }
    for (const Tab& tab : tabs) {
        CEGUI::Window* page = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(tab.layout, "");
        page->setText(localized(tab.title));
        tabControl->addTab(page);
    }
}

namespace {

CEGUI::Combobox* asCombo(CEGUI::Window* window) {
    return dynamic_cast<CEGUI::Combobox*>(window);
}
CEGUI::ToggleButton* asCheck(CEGUI::Window* window) {
    return dynamic_cast<CEGUI::ToggleButton*>(window);
}
CEGUI::Slider* asSlider(CEGUI::Window* window) {
    return dynamic_cast<CEGUI::Slider*>(window);
}

// The open list as tall as its items, up to ten of them (more scroll).
bool fitDropList(const CEGUI::EventArgs& args) {
    constexpr size_t shownRows = 10;
    auto* combo = static_cast<CEGUI::Combobox*>(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    CEGUI::ComboDropList* list = combo->getDropList();
    const size_t count = list->getItemCount();
    const float items = list->getTotalItemsHeight();
    const float shown = count > shownRows ? items * shownRows / static_cast<float>(count) : items;
    const float frame = list->getPixelSize().d_height - list->getListRenderArea().getHeight();
    // Whole pixels, rounded up: a list a fraction shorter than its items would scroll.
    list->setHeight(CEGUI::UDim(0, std::ceil(frame + shown)));
    return true;
}

void fitDropListsBelow(CEGUI::Window* window) {
    if (dynamic_cast<CEGUI::Combobox*>(window)) {
        window->subscribeEvent(CEGUI::Combobox::EventDropListDisplayed, CEGUI::Event::Subscriber(&fitDropList));
        return;
    }
    for (size_t i = 0; i < window->getChildCount(); ++i)
        fitDropListsBelow(window->getChildAtIdx(i));
}

// A list item with the hover brush of the game's look.
CEGUI::ListboxTextItem* listItem(const CEGUI::String& text, unsigned id = 0, void* data = nullptr) {
    auto* item = new CEGUI::ListboxTextItem(text, id, data);
    // Shown as it is: a colour correction's name is its folder's (a downloaded one's), and a
    // list item reads markup with the library's own parser.
    item->setTextParsingEnabled(false);
    item->setSelectionBrushImage("GameLook/ComboboxItemHover");
    return item;
}

void addValueItems(CEGUI::Combobox* combo, std::vector<std::string>& values) {
    for (std::string& value : values) {
        combo->addItem(listItem(localized("@" + value + "@"), 0, &value));
    }
}

ValueCombo* valueCombo(const std::string& control) {
    for (std::vector<ValueCombo>* combos : {&advancedCombos(), &gameCombos()}) {
        for (ValueCombo& entry : *combos) {
            if (control == entry.control) {
                return &entry;
            }
        }
    }
    return nullptr;
}

} // namespace

void WindowOptions::buildLists() {
    if (CEGUI::Combobox* combo = asCombo(get("resolution_combobox"))) {
        combo->setReadOnly(true);
        displayModes_ = RenderView::enumDisplayModes();
        std::vector<std::string> texts;
        for (ModeDesc& mode : displayModes_) {
            if (mode.width < 1024) {
                continue;
            }
            const std::string text = formatResolution(toDisplayMode(mode));
            if (std::find(texts.begin(), texts.end(), text) != texts.end()) {
                continue;
            }
            texts.push_back(text);
            combo->addItem(listItem(text, 0, &mode));
        }
    }
    if (CEGUI::Combobox* combo = asCombo(get("colorcor_combobox"))) {
        combo->setReadOnly(true);
    }
    static const char* const valueBoxOrder[] = {
        "ssao_combobox",      "water_combobox",  "FXAA_combobox",  "DOF_combobox",
        "workers_icons_combobox", "bld_icons_combobox", "temp_combobox", "bloom_combobox",
        "grass_combobox",     "lighting_combobox", "shadow_combobox"};
    for (const char* control : valueBoxOrder) {
        if (ValueCombo* entry = valueCombo(control)) {
            if (CEGUI::Combobox* combo = asCombo(get(control))) {
                combo->setReadOnly(true);
                addValueItems(combo, entry->values);
            }
        }
    }
    if (CEGUI::Combobox* combo = asCombo(get("gui_scale_combobox"))) {
        combo->setReadOnly(true);
        for (const char* scale : guiScales) {
            combo->addItem(listItem(scale));
        }
    }
}

void WindowOptions::buildHotkeyRows() {
    CEGUI::Window* keys = get("keys");
    if (!keys) {
        return;
    }
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    // The game's bindings fill the left column, the tools' keys the right one; each row is
    // named after its table entry.
    const size_t gameRows = sizeof(hotkeyLabels) / sizeof(hotkeyLabels[0]);
    const float height = 1.0f / static_cast<float>(gameRows);
    struct Row {
        size_t entry;
        const char* label;
        float left;
        size_t line;
    };
    std::vector<Row> table;
    for (size_t i = 0; i < gameRows; ++i)
        table.push_back({i, hotkeyLabels[i], 0.0f, i});
    for (size_t i = 0; i < HotkeyTable::toolEntryCount; ++i)
        table.push_back({HotkeyTable::firstToolEntry + i, toolHotkeyLabels[i], 0.5f, i});
    for (const Row& entry : table) {
        const size_t i = entry.entry;
        const float top = height * static_cast<float>(entry.line);
        CEGUI::Window* row = windows.createWindow("DefaultWindow", "row" + std::to_string(i));
        row->setArea(CEGUI::URect(CEGUI::UDim(entry.left, 0), CEGUI::UDim(top, 0),
                                  CEGUI::UDim(entry.left + 0.48f, 0), CEGUI::UDim(top + height, 0)));
        CEGUI::Window* label = windows.createWindow("GameSkin1/StaticText", "label");
        label->setArea(
            CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0.6f, 0), CEGUI::UDim(1, 0)));
        label->setProperty("FrameEnabled", "false");
        label->setText(localized(entry.label));
        row->addChild(label);
        CEGUI::Window* edit = windows.createWindow("GameSkin1/Editbox", "__edit__");
        edit->setArea(
            CEGUI::URect(CEGUI::UDim(0.6f, 0), CEGUI::UDim(0, 0), CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
        edit->setProperty("ReadOnly", "true");
        edit->setUserString("hotkeyId", std::to_string(i));
        const auto subscribe = [this, edit](const CEGUI::String& event, bool (WindowOptions::*handler)(const CEGUI::EventArgs&)) {
            edit->subscribeEvent(event, CEGUI::Event::Subscriber(handler, this));
        };
        subscribe(CEGUI::Window::EventActivated, &WindowOptions::onHotkeyActivated);
        subscribe(CEGUI::Window::EventKeyDown, &WindowOptions::onHotkeyKeyDown);
        subscribe(CEGUI::Window::EventKeyUp, &WindowOptions::onHotkeyKeyUp);
        subscribe(CEGUI::Window::EventTextChanged, &WindowOptions::onHotkeyTextChanged);
        subscribe(CEGUI::Window::EventDeactivated, &WindowOptions::onHotkeyDeactivated);
        row->addChild(edit);
        keys->addChild(row);
    }
}

void WindowOptions::wireEvents() {
    if (CEGUI::Window* slider = get("sound_slider")) {
        slider->subscribeEvent(CEGUI::Slider::EventValueChanged,
                               CEGUI::Event::Subscriber(&WindowOptions::onSoundSliderChanged, this));
    }
    if (CEGUI::Window* slider = get("music_slider")) {
        slider->subscribeEvent(CEGUI::Slider::EventValueChanged,
                               CEGUI::Event::Subscriber(&WindowOptions::onMusicSliderChanged, this));
    }
    for (const Tab& tab : tabs) {
        const unsigned group = tab.mask;
        const std::string prefix = tab.buttons;
        if (CEGUI::Window* button = get(prefix + "_default")) {
            button->subscribeEvent(CEGUI::Window::EventMouseClick,
                                   [this, group](const CEGUI::EventArgs& args) {
                                       if (isLeftClick(args)) {
                                           fillSettings(group, true);
                                       }
                                       return true;
                                   });
        }
        if (CEGUI::Window* button = get(prefix + "_apply")) {
            button->subscribeEvent(CEGUI::Window::EventMouseClick,
                                   [this, group](const CEGUI::EventArgs& args) {
                                       if (isLeftClick(args)) {
                                           saveSettings(group);
                                       }
                                       return true;
                                   });
        }
        if (CEGUI::Window* button = get(prefix + "_ok")) {
            button->subscribeEvent(CEGUI::Window::EventMouseClick,
                                   [this, group](const CEGUI::EventArgs& args) {
                                       if (isLeftClick(args)) {
                                           saveSettings(group);
                                           root_->hide();
                                       }
                                       return true;
                                   });
        }
    }
    fitDropListsBelow(root_);
    if (CEGUI::Window* check = get("divide_sens_check")) {
        check->subscribeEvent(CEGUI::ToggleButton::EventSelectStateChanged,
                              CEGUI::Event::Subscriber(&WindowOptions::onDivideSensChanged, this));
    }
    // After the Hidden handler of the base, which gives the modal state back.
    root_->subscribeEvent(CEGUI::Window::EventShown, CEGUI::Event::Subscriber(&WindowOptions::onShown, this));
    root_->subscribeEvent(CEGUI::Window::EventHidden,
                          CEGUI::Event::Subscriber(&WindowOptions::onHidden, this));
    if (CEGUI::Window* close = root_->isChild("__auto_close__") ? root_->getChild("__auto_close__") : nullptr) {
        close->subscribeEvent(CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(&WindowOptions::onClose, this));
    }
}

// ---- filling ----

namespace {

// A check box from its setting: checked when the text (the default's, or the stored one) is
// "1"; any other stored text leaves it unchecked.
void fillCheck(WindowOptions& window, const char* control, const char* setting, bool useDefaults) {
    CEGUI::ToggleButton* check = asCheck(window.get(control));
    if (!check) {
        return;
    }
    const std::string byDefault = UserSettings::getDefaultValue(setting);
    check->setSelected((useDefaults ? byDefault : UserSettings::getValue(setting, byDefault)) == "1");
}

// A combo box of values: the first item with the stored value, else the first item when
// nothing is selected.
void fillValueCombo(WindowOptions& window, const ValueCombo& entry, bool useDefaults) {
    CEGUI::Combobox* combo = asCombo(window.get(entry.control));
    if (!combo) {
        return;
    }
    const std::string byDefault = UserSettings::getDefaultValue(entry.setting);
    const std::string value = useDefaults ? byDefault : UserSettings::getValue(entry.setting, byDefault);
    for (size_t i = 0; i < combo->getItemCount(); ++i) {
        CEGUI::ListboxItem* item = combo->getListboxItemFromIndex(i);
        if (itemValue(item) == value) {
            selectItem(combo, item);
            break;
        }
    }
    selectFirstIfNone(combo);
}

void setSlider(WindowOptions& window, const char* control, float value) {
    if (CEGUI::Slider* slider = asSlider(window.get(control))) {
        slider->setCurrentValue(value);
    }
}

// The selected item's value text, or null.
const std::string* selectedValue(WindowOptions& window, const char* control) {
    CEGUI::Combobox* combo = asCombo(window.get(control));
    if (!combo || !combo->getSelectedItem()) {
        return nullptr;
    }
    return &itemValue(combo->getSelectedItem());
}

// Writes the box's state to the setting; null when the box is missing.
CEGUI::ToggleButton* saveCheck(WindowOptions& window, const char* control, const char* setting) {
    CEGUI::ToggleButton* check = asCheck(window.get(control));
    if (check) {
        UserSettings::setValue(setting, check->isSelected());
    }
    return check;
}

} // namespace

void WindowOptions::fillSettings(unsigned mask, bool useDefaults) {
    if (mask & OPTIONS_VIDEO) {
        fillVideo(useDefaults);
    }
    if (mask & OPTIONS_VIDEO_ADV) {
        fillVideoAdvanced(useDefaults);
    }
    if (mask & OPTIONS_HOTKEYS) {
        fillHotkeys(useDefaults);
    }
    if (mask & OPTIONS_GAME) {
        fillGame(useDefaults);
    }
    if (mask & OPTIONS_SOUND) {
        fillSound(useDefaults);
    }
}

void WindowOptions::fillVideo(bool useDefaults) {
    fillCheck(*this, "fullscreen_checkbox", "FullscreenEnabled", useDefaults);
    fillCheck(*this, "vsyns_checkbox", "VSyncEnabled", useDefaults);
    fillCheck(*this, "reflections_checkbox", "ReflectionsType", useDefaults);
    if (CEGUI::Combobox* combo = asCombo(get("resolution_combobox"))) {
        if (!useDefaults) {
            selectByText(combo, getSavedResolutionText(true));
        }
        selectFirstIfNone(combo);
    }
    selectColorCorrection();
}

void WindowOptions::fillVideoAdvanced(bool useDefaults) {
    for (const ValueCombo& entry : advancedCombos()) {
        fillValueCombo(*this, entry, useDefaults);
    }
}

void WindowOptions::fillHotkeys(bool useDefaults) {
    applyHotkeys(useDefaults);
    editedHotkeys = HotkeyTable::getInstance()->current;
    refreshHotkeyList();
}

void WindowOptions::fillGame(bool useDefaults) {
    fillCheck(*this, "mouse_inversion_check", "MouseInversion", useDefaults);
    fillCheck(*this, "change_buttons_check", "MouseLeftHand", useDefaults);
    fillCheck(*this, "InputLag_Compensation_check", "InputLagComp", useDefaults);
    for (const ValueCombo& entry : gameCombos()) {
        fillValueCombo(*this, entry, useDefaults);
    }
    fillCheck(*this, "divide_sens_check", "MouseSensitivityCharEnabled", useDefaults);
    // The sliders show half the sensitivity.
    setSlider(*this, "mouse_slider", (useDefaults ? 0.6f : mouseSensitivity) * 0.5f);
    setSlider(*this, "mouse_fps_slider", (useDefaults ? 0.6f : mouseSensitivityChar) * 0.5f);
    updateCharSensitivitySlider();
    if (CEGUI::Combobox* combo = asCombo(get("gui_scale_combobox"))) {
        const std::string byDefault = UserSettings::getDefaultValue("GuiScale");
        selectByText(combo, useDefaults ? byDefault : UserSettings::getValue("GuiScale", byDefault));
    }
}

void WindowOptions::fillSound(bool useDefaults) {
    soundVolume = useDefaults ? 1.0f : UserSettings::getFloat("Sound", 1.0f);
    setSlider(*this, "sound_slider", soundVolume);
    setSlider(*this, "music_slider", useDefaults ? 1.0f : UserSettings::getFloat("Music", 1.0f));
    fillCheck(*this, "log_sound_check", "LogSoundAssist", useDefaults);
}

void WindowOptions::selectColorCorrection() {
    CEGUI::Combobox* combo = asCombo(get("colorcor_combobox"));
    if (!combo) {
        return;
    }
    const std::string stored =
        UserSettings::getValue("ColorCorrection", UserSettings::getDefaultValue("ColorCorrection"));
    for (size_t i = 0; i < combo->getItemCount(); ++i) {
        CEGUI::ListboxItem* item = combo->getListboxItemFromIndex(i);
        if (std::to_string(static_cast<uint32_t>(item->getID())) == stored) {
            selectItem(combo, item);
            break;
        }
    }
    if (combo->getSelectedItem()) {
        return;
    }
    for (size_t i = 0; i < combo->getItemCount(); ++i) {
        CEGUI::ListboxItem* item = combo->getListboxItemFromIndex(i);
        if (static_cast<uint32_t>(item->getID()) == colorCorrectionDefault) {
            selectItem(combo, item);
            break;
        }
    }
}

void WindowOptions::updateCharSensitivitySlider() {
    CEGUI::ToggleButton* check = asCheck(get("divide_sens_check"));
    CEGUI::Window* slider = get("mouse_fps_slider");
    if (check && slider) {
        slider->setEnabled(check->isSelected());
    }
}

void WindowOptions::fillColorCorrectionList() {
    CEGUI::Combobox* combo = asCombo(get("colorcor_combobox"));
    if (combo) {
        while (combo->getItemCount() > 0) {
            combo->removeItem(combo->getListboxItemFromIndex(0));
        }
        combo->addItem(listItem(localized("@col_cor_default@"), 4294967295u));
        combo->addItem(listItem(localized("@col_cor_off@"), 4294967294u));
        combo->addItem(listItem(localized("@col_cor_contrast@"), 4294967293u));
        for (const std::wstring& folder : FSUtils::listDirectory(L"colorcorrection", false)) {
            const std::string name = wideToUtf8(folder);
            uint32_t id = 0;
            // A folder that is no item number is left out; the game goes on.
            if (!convertsTo(name, id)) {
                QLOG(2) << "Error! CheckedCast to " << typeName<uint32_t>() << " data: [" << name << "]";
                continue;
            }
            combo->addItem(listItem(localized("@" + name + ":title@"), id));
        }
    }
    selectColorCorrection();
}

void WindowOptions::refreshHotkeyList() {
    CEGUI::Window* keys = get("keys");
    if (!keys) {
        return;
    }
    for (size_t i = 0; i < keys->getChildCount(); ++i) {
        CEGUI::Window* row = keys->getChildAtIdx(i);
        if (!row->isChild("__edit__")) {
            continue;
        }
        CEGUI::Window* edit = row->getChild("__edit__");
        loadHotkeyIntoEdit(edit);
        showHotkeyText(edit);
    }
}

// ---- the hot-key capture ----

namespace hotkeyedit {

bool flag(const CEGUI::Window* edit, const char* name) { return edit->getUserString(name) == "1"; }

uint32_t key(const CEGUI::Window* edit) {
    return static_cast<uint32_t>(std::strtoul(edit->getUserString("key").c_str(), nullptr, 10));
}

// The user string of the modifier a scan code is, or null.
const char* modifierOf(uint32_t scancode) {
    switch (scancode) {
    case 29:
    case 157:
        return "control";
    case 42:
    case 54:
        return "shift";
    case 56:
    case 184:
        return "alt";
    default:
        return nullptr;
    }
}

CEGUI::Window* editOf(const CEGUI::EventArgs& args) {
    return static_cast<const CEGUI::WindowEventArgs&>(args).window;
}

uint32_t scancodeOf(const CEGUI::EventArgs& args) {
    return static_cast<uint32_t>(static_cast<const CEGUI::KeyEventArgs&>(args).scancode);
}

} // namespace hotkeyedit

void WindowOptions::loadHotkeyIntoEdit(CEGUI::Window* edit) {
    const size_t id = CheckedCast<uint32_t>(edit->getUserString("hotkeyId").c_str());
    if (id >= editedHotkeys.size()) {
        return;
    }
    const Hotkey& hotkey = editedHotkeys[id];
    edit->setUserString("key", std::to_string(hotkey.key));
    edit->setUserString("shift", hotkey.shift ? "1" : "0");
    edit->setUserString("control", hotkey.control ? "1" : "0");
    edit->setUserString("alt", hotkey.alt ? "1" : "0");
}

void WindowOptions::showHotkeyText(CEGUI::Window* edit) {
    const CEGUI::String text =
        Hotkey::getDisplayText(static_cast<int32_t>(hotkeyedit::key(edit)), hotkeyedit::flag(edit, "shift"),
                               hotkeyedit::flag(edit, "alt"), hotkeyedit::flag(edit, "control"));
    if (edit->getText() != text) {
        edit->setText(text);
    }
}

void WindowOptions::commitHotkey(CEGUI::Window* edit) {
    const size_t id = CheckedCast<uint32_t>(edit->getUserString("hotkeyId").c_str());
    if (id >= editedHotkeys.size()) {
        return;
    }
    editedHotkeys[id].setKey(static_cast<int32_t>(hotkeyedit::key(edit)), hotkeyedit::flag(edit, "shift"),
                             hotkeyedit::flag(edit, "alt"), hotkeyedit::flag(edit, "control"));
}

bool WindowOptions::onHotkeyActivated(const CEGUI::EventArgs& args) {
    CEGUI::Window* edit = hotkeyedit::editOf(args);
    for (const char* name : {"key", "shift", "control", "alt"}) {
        edit->setUserString(name, "0");
    }
    showHotkeyText(edit);
    return true;
}

bool WindowOptions::onHotkeyKeyDown(const CEGUI::EventArgs& args) {
    CEGUI::Window* edit = hotkeyedit::editOf(args);
    const uint32_t scancode = hotkeyedit::scancodeOf(args);
    if (isReservedKey(static_cast<int32_t>(scancode))) {
        showHotkeyText(edit);
    } else if (const char* modifier = hotkeyedit::modifierOf(scancode)) {
        edit->setUserString(modifier, "1");
        showHotkeyText(edit);
    } else {
        edit->setUserString("key", std::to_string(scancode));
        commitHotkey(edit);
        edit->deactivate();
    }
    return true;
}

bool WindowOptions::onHotkeyKeyUp(const CEGUI::EventArgs& args) {
    CEGUI::Window* edit = hotkeyedit::editOf(args);
    const uint32_t scancode = hotkeyedit::scancodeOf(args);
    if (isReservedKey(static_cast<int32_t>(scancode))) {
        if (hotkeyedit::key(edit) != 0) {
            commitHotkey(edit);
        }
        if (scancode == 1) {
            captureEndedByEscape_ = true;
            escapeDownsAtCaptureEnd_ = GUI::Manager::getInstance()->keyDownCount(CEGUI::Key::Escape);
            edit->deactivate();
        } else {
            showHotkeyText(edit);
        }
    } else if (const char* modifier = hotkeyedit::modifierOf(scancode)) {
        edit->setUserString(modifier, "0");
        bool othersHeld = false;
        for (const char* other : {"control", "shift", "alt"}) {
            othersHeld = othersHeld || hotkeyedit::flag(edit, other);
        }
        if (othersHeld) {
            if (hotkeyedit::key(edit) != 0) {
                commitHotkey(edit);
            }
            showHotkeyText(edit);
        } else {
            edit->setUserString("key", std::to_string(scancode));
            commitHotkey(edit);
            edit->deactivate();
        }
    } else {
        edit->deactivate();
    }
    return true;
}

bool WindowOptions::escapeEndedCapture() const {
    return captureEndedByEscape_ &&
           GUI::Manager::getInstance()->keyDownCount(CEGUI::Key::Escape) == escapeDownsAtCaptureEnd_;
}

bool WindowOptions::onHotkeyTextChanged(const CEGUI::EventArgs& args) {
    showHotkeyText(hotkeyedit::editOf(args));
    return true;
}

bool WindowOptions::onHotkeyDeactivated(const CEGUI::EventArgs& args) {
    CEGUI::Window* edit = hotkeyedit::editOf(args);
    loadHotkeyIntoEdit(edit);
    showHotkeyText(edit);
    return true;
}

// ---- saving ----

void WindowOptions::saveSettings(unsigned mask) {
    if (mask & OPTIONS_VIDEO) {
        saveVideo();
    }
    if (mask & OPTIONS_VIDEO_ADV) {
        saveVideoAdvanced();
    }
    if (mask & OPTIONS_HOTKEYS) {
        saveHotkeys();
    }
    if (mask & OPTIONS_GAME) {
        saveGame();
    }
    if (mask & OPTIONS_SOUND) {
        saveSound();
    }
}

void WindowOptions::saveVideo() {
    saveCheck(*this, "fullscreen_checkbox", "FullscreenEnabled");
    CEGUI::ToggleButton* vsync = saveCheck(*this, "vsyns_checkbox", "VSyncEnabled");
    saveCheck(*this, "reflections_checkbox", "ReflectionsType");

    CEGUI::Combobox* resolution = asCombo(get("resolution_combobox"));
    if (resolution && renderView) {
        const std::string text = resolution->getText().c_str();
        // Only modes from 1280 pixels wide are kept.
        for (const ModeDesc& mode : RenderView::enumDisplayModes()) {
            if (mode.width < 1280) {
                continue;
            }
            if (formatResolution(toDisplayMode(mode)) == text) {
                saveResolution(toDisplayMode(mode));
                break;
            }
        }
    }
    CEGUI::Combobox* colorCorrection = asCombo(get("colorcor_combobox"));
    if (colorCorrection && colorCorrection->getSelectedItem()) {
        const std::string id =
            std::to_string(static_cast<uint32_t>(colorCorrection->getSelectedItem()->getID()));
        UserSettings::setValue("ColorCorrection", id);
        applyLut(id);
    }
    updateFullscreenMode();
    if (resolution && renderView && resolution->getSelectedItem()) {
        renderView->ResizeTarget(*static_cast<const ModeDesc*>(resolution->getSelectedItem()->getUserData()));
    }
    updateGraphicSettings();
    if (vsync) {
        vsyncEnabled = vsync->isSelected();
    }
}

void WindowOptions::saveVideoAdvanced() {
    for (const ValueCombo& entry : advancedCombos()) {
        if (const std::string* value = selectedValue(*this, entry.control)) {
            UserSettings::setValue(entry.setting, *value);
        }
    }
    applySSAOType(UserSettings::getValue("SSAOType", std::string()));
    applyBloomType();
    applyGrassType();
    applyLightingType();
    updateFullscreenMode();
    applyWaterType();
    applyFXAAType();
    applyDofType();
}

void WindowOptions::saveHotkeys() {
    HotkeyTable* table = HotkeyTable::getInstance();
    table->unbindKeyCallbacks();
    table->current = editedHotkeys;
    for (size_t i = 0; i < table->current.size(); ++i) {
        const Hotkey& hotkey = table->current[i];
        const std::string index = std::to_string(i);
        UserSettings::setValue("hotkey" + index, static_cast<int>(hotkey.key));
        UserSettings::setValue("hotkey_s" + index, hotkey.shift);
        UserSettings::setValue("hotkey_c" + index, hotkey.control);
        UserSettings::setValue("hotkey_a" + index, hotkey.alt);
    }
    table->bindKeyCallbacks();
}

void WindowOptions::saveGame() {
    if (CEGUI::ToggleButton* check = saveCheck(*this, "mouse_inversion_check", "MouseInversion")) {
        mouseInversion = check->isSelected();
    }
    if (CEGUI::ToggleButton* check = saveCheck(*this, "change_buttons_check", "MouseLeftHand")) {
        mouseRightHanded = !check->isSelected();
    }
    saveCheck(*this, "InputLag_Compensation_check", "InputLagComp");
    applyInputLagComp();
    for (const ValueCombo& entry : gameCombos()) {
        if (const std::string* value = selectedValue(*this, entry.control)) {
            UserSettings::setValue(entry.setting, *value);
        }
    }
    // A list without a selection leaves its value as it was.
    if (const std::string* value = selectedValue(*this, "workers_icons_combobox")) {
        workersIconsMode = parseIconsMode(*value);
    }
    if (const std::string* value = selectedValue(*this, "bld_icons_combobox")) {
        buildingsIconsMode = parseIconsMode(*value);
    }
    if (const std::string* value = selectedValue(*this, "temp_combobox")) {
        temperatureCelsius = isTemperatureCelsius(*value);
    }
    if (CEGUI::ToggleButton* check = saveCheck(*this, "divide_sens_check", "MouseSensitivityCharEnabled")) {
        mouseSensitivityCharEnabled = check->isSelected();
    }
    if (CEGUI::Slider* slider = asSlider(get("mouse_slider"))) {
        mouseSensitivity = std::max(slider->getCurrentValue() * 2.0f, 0.01f);
        UserSettings::setValue("MouseSensitivity", mouseSensitivity);
    }
    if (CEGUI::Slider* slider = asSlider(get("mouse_fps_slider"))) {
        mouseSensitivityChar = std::max(slider->getCurrentValue() * 2.0f, 0.01f);
        UserSettings::setValue("MouseSensitivityChar", mouseSensitivityChar);
    }
    if (CEGUI::Window* combo = get("gui_scale_combobox")) {
        UserSettings::setValue("GuiScale", std::string(combo->getText().c_str()));
        applyGuiScaleParams();
    }
}

void WindowOptions::saveSound() {
    UserSettings::setValue("Sound", soundVolume);
    UserSettings::setValue("Music", musicVolume);
    if (CEGUI::ToggleButton* check = saveCheck(*this, "log_sound_check", "LogSoundAssist")) {
        logSoundAssist = check->isSelected();
    }
}

// ---- events ----

bool WindowOptions::onShown(const CEGUI::EventArgs&) {
    fillSettings(OPTIONS_ALL, false);
    fillColorCorrectionList();
    return true;
}

bool WindowOptions::onHidden(const CEGUI::EventArgs&) {
    soundVolume = UserSettings::getFloat("Sound", 1.0f);
    setMusicVolume(UserSettings::getFloat("Music", 1.0f));
    return true;
}

bool WindowOptions::onClose(const CEGUI::EventArgs&) {
    root_->hide();
    return true;
}

bool WindowOptions::onDivideSensChanged(const CEGUI::EventArgs&) {
    updateCharSensitivitySlider();
    return true;
}

bool WindowOptions::onSoundSliderChanged(const CEGUI::EventArgs&) {
    if (CEGUI::Slider* slider = asSlider(get("sound_slider"))) {
        soundVolume = slider->getCurrentValue();
    }
    return true;
}

bool WindowOptions::onMusicSliderChanged(const CEGUI::EventArgs&) {
    if (CEGUI::Slider* slider = asSlider(get("music_slider"))) {
        setMusicVolume(slider->getCurrentValue());
    }
    return true;
}

} // namespace QNL
