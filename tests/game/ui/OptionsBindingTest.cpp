// The options window's controls and the user settings: filling from the stored values or the
// defaults, saving and applying, group by group in the fixed order.
#include "OptionsTestSupport.h"

#include <engine/gui/InputManager.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/input/GameInput.h>
#include <game/ui/HotkeyTable.h>
#include <game/render/RenderTargets.h>
#include <game/render/TiledLights.h>
#include <game/render/WorldRenderer.h>
#include <game/script/ShareToScripts.h>

#include <plat/win/registry.h>

#include <CEGUI/widgets/ComboDropList.h>
#include <CEGUI/widgets/ListboxTextItem.h>
#include <CEGUI/widgets/Scrollbar.h>

#include <algorithm>
#include <fstream>

using namespace QNL;
using namespace optionstest;

namespace {

enum Kind { CHECK, VALUES, TEXT };

struct Control {
    unsigned group;
    const char* name;
    Kind kind;
    const char* setting;
    const char* byDefault; // what a fill with defaults shows
    const char* other;     // another choice, stored and saved as this text
};

const Control controls[] = {
    {2, "fullscreen_checkbox", CHECK, "FullscreenEnabled", "0", "1"},
    {2, "vsyns_checkbox", CHECK, "VSyncEnabled", "0", "1"},
    {2, "reflections_checkbox", CHECK, "ReflectionsType", "0", "1"},
    {8, "ssao_combobox", VALUES, "SSAOType", "Low", "High"},
    {8, "water_combobox", VALUES, "WaterType", "High", "medium_param"},
    {8, "FXAA_combobox", VALUES, "FXAAType", "Off", "High"},
    {8, "DOF_combobox", VALUES, "DofType", "Off", "near_far_param"},
    {8, "bloom_combobox", VALUES, "BloomType", "Low", "strong"},
    {8, "grass_combobox", VALUES, "GrassType", "Low", "Off"},
    {8, "lighting_combobox", VALUES, "LightingType", "High", "Low"},
    {8, "shadow_combobox", VALUES, "ShadowType", "Low", "High"},
    {1, "mouse_inversion_check", CHECK, "MouseInversion", "0", "1"},
    {1, "change_buttons_check", CHECK, "MouseLeftHand", "0", "1"},
    {1, "InputLag_Compensation_check", CHECK, "InputLagComp", "0", "1"},
    {1, "workers_icons_combobox", VALUES, "WorkersIconsMode", "icon_alpha", "icon_hide"},
    {1, "bld_icons_combobox", VALUES, "BuildingsIconsMode", "icon_alpha", "icon_show"},
    {1, "temp_combobox", VALUES, "TemperatureMode", "temp_c", "temp_f"},
    {1, "divide_sens_check", CHECK, "MouseSensitivityCharEnabled", "0", "1"},
    {1, "gui_scale_combobox", TEXT, "GuiScale", "100%", "150%"},
    {4, "log_sound_check", CHECK, "LogSoundAssist", "1", "0"},
};

class OptionsBinding : public OptionsTest {
public:
    std::string shown(const Control& c) {
        switch (c.kind) {
        case CHECK:
            return check(c.name)->isSelected() ? "1" : "0";
        case VALUES:
            return selectedValue(c.name);
        case TEXT:
            return comboText(c.name);
        }
        return "";
    }
    void set(const Control& c, const std::string& value) {
        if (c.kind == CHECK) {
            check(c.name)->setSelected(value == "1");
        } else if (c.kind == VALUES) {
            chooseValue(c.name, value);
        } else {
            chooseText(c.name, value);
        }
    }
    void expectAll(const char* (*expected)(const Control&), const std::string& when) {
        for (const Control& c : controls) {
            EXPECT_EQ(shown(c), expected(c)) << c.name << " " << when;
        }
    }
};

// The value names of the settings key in the order of their first write.
std::vector<std::string> storedNamesInOrder() {
    HKEY key = openKey("order");
    const std::string file = plat::win::registryKeyFile(key);
    RegCloseKey(key);
    std::vector<std::string> names;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 1 && line[0] == '"') {
            names.push_back(line.substr(1, line.find('"', 1) - 1));
        }
    }
    return names;
}

} // namespace

TEST_F(OptionsBinding, FillShowsStoredValuesOrDefaultsForTheGroupsOfTheMaskOnly) {
    makeOptions();
    options->fillSettings(OPTIONS_ALL, true);
    expectAll([](const Control& c) { return c.byDefault; }, "after the first fill with defaults");
    for (const Control& c : controls) {
        UserSettings::setValue(c.setting, std::string(c.other));
    }
    for (unsigned group : {1u, 2u, 4u, 8u}) {
        options->fillSettings(group, false);
        for (const Control& c : controls) {
            EXPECT_EQ(shown(c), c.group == group ? c.other : c.byDefault)
                << c.name << " filled group " << group;
        }
        options->fillSettings(group, true);
        expectAll([](const Control& c) { return c.byDefault; }, "with defaults");
    }
    // Filling never writes a setting.
    for (const Control& c : controls) {
        EXPECT_EQ(stored(c.setting), c.other) << c.setting;
    }
}

TEST_F(OptionsBinding, UnmatchedStoredValuesKeepOrMakeASelectionAndEmptyListsStayEmpty) {
    makeOptions();
    chooseValue("ssao_combobox", "High");
    UserSettings::setValue("SSAOType", std::string("high"));
    UserSettings::setValue("GuiScale", std::string("110%"));
    options->fillSettings(OPTIONS_VIDEO_ADV | OPTIONS_GAME, false);
    EXPECT_EQ(selectedValue("ssao_combobox"), "High");
    EXPECT_EQ(comboText("gui_scale_combobox"), "90%");

    // A check box is ticked by "1" only; any other stored text leaves it clear.
    for (const auto& [text, ticked] : {std::pair<const char*, const char*>{"1", "1"}, {"0", "0"}, {"true", "0"},
                                       {"2", "0"}, {"1,0", "0"}}) {
        UserSettings::setValue("VSyncEnabled", std::string(text));
        options->fillSettings(OPTIONS_VIDEO, false);
        EXPECT_EQ(shown(controls[1]), ticked) << text;
    }

    combo("water_combobox")->clearAllSelections();
    UserSettings::setValue("WaterType", std::string("Medium"));
    combo("FXAA_combobox")->resetList();
    options->fillSettings(OPTIONS_VIDEO_ADV, false);
    EXPECT_EQ(selectedValue("water_combobox"), "Low");
    EXPECT_EQ(combo("FXAA_combobox")->getItemCount(), 0u);
    EXPECT_EQ(combo("FXAA_combobox")->getSelectedItem(), nullptr);
}

TEST_F(OptionsBinding, SaveWritesEverySettingOfTheGroupAndNoOther) {
    makeOptions();
    for (const Control& c : controls) {
        set(c, c.other);
    }
    soundVolume = 0.25f;
    musicVolume = 0.5f;
    const struct {
        unsigned group;
        std::vector<std::pair<const char*, const char*>> extra; // further settings and texts
    } groups[] = {
        {2, {{"ColorCorrection", "4294967295"}}},
        {8, {}},
        {1, {{"MouseSensitivity", "0.600000024"}, {"MouseSensitivityChar", "0.600000024"}}},
        {4, {{"Sound", "0.25"}, {"Music", "0.5"}}},
    };
    slider("mouse_slider")->setCurrentValue(0.3f);
    slider("mouse_fps_slider")->setCurrentValue(0.3f);
    for (const auto& g : groups) {
        UserSettings::clear();
        options->saveSettings(g.group);
        for (const Control& c : controls) {
            EXPECT_EQ(stored(c.setting), c.group == g.group ? c.other : "(absent)")
                << c.setting << " saving group " << g.group;
        }
        for (const auto& [name, text] : g.extra) {
            EXPECT_EQ(stored(name), text) << name;
        }
        EXPECT_EQ(stored("hotkey0"), "(absent)");
    }
    // Saving again writes the same texts although nothing changed.
    UserSettings::clear();
    options->saveSettings(OPTIONS_VIDEO_ADV);
    options->saveSettings(OPTIONS_VIDEO_ADV);
    EXPECT_EQ(stored("SSAOType"), "High");
}

TEST_F(OptionsBinding, SaveAppliesTheValuesTheGameReads) {
    makeOptions();
    for (const Control& c : controls) {
        set(c, c.other);
    }
    vsyncEnabled = false;
    mouseInversion = false;
    mouseRightHanded = true;
    workersIconsMode = 2;
    buildingsIconsMode = 2;
    temperatureCelsius = true;
    mouseSensitivityCharEnabled = false;
    inputLagCompensation = false;
    logSoundAssist = true;
    grassQuality = 1;
    waterQuality = 0;
    fxaaQuality = 0;
    dofMode = 0;
    tiledLightingEnabled = true;
    pointLightsEnabled = 1;
    chooseText("colorcor_combobox", "@col_cor_off@");
    const int ambientSetups = ambientOcclusion.setups;

    options->saveSettings(OPTIONS_ALL);

    EXPECT_TRUE(vsyncEnabled);
    EXPECT_TRUE(mouseInversion);
    EXPECT_FALSE(mouseRightHanded);
    EXPECT_EQ(workersIconsMode, 1);
    EXPECT_EQ(buildingsIconsMode, 0);
    EXPECT_FALSE(temperatureCelsius);
    EXPECT_TRUE(mouseSensitivityCharEnabled);
    EXPECT_TRUE(inputLagCompensation);
    EXPECT_FALSE(logSoundAssist);
    // The user scale; on a view 720 high the scale in force stops at 720 / 500.
    EXPECT_FLOAT_EQ(GUI::Manager::getInstance()->getUserScale(), 1.5f);
    EXPECT_FLOAT_EQ(GUI::Manager::getInstance()->getScale(), 1.44f);
    EXPECT_EQ(grassQuality, 0);
    EXPECT_EQ(waterQuality, 1);
    EXPECT_EQ(fxaaQuality, 5);
    EXPECT_EQ(dofMode, 2);
    EXPECT_FALSE(tiledLightingEnabled);
    EXPECT_EQ(pointLightsEnabled, 0);
    tiledLightingEnabled = true; // later tests draw with the default lights
    pointLightsEnabled = 1;
    EXPECT_FLOAT_EQ(bloom.params.lowThreshold, 0.4f);
    EXPECT_EQ(ambientOcclusion.setups, ambientSetups + 1);
    EXPECT_EQ(ambientOcclusion.lastType, "High");
    EXPECT_TRUE(ambientOcclusion.highQuality);
    EXPECT_EQ(stored("ColorCorrection"), "4294967294");
    EXPECT_EQ(lastLutFile, L"cfg/LUT/Off.cube");
}

TEST_F(OptionsBinding, SaveHandlesTheGroupsInTheFixedOrder) {
    makeOptions();
    options->fillSettings(OPTIONS_ALL, false);
    UserSettings::clear();
    options->saveSettings(OPTIONS_ALL);
    const std::vector<std::string> names = storedNamesInOrder();
    auto position = [&](const std::string& name) {
        const auto it = std::find(names.begin(), names.end(), name);
        EXPECT_NE(it, names.end()) << name;
        return it - names.begin();
    };
    // clang-format off
    const char* const expected[] = {
        // video
        "FullscreenEnabled", "VSyncEnabled", "ReflectionsType", "ColorCorrection",
        // advanced video
        "SSAOType", "WaterType", "FXAAType", "DofType", "BloomType", "GrassType", "LightingType", "ShadowType",
        // hot keys
        "hotkey0", "hotkey_s0", "hotkey_c0", "hotkey_a0", "hotkey1", "hotkey_a26",
        // game
        "MouseInversion", "MouseLeftHand", "InputLagComp", "WorkersIconsMode", "BuildingsIconsMode",
        "TemperatureMode", "MouseSensitivityCharEnabled", "MouseSensitivity", "MouseSensitivityChar", "GuiScale",
        // sound
        "Sound", "Music", "LogSoundAssist",
    };
    // clang-format on
    for (size_t i = 1; i < sizeof(expected) / sizeof(expected[0]); ++i) {
        EXPECT_LT(position(expected[i - 1]), position(expected[i]))
            << expected[i - 1] << " before " << expected[i];
    }
}

TEST_F(OptionsBinding, FillHandlesTheGroupsInTheFixedOrder) {
    makeOptions();
    options->fillSettings(OPTIONS_ALL, false);
    // One control of each group away from its default, each reporting its change.
    check("fullscreen_checkbox")->setSelected(true);
    chooseValue("ssao_combobox", "High");
    HotkeyTable::getInstance()->current[0].setKey(33, false, false, false);
    options->editedHotkeys = HotkeyTable::getInstance()->current;
    options->refreshHotkeyList();
    check("mouse_inversion_check")->setSelected(true);
    slider("sound_slider")->setCurrentValue(0.5f);

    std::vector<unsigned> order;
    auto record = [&order](unsigned group) {
        return [&order, group](const CEGUI::EventArgs&) {
            if (std::find(order.begin(), order.end(), group) == order.end()) {
                order.push_back(group);
            }
            return true;
        };
    };
    check("fullscreen_checkbox")->subscribeEvent(CEGUI::ToggleButton::EventSelectStateChanged, record(2));
    combo("ssao_combobox")->subscribeEvent(CEGUI::Window::EventTextChanged, record(8));
    options->get("keys")
        ->getChild("row0")
        ->getChild("__edit__")
        ->subscribeEvent(CEGUI::Window::EventTextChanged, record(16));
    check("mouse_inversion_check")->subscribeEvent(CEGUI::ToggleButton::EventSelectStateChanged, record(1));
    slider("sound_slider")->subscribeEvent(CEGUI::Slider::EventValueChanged, record(4));

    options->fillSettings(OPTIONS_ALL, true);
    EXPECT_EQ(order, (std::vector<unsigned>{2, 8, 16, 1, 4}));
}

TEST_F(OptionsBinding, SensitivitySlidersShowHalfAndSaveTwiceAtLeastAHundredth) {
    makeOptions();
    const struct {
        float sensitivity;
        float position;   // after the fill
        float moveTo;     // < 0: left where the fill put it
        const char* text; // stored by the save
        float saved;
    } cases[] = {
        {0.6f, 0.3f, -1.0f, "0.600000024", 0.6f},
        {1.0f, 0.5f, -1.0f, "1", 1.0f},
        {1.0f, 0.5f, 0.0f, "0.00999999978", 0.01f},
        {1.0f, 0.5f, 0.75f, "1.5", 1.5f},
    };
    for (const auto& c : cases) {
        mouseSensitivity = c.sensitivity;
        mouseSensitivityChar = c.sensitivity;
        options->fillSettings(OPTIONS_GAME, false);
        EXPECT_FLOAT_EQ(slider("mouse_slider")->getCurrentValue(), c.position) << c.sensitivity;
        EXPECT_FLOAT_EQ(slider("mouse_fps_slider")->getCurrentValue(), c.position) << c.sensitivity;
        if (c.moveTo >= 0.0f) {
            slider("mouse_slider")->setCurrentValue(c.moveTo);
            slider("mouse_fps_slider")->setCurrentValue(c.moveTo);
        }
        options->saveSettings(OPTIONS_GAME);
        EXPECT_EQ(stored("MouseSensitivity"), c.text);
        EXPECT_EQ(stored("MouseSensitivityChar"), c.text);
        EXPECT_FLOAT_EQ(mouseSensitivity, c.saved);
        EXPECT_FLOAT_EQ(mouseSensitivityChar, c.saved);
    }
    options->fillSettings(OPTIONS_GAME, true);
    EXPECT_FLOAT_EQ(slider("mouse_slider")->getCurrentValue(), 0.3f);
}

TEST_F(OptionsBinding, CharSensitivitySliderIsEnabledOnlyWhileItsBoxIsTicked) {
    makeOptions();
    CEGUI::Window* fpsSlider = options->get("mouse_fps_slider");
    const struct {
        const char* stored;
        bool useDefaults;
        bool enabled;
    } fills[] = {{"1", false, true}, {"0", false, false}, {"1", true, false}};
    for (const auto& f : fills) {
        UserSettings::setValue("MouseSensitivityCharEnabled", std::string(f.stored));
        options->fillSettings(OPTIONS_GAME, f.useDefaults);
        EXPECT_EQ(fpsSlider->isEffectiveDisabled(), !f.enabled) << f.stored << " " << f.useDefaults;
    }
    // Ticking and unticking takes effect at once, before any save.
    check("divide_sens_check")->setSelected(true);
    EXPECT_FALSE(fpsSlider->isEffectiveDisabled());
    check("divide_sens_check")->setSelected(false);
    EXPECT_TRUE(fpsSlider->isEffectiveDisabled());
}

TEST_F(OptionsBinding, ColourGradingEntriesAreChosenByTheirIdentifier) {
    makeOptions();
    CEGUI::Combobox* list = combo("colorcor_combobox");
    EXPECT_TRUE(list->isReadOnly());
    // Without the folder: the three built-in entries; a removed item's id selects the first.
    UserSettings::setValue("ColorCorrection", std::string("12345"));
    options->getRoot()->show();
    ASSERT_EQ(list->getItemCount(), 3u);
    EXPECT_EQ(list->getSelectedItem(), list->getListboxItemFromIndex(0));
    options->getRoot()->hide();

    // Items installed meanwhile show at the next show; a folder that is no number is left out.
    std::filesystem::create_directories("colorcorrection/12345");
    std::filesystem::create_directories("colorcorrection/notes");
    std::filesystem::create_directories("colorcorrection/777");
    for (int show = 0; show < 2; ++show) {
        options->getRoot()->show();
        options->getRoot()->hide();
    }
    ASSERT_EQ(list->getItemCount(), 5u);
    EXPECT_EQ(list->getListboxItemFromIndex(0)->getText(), "@col_cor_default@");
    EXPECT_EQ(list->getListboxItemFromIndex(1)->getID(), 4294967294u);
    EXPECT_EQ(list->getListboxItemFromIndex(2)->getID(), 4294967293u);
    std::vector<unsigned> installed;
    for (size_t i = 3; i < list->getItemCount(); ++i) {
        installed.push_back(list->getListboxItemFromIndex(i)->getID());
    }
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(installed, (std::vector<unsigned>{777u, 12345u}));
    const struct {
        const char* stored; // nullptr: absent
        bool rebuilt;       // the list made again before
        unsigned id;
    } cases[] = {
        {nullptr, false, 4294967295u}, {"4294967294", false, 4294967294u},
        {"12345", false, 12345u},      {"777", false, 777u},
        {"999", false, 777u},          {"999", true, 4294967295u},
        {"-1", true, 4294967295u},
    };
    for (const auto& c : cases) {
        UserSettings::setValue("ColorCorrection", std::string(c.stored ? c.stored : ""));
        if (c.rebuilt) {
            options->fillColorCorrectionList();
        } else {
            options->fillSettings(OPTIONS_VIDEO, true);
        }
        ASSERT_NE(list->getSelectedItem(), nullptr);
        EXPECT_EQ(list->getSelectedItem()->getID(), c.id)
            << (c.stored ? c.stored : "(absent)") << " " << c.rebuilt;
    }
    // Saving stores the entry's identifier and loads its table, even unchanged.
    chooseText("colorcor_combobox", "@12345:title@");
    options->saveSettings(OPTIONS_VIDEO);
    EXPECT_EQ(stored("ColorCorrection"), "12345");
    EXPECT_EQ(lastLutFile, L"colorcorrection/12345/data.cube");
    lastLutFile.clear();
    options->saveSettings(OPTIONS_VIDEO);
    EXPECT_EQ(lastLutFile, L"colorcorrection/12345/data.cube");
}

TEST_F(OptionsBinding, ResolutionListShowsTheStoredModeAndDefaultsLeaveIt) {
    makeOptions();
    CEGUI::Combobox* list = combo("resolution_combobox");
    std::vector<std::string> texts;
    for (size_t i = 0; i < list->getItemCount(); ++i) {
        texts.push_back(list->getListboxItemFromIndex(i)->getText().c_str());
    }
    // From 1024 pixels wide, a repeated text once.
    EXPECT_EQ(texts, (std::vector<std::string>{"1024 x 768 60Hz", "1280 x 720 60Hz", "1600 x 900 59Hz",
                                               "1600 x 900 60Hz", "1920 x 1080 60Hz"}));
    const struct {
        const char *width, *height, *rate;
        const char* shown;
    } cases[] = {
        {"1920", "1080", "60", "1920 x 1080 60Hz"},
        {"1600", "900", "59", "1600 x 900 59Hz"},
        {"1366", "768", "60", "1024 x 768 60Hz"},
        {"", "", "", "1024 x 768 60Hz"},
    };
    for (const auto& c : cases) {
        UserSettings::setValue("ResolutionWidth", std::string(c.width));
        UserSettings::setValue("ResolutionHeight", std::string(c.height));
        UserSettings::setValue("ResolutionDenominator", std::string(c.rate));
        options->fillSettings(OPTIONS_VIDEO, false);
        EXPECT_EQ(comboText("resolution_combobox"), c.shown) << c.width;
        ASSERT_NE(list->getSelectedItem(), nullptr);
        EXPECT_EQ(list->getSelectedItem()->getText(), c.shown);
    }
    chooseText("resolution_combobox", "1600 x 900 60Hz");
    UserSettings::setValue("ColorCorrection", std::string("4294967294"));
    options->fillSettings(OPTIONS_VIDEO, false);
    chooseText("resolution_combobox", "1600 x 900 60Hz");
    options->fillSettings(OPTIONS_VIDEO, true);
    EXPECT_EQ(comboText("resolution_combobox"), "1600 x 900 60Hz");
    EXPECT_EQ(combo("colorcor_combobox")->getSelectedItem()->getID(), 4294967294u);
}

TEST_F(OptionsBinding, SavingTheVideoTabSwitchesTheWindowAndItsDisplayMode) {
    openMainWindow();
    makeOptions();
    const struct {
        const char* mode;
        bool fullscreen;
        bool vsync;
        const char* storedWidth; // "(absent)": no mode stored
        int clientWidth;
    } cases[] = {
        {"1600 x 900 60Hz", true, true, "1600", 1600},
        {"1024 x 768 60Hz", true, false, "(absent)", 1024},
        {"1920 x 1080 60Hz", false, true, "1920", 1920},
    };
    for (const auto& c : cases) {
        UserSettings::clear();
        QNL::openLogFile();
        chooseText("resolution_combobox", c.mode);
        check("fullscreen_checkbox")->setSelected(c.fullscreen);
        check("vsyns_checkbox")->setSelected(c.vsync);
        options->saveSettings(OPTIONS_VIDEO);
        windowtest::pump();
        EXPECT_EQ(renderView->isFullscreen(), c.fullscreen) << c.mode;
        EXPECT_EQ(vsyncEnabled, c.vsync) << c.mode;
        EXPECT_EQ(stored("ResolutionWidth"), c.storedWidth) << c.mode;
        EXPECT_EQ(windowtest::clientRect().right, c.clientWidth) << c.mode;
        EXPECT_TRUE(windowtest::logHas("[GRAPHIC CHANGE] view resize to ")) << c.mode;
    }
    EXPECT_EQ(stored("ResolutionHeight"), "1080");
    EXPECT_EQ(stored("ResolutionDenominator"), "60");
    EXPECT_TRUE(windowtest::logHas("[GRAPHIC CHANGE] fullscreen mode change: disabled"));
}

TEST_F(OptionsBinding, HotkeySaveReplacesTheTableAndDefaultsAreLiveUntilTheNextShow) {
    makeOptions();
    options->fillSettings(OPTIONS_HOTKEYS, false);
    ASSERT_EQ(options->editedHotkeys.size(), HotkeyTable::firstToolEntry + HotkeyTable::toolEntryCount);
    CEGUI::Window* keys = options->get("keys");
    ASSERT_EQ(keys->getChildCount(), 24u + HotkeyTable::toolEntryCount);
    CEGUI::Window* rotate = keys->getChild("row0")->getChild("__edit__");
    EXPECT_EQ(rotate->getText(), "R");

    options->editedHotkeys[0].setKey(33, false, false, true);
    options->editedHotkeys[3].setKey(44, true, true, false);
    options->refreshHotkeyList();
    EXPECT_EQ(rotate->getText(), "ctrl+" + keyName(33));
    EXPECT_EQ(rotate->getUserString("key"), "33");
    EXPECT_EQ(rotate->getUserString("control"), "1");
    EXPECT_EQ(rotate->getUserString("shift"), "0");
    UserSettings::clear();
    options->saveSettings(OPTIONS_HOTKEYS);

    HotkeyTable* table = HotkeyTable::getInstance();
    EXPECT_EQ(table->current[0].key, 33);
    EXPECT_EQ(table->current[3].text, "shift+alt+" + keyName(44));
    InputManager* input = InputManager::getInstance();
    EXPECT_EQ(input->pressCallbacks[19], nullptr);
    EXPECT_EQ(input->pressCallbacks[33], &btnBuildRotate);
    for (size_t i = 0; i < table->current.size(); ++i) {
        const std::string index = std::to_string(i);
        for (const char* prefix : {"hotkey", "hotkey_s", "hotkey_c", "hotkey_a"}) {
            EXPECT_NE(stored(prefix + index), "(absent)") << prefix << index;
        }
    }
    EXPECT_EQ(stored("hotkey0"), "33");
    EXPECT_EQ(stored("hotkey_c0"), "1");
    EXPECT_EQ(stored("hotkey_s3"), "1");
    EXPECT_EQ(stored("hotkey_a3"), "1");
    EXPECT_EQ(stored("hotkey_c3"), "0");
    EXPECT_EQ(stored("hotkey16"), "87");

    // Defaults take effect at once without being stored; the stored keys come back on show.
    options->fillSettings(OPTIONS_HOTKEYS, true);
    EXPECT_EQ(table->current[0].key, 19);
    EXPECT_EQ(input->pressCallbacks[19], &btnBuildRotate);
    EXPECT_EQ(rotate->getText(), "R");
    EXPECT_EQ(stored("hotkey0"), "33");
    options->getRoot()->show();
    EXPECT_EQ(table->current[0].key, 33);
    EXPECT_EQ(rotate->getText(), "ctrl+" + keyName(33));
}

TEST_F(OptionsBinding, TabButtonsReactToTheLeftButtonOnly) {
    makeOptions();
    const struct {
        const char* tab;
        const char* prefix;
        const char* setting;
        void (*moveAway)(OptionsBinding&);
        bool (*isDefault)(OptionsBinding&);
    } tabs[] = {
        {"Options_game", "gm", "MouseInversion",
         [](OptionsBinding& t) { t.check("mouse_inversion_check")->setSelected(true); },
         [](OptionsBinding& t) { return !t.check("mouse_inversion_check")->isSelected(); }},
        {"Options_graphics", "vid", "VSyncEnabled",
         [](OptionsBinding& t) { t.check("vsyns_checkbox")->setSelected(true); },
         [](OptionsBinding& t) { return !t.check("vsyns_checkbox")->isSelected(); }},
        {"Options_sounds", "snd", "LogSoundAssist",
         [](OptionsBinding& t) { t.check("log_sound_check")->setSelected(false); },
         [](OptionsBinding& t) { return t.check("log_sound_check")->isSelected(); }},
        {"Options_graphics_adv", "vid_adv", "SSAOType",
         [](OptionsBinding& t) { t.chooseValue("ssao_combobox", "High"); },
         [](OptionsBinding& t) { return t.selectedValue("ssao_combobox") == "Low"; }},
        {"Options_hotkeys", "hotkeys", "hotkey0",
         [](OptionsBinding& t) { t.options->editedHotkeys[0].setKey(33, false, false, false); },
         [](OptionsBinding& t) { return t.options->editedHotkeys[0].key == 19; }},
    };
    auto* tabControl = dynamic_cast<CEGUI::TabControl*>(options->get("TabControl"));
    ASSERT_NE(tabControl, nullptr);
    for (const auto& t : tabs) {
        const std::string prefix = t.prefix;
        options->getRoot()->show();
        tabControl->setSelectedTab(t.tab);
        UserSettings::clear();
        for (const char* button : {"_apply", "_ok", "_default"}) {
            guitest::clickOn(options->get(prefix + button), CEGUI::RightButton);
        }
        EXPECT_EQ(stored(t.setting), "(absent)") << t.tab;
        EXPECT_TRUE(options->getRoot()->isVisible()) << t.tab;

        t.moveAway(*this);
        guitest::clickOn(options->get(prefix + "_default"));
        EXPECT_TRUE(t.isDefault(*this)) << t.tab;
        EXPECT_EQ(stored(t.setting), "(absent)") << t.tab;
        guitest::clickOn(options->get(prefix + "_apply"));
        EXPECT_NE(stored(t.setting), "(absent)") << t.tab;
        EXPECT_TRUE(options->getRoot()->isVisible()) << t.tab;
        UserSettings::clear();
        guitest::clickOn(options->get(prefix + "_ok"));
        EXPECT_NE(stored(t.setting), "(absent)") << t.tab;
        EXPECT_FALSE(options->getRoot()->isVisible()) << t.tab;
    }
}

TEST_F(OptionsBinding, ShowingFillsEveryTabFromTheStoredSettings) {
    makeOptions();
    for (const Control& c : controls) {
        UserSettings::setValue(c.setting, std::string(c.other));
    }
    options->getRoot()->show();
    expectAll([](const Control& c) { return c.other; }, "after show");
}

TEST_F(OptionsBinding, FirstSetUpOfTheUserWritesTheDefaultsOnce) {
    UserSettings::setValue("ColorCorrection", std::string("777"));
    UserSettings::setValue("ResolutionWidth", std::string("1600"));
    UserSettings::setValue("Lang", std::string("de"));
    makeOptions();
    EXPECT_EQ(stored("InitDefault"), "true");
    EXPECT_EQ(stored("ColorCorrection"), "4294967295");
    EXPECT_EQ(stored("ResolutionWidth"), "1600");
    EXPECT_EQ(stored("Lang"), "de");

    options.reset();
    UserSettings::setValue("ColorCorrection", std::string("777"));
    makeOptions();
    EXPECT_EQ(stored("ColorCorrection"), "777");
}

TEST_F(OptionsBinding, TheTabsComeFromTheirLayoutsAndTheCloseButtonHidesWithoutStoring) {
    makeOptions();
    auto* tabControl = dynamic_cast<CEGUI::TabControl*>(options->get("TabControl"));
    ASSERT_NE(tabControl, nullptr);
    const struct {
        const char* window;
        const char* title;
    } tabs[] = {{"Options_graphics", "@opt_graphic_tab@"},
                {"Options_graphics_adv", "@opt_graphic_adv_tab@"},
                {"Options_game", "@opt_game_tab@"},
                {"Options_sounds", "@opt_sound_tab@"},
                {"Options_hotkeys", "@opt_hotkeys_tab@"}};
    ASSERT_EQ(tabControl->getTabCount(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tabControl->getTabContentsAtIndex(i)->getName(), tabs[i].window);
        EXPECT_EQ(tabControl->getTabContentsAtIndex(i)->getText(), tabs[i].title);
    }
    for (const char* name : {"resolution_combobox", "ssao_combobox", "temp_combobox", "gui_scale_combobox"}) {
        EXPECT_TRUE(combo(name)->isReadOnly()) << name;
    }
    EXPECT_EQ(combo("gui_scale_combobox")->getItemCount(), 8u);

    // Any mouse button on the close button hides; the previewed volume goes back.
    for (const CEGUI::MouseButton button : {CEGUI::LeftButton, CEGUI::RightButton}) {
        UserSettings::clear();
        UserSettings::setValue("Music", 0.75f);
        options->show();
        ASSERT_TRUE(options->getRoot()->getModalState());
        slider("music_slider")->setCurrentValue(0.25f);
        check("mouse_inversion_check")->setSelected(true);
        EXPECT_FLOAT_EQ(musicVolume, 0.25f);
        guitest::clickOn(options->get("__auto_close__"), button);
        EXPECT_FALSE(options->getRoot()->isVisible()) << button;
        EXPECT_FALSE(options->getRoot()->getModalState()) << button;
        EXPECT_FLOAT_EQ(musicVolume, 0.75f) << button;
        EXPECT_EQ(stored("MouseInversion"), "(absent)") << button;
    }
}

TEST_F(OptionsBinding, AnOpenListIsAsTallAsItsItemsUpToTenThatScroll) {
    makeOptions();
    options->show();
    struct Open {
        float height, inner, items;
        bool scrolls;
    };
    const auto open = [](CEGUI::Combobox* box) {
        box->showDropList();
        const CEGUI::ComboDropList* list = box->getDropList();
        const Open shown{list->getPixelSize().d_height, list->getListRenderArea().getHeight(),
                         list->getTotalItemsHeight(), list->getVertScrollbar()->isVisible()};
        box->hideDropList();
        return shown;
    };
    for (const char* name : {"resolution_combobox", "ssao_combobox", "water_combobox", "FXAA_combobox",
                             "DOF_combobox", "workers_icons_combobox", "bld_icons_combobox", "temp_combobox",
                             "bloom_combobox", "grass_combobox", "lighting_combobox", "shadow_combobox",
                             "gui_scale_combobox"}) {
        CEGUI::Combobox* box = combo(name);
        ASSERT_GT(box->getItemCount(), 1u) << name;
        // The items fill the list down to its frame: no empty band below the last one.
        const Open shown = open(box);
        EXPECT_NEAR(shown.inner, shown.items, 1.0f) << name;
        EXPECT_FALSE(shown.scrolls) << name;
    }
    // Twenty-two items: ten show and the list scrolls.
    CEGUI::Combobox* box = combo("temp_combobox");
    for (int i = 0; i < 20; ++i)
        box->addItem(new CEGUI::ListboxTextItem("row " + CEGUI::PropertyHelper<int>::toString(i)));
    const Open many = open(box);
    EXPECT_NEAR(many.inner, many.items * 10.0f / 22.0f, 1.0f);
    EXPECT_TRUE(many.scrolls);
    // Back to two items: the list shrinks to them.
    box->resetList();
    box->addItem(new CEGUI::ListboxTextItem("one"));
    box->addItem(new CEGUI::ListboxTextItem("two"));
    const Open two = open(box);
    EXPECT_NEAR(two.inner, two.items, 1.0f);
    EXPECT_FALSE(two.scrolls);
    EXPECT_LT(two.height, 40.0f);
}
