// The apply operations: each reads its setting afresh and writes one value; texts it does not
// accept keep the value.
#include <engine/gui/GUIManager.h>
#include <game/app/MainWindow.h>
#include <game/render/TiledLights.h>
#include <game/render/WorldRenderer.h>

#include <engine/post/PostEffectBloom.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace QNL;

namespace {

struct MapCase {
    const char* stored; // nullptr: absent
    int expected;
};

void store(const char* name, const char* text) {
    if (text) {
        UserSettings::setValue(name, std::string(text));
    }
}

} // namespace

TEST(ApplySettings, QualityTextsMapExactlyAndOthersKeepTheValue) {
    const struct {
        const char* name;
        void (*apply)();
        int* value;
        std::vector<MapCase> cases;
    } operations[] = {
        {"GrassType",
         applyGrassType,
         &grassQuality,
         {{nullptr, 1},
          {"Off", 0},
          {"Low", 1},
          {"medium_param", 2},
          {"High", 3},
          {"Medium", 3},
          {"high", 3}}},
        {"WaterType",
         applyWaterType,
         &waterQuality,
         {{nullptr, 2}, {"Low", 0}, {"medium_param", 1}, {"High", 2}, {"Medium", 2}, {"Off", 2}}},
        {"FXAAType",
         applyFXAAType,
         &fxaaQuality,
         {{nullptr, 0}, {"Low", 1}, {"medium_param", 3}, {"High", 5}, {"Medium", 5}, {"Off", 0}}},
        {"DofType",
         applyDofType,
         &dofMode,
         {{nullptr, 0}, {"far_param", 1}, {"near_far_param", 2}, {"Near", 2}, {"Off", 0}}},
    };
    for (const auto& op : operations) {
        // The qualities are the renderer's own: later frames in this program draw with them.
        const int before = *op.value;
        for (const MapCase& c : op.cases) {
            store(op.name, c.stored);
            op.apply();
            EXPECT_EQ(*op.value, c.expected) << op.name << " " << (c.stored ? c.stored : "(absent)");
        }
        *op.value = before;
    }
}

TEST(ApplySettings, PointLightsAreOnOnlyForHigh) {
    const struct {
        const char* stored; // nullptr: absent
        bool on;
    } cases[] = {{nullptr, true},   {"Low", false},  {"High", true},
                 {"Medium", false}, {"high", false}, {"Off", false}};
    UserSettings::clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        store("LightingType", c.stored);
        tiledLightingEnabled = !c.on;
        pointLightsEnabled = c.on ? 0 : 1;
        applyLightingType();
        EXPECT_EQ(tiledLightingEnabled, c.on);
        EXPECT_EQ(pointLightsEnabled, c.on ? 1 : 0);
    }
    // Later frames of this program draw with the default's lights.
    UserSettings::clear();
    applyLightingType();
}

TEST(ApplySettings, InputLagCompensationIsAFlag) {
    applyInputLagComp();
    EXPECT_FALSE(inputLagCompensation);
    UserSettings::setValue("InputLagComp", true);
    applyInputLagComp();
    EXPECT_TRUE(inputLagCompensation);
    UserSettings::clear();
    inputLagCompensation = false;
}

TEST(ApplySettings, BloomTextsChooseTheirFile) {
    // Each bloom file carries its own low threshold, so the effect tells which one was read.
    const struct {
        const char* file;
        float lowThreshold;
    } files[] = {{"bloomOff", 0.1f}, {"bloomLow", 0.2f}, {"bloomMedium", 0.3f}, {"bloomStrong", 0.4f}};
    std::filesystem::create_directories("cfg");
    for (const auto& f : files)
        std::ofstream(std::string("cfg/") + f.file + ".cfg")
            << "<lowThresold>" << f.lowThreshold << "</lowThresold>";
    PostEffectBloom effect;
    g_postEffectBloom = &effect;

    const struct {
        const char* stored;
        float lowThreshold;
    } cases[] = {
        {nullptr, 0.2f}, {"Off", 0.1f}, {"Low", 0.2f}, {"strong", 0.4f}, {"Strong", 0.3f}, {"normal", 0.3f},
        {"High", 0.3f},
    };
    for (const auto& c : cases) {
        store("BloomType", c.stored);
        applyBloomType();
        EXPECT_FLOAT_EQ(effect.params.lowThreshold, c.lowThreshold) << (c.stored ? c.stored : "(absent)");
    }
    g_postEffectBloom = nullptr;
}

TEST(ApplySettings, GuiScaleTakesTheLeadingNumberAsPercent) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    const struct {
        const char* stored;
        float scale;
    } cases[] = {
        {nullptr, 1.0f}, {"125%", 1.25f},  {"150", 1.5f},   {"1.5", 0.015f},
        {"0%", 0.015f},  {"-50%", 0.015f}, {"big", 0.015f}, {"  90%", 0.9f},
    };
    for (const auto& c : cases) {
        store("GuiScale", c.stored);
        applyGuiScaleParams();
        // Before the GUI runs the user scale is only kept.
        EXPECT_FLOAT_EQ(gui->getUserScale(), c.scale) << (c.stored ? c.stored : "(absent)");
    }
}

#include <game/input/GameInput.h>
#include <game/ui/HotkeyTable.h>
#include <engine/gui/InputManager.h>
#include <game/render/RenderTargets.h>

TEST(ApplyHotkeys, NoStoredSettingsGiveTheDefaultEntries) {
    applyHotkeys(false);
    HotkeyTable* table = HotkeyTable::getInstance();
    ASSERT_EQ(table->current.size(), HotkeyTable::firstToolEntry + HotkeyTable::toolEntryCount);
    for (size_t i = 0; i < table->current.size(); ++i) {
        EXPECT_EQ(table->current[i].key, table->defaults[i].key) << i;
        EXPECT_FALSE(table->current[i].shift || table->current[i].alt || table->current[i].control) << i;
    }
    EXPECT_EQ(table->current[0].text, "R");
    EXPECT_EQ(InputManager::getInstance()->pressCallbacks[19], &btnBuildRotate);
    EXPECT_EQ(InputManager::getInstance()->pressCallbacks[87], &btnGuiVisibleDown);
    EXPECT_EQ(InputManager::getInstance()->pressCallbacks[2], &btnAbility1);
}

TEST(ApplyHotkeys, StoredKeysAndModifiersAreBoundAndDefaultsRestoreWithoutWriting) {
    UserSettings::setValue("hotkey3", std::string("44"));
    UserSettings::setValue("hotkey_c3", true);
    UserSettings::setValue("hotkey_a3", false);
    UserSettings::setValue("hotkey15", std::string("42"));
    UserSettings::setValue("hotkey_s15", true);
    UserSettings::setValue("hotkey0", std::string("33"));
    UserSettings::setValue("hotkey_s0", true);
    applyHotkeys(false);
    HotkeyTable* table = HotkeyTable::getInstance();
    EXPECT_EQ(table->current[3].key, 44);
    EXPECT_TRUE(table->current[3].control);
    EXPECT_FALSE(table->current[3].alt);
    EXPECT_EQ(table->current[3].text, "ctrl+Z");
    EXPECT_EQ(table->current[15].key, 42);
    EXPECT_FALSE(table->current[15].shift);
    // The build-rotate callback moved from R to the new key.
    InputManager* input = InputManager::getInstance();
    EXPECT_EQ(input->pressCallbacks[19], nullptr);
    EXPECT_EQ(input->pressCallbacks[33], &btnBuildRotate);

    applyHotkeys(true);
    EXPECT_EQ(table->current[3].key, 30);
    EXPECT_FALSE(table->current[3].control);
    // The key goes back to its default binding (a tool's key), no longer the rotation.
    EXPECT_NE(input->pressCallbacks[33], &btnBuildRotate);
    EXPECT_EQ(input->pressCallbacks[19], &btnBuildRotate);
    EXPECT_EQ(UserSettings::getValue("hotkey3", std::string()), "44");
}

TEST(ApplyLut, ColorCorrectionValuesChooseTheirTable) {
    const struct {
        const char* value;
        const wchar_t* file;
    } cases[] = {
        {"4294967295", L"cfg/LUT/Default.cube"},       {"4294967294", L"cfg/LUT/Off.cube"},
        {"4294967293", L"cfg/LUT/Contrast.cube"},      {"-1", L"colorcorrection/-1/data.cube"},
        {"12345", L"colorcorrection/12345/data.cube"}, {"warm", L"colorcorrection/warm/data.cube"},
    };
    for (const auto& c : cases) {
        applyLut(c.value);
        EXPECT_EQ(lastLutFile, c.file) << c.value;
    }
    applyLut(UserSettings::getValue("ColorCorrection", UserSettings::getDefaultValue("ColorCorrection")));
    EXPECT_EQ(lastLutFile, L"cfg/LUT/Default.cube");
}
