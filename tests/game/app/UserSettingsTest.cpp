// The settings store: defaults, typed round trips through the key file, the read limit, the
// reset, a damaged file and a key that cannot be created.
#include <game/app/UserSettings.h>

#include <engine/core/Log.h>
#include <plat/testing/window.h>
#include <plat/win.h>

#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

using namespace QNL;

namespace {

std::string configRoot() {
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/brackenmoor/registry/HKCU";
}

std::string keyFile() {
    return configRoot() + "/Software/Quenlith/Brackenmoor.reg";
}

using testsupport::readFile;


// Stores raw text, as another program version or a hand edit could, past the store's checks.
void writeRaw(const std::string& name, const std::string& text) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quenlith\\Brackenmoor", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace

TEST(UserSettingsStore, AbsentSettingsGiveTheCallersDefaultInEveryForm) {
    UserSettings settings;
    EXPECT_FALSE(settings.hasValue("Sound"));
    EXPECT_EQ(UserSettings::getValue("GuiScale", std::string("100%")), "100%");
    EXPECT_FLOAT_EQ(UserSettings::getFloat("Sound", 1.0f), 1.0f);
    EXPECT_TRUE(UserSettings::getBool("LogSoundAssist", true));
    EXPECT_EQ(UserSettings::getValue("WinWidth", 1280), 1280);
    EXPECT_EQ(settings.readValue("Sound"), "");
}

TEST(UserSettingsStore, WrittenValuesLiveInTheKeyFileAndReadBackTyped) {
    EXPECT_TRUE(UserSettings::setValue("WaterType", std::string("medium_param")));
    EXPECT_TRUE(UserSettings::setValue("Sound", 0.6f));
    EXPECT_TRUE(UserSettings::setValue("VSyncEnabled", true));
    EXPECT_TRUE(UserSettings::setValue("WinLeft", -1500));
    EXPECT_TRUE(UserSettings::setValue("ColorCorrection", uint32_t(4294967293u)));

    // Nothing is cached: the values are in the file that a later run reads.
    const std::string stored = readFile(keyFile());
    EXPECT_NE(stored.find("\"Sound\"=sz:0.600000024"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"WinLeft\"=sz:-1500"), std::string::npos) << stored;

    EXPECT_EQ(UserSettings::getValue("WaterType", std::string("High")), "medium_param");
    EXPECT_FLOAT_EQ(UserSettings::getFloat("Sound", 1.0f), 0.6f);
    EXPECT_TRUE(UserSettings::getBool("VSyncEnabled", false));
    EXPECT_EQ(UserSettings::getValue("WinLeft", 0), -1500);
    EXPECT_EQ(UserSettings::getValue("ColorCorrection", uint32_t(0)), 4294967293u);
    // The default text "0.6" and the written "0.600000024" are the same float.
    writeRaw("MouseSensitivity", UserSettings::getDefaultValue("MouseSensitivity"));
    EXPECT_EQ(UserSettings::getFloat("MouseSensitivity", 0.0f), UserSettings::getFloat("Sound", 0.0f));
}

TEST(UserSettingsStoreDeath, ValuesOutliveTheProcessThatWroteThem) {
    EXPECT_EXIT(
        {
            UserSettings::setValue("GuiScale", std::string("150%"));
            UserSettings::setValue("Music", 0.25f);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(UserSettings::getValue("GuiScale", std::string("100%")), "150%");
    EXPECT_FLOAT_EQ(UserSettings::getFloat("Music", 1.0f), 0.25f);
}

TEST(UserSettingsStore, EmptyTextExistsButReadsAsTheDefault) {
    writeRaw("ResolutionWidth", "");
    UserSettings settings;
    EXPECT_TRUE(settings.hasValue("ResolutionWidth"));
    EXPECT_EQ(UserSettings::getValue("ResolutionWidth", std::string("none")), "none");
    EXPECT_EQ(UserSettings::getValue("ResolutionWidth", 7), 7);
}

TEST(UserSettingsStore, ReadLimitIs16384BytesWithTheTerminator) {
    writeRaw("ModOptions_big", std::string(16383, 'x'));
    writeRaw("ModOptions_bigger", std::string(16384, 'x'));
    UserSettings settings;
    EXPECT_EQ(settings.readValue("ModOptions_big").size(), 16383u);
    EXPECT_FALSE(settings.hasValue("ModOptions_bigger"));
    EXPECT_EQ(UserSettings::getValue("ModOptions_bigger", std::string("{}")), "{}");
}

TEST(UserSettingsStore, FlagTextsAcceptedAsLexicalCastDoes) {
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"1", true}, {"0", false}, {"+1", true}, {"001", true}, {"-0", false}};
    for (const auto& c : cases) {
        writeRaw("MouseInversion", c.text);
        EXPECT_EQ(UserSettings::getBool("MouseInversion", !c.value), c.value) << c.text;
    }
}

// A hand-edited or damaged text must not stop every start of the game.
TEST(UserSettingsStore, UnconvertibleTextIsLoggedAndReadsAsTheDefault) {
    openLogFile();
    writeRaw("MouseInversion", "true");
    EXPECT_TRUE(UserSettings::getBool("MouseInversion", true));
    EXPECT_FALSE(UserSettings::getBool("MouseInversion", false));
    EXPECT_TRUE(testsupport::logContains("Error! CheckedCast to bool data: [true], setting MouseInversion"));
    writeRaw("MouseSensitivity", "0.6x");
    EXPECT_FLOAT_EQ(UserSettings::getFloat("MouseSensitivity", 0.25f), 0.25f);
    writeRaw("WinLeft", "99999999999");
    EXPECT_EQ(UserSettings::getValue("WinLeft", 7), 7);
    writeRaw("ColorCorrection", "-1");
    EXPECT_EQ(UserSettings::getValue("ColorCorrection", 4294967295u), 4294967295u);
    EXPECT_TRUE(testsupport::logContains("Error! CheckedCast to unsigned int data: [-1]"));
    // The stored text stays as it was.
    UserSettings settings;
    EXPECT_EQ(settings.readValue("MouseInversion"), "true");
}

// A stored number that is no finite number would make every camera turn or sound volume no
// number: it reads as the default too.
TEST(UserSettingsStore, NumbersThatAreNotFiniteReadAsTheDefault) {
    openLogFile();
    for (const char* text : {"nan", "-nan", "inf", "-inf", "infinity", "1e39"}) {
        writeRaw("MouseSensitivity", text);
        EXPECT_FLOAT_EQ(UserSettings::getFloat("MouseSensitivity", 0.25f), 0.25f) << text;
        EXPECT_TRUE(testsupport::logContains(std::string("Error! CheckedCast to float data: [") + text +
                                             "], setting MouseSensitivity reads as its default"))
            << text;
    }
    writeRaw("MouseSensitivity", "1e38");
    EXPECT_FLOAT_EQ(UserSettings::getFloat("MouseSensitivity", 0.25f), 1e38f);
}

TEST(UserSettingsStore, BuiltInDefaults) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"SSAOType", "Low"},
        {"WaterType", "High"},
        {"FXAAType", "Off"},
        {"DofType", "Off"},
        {"GrassType", "Low"},
        {"LightingType", "High"},
        {"ShadowType", "Low"},
        {"BloomType", "Low"},
        {"WorkersIconsMode", "icon_alpha"},
        {"TemperatureMode", "temp_c"},
        {"BuildingsIconsMode", "icon_alpha"},
        {"MouseSensitivity", "0.6"},
        {"MouseSensitivityChar", "0.6"},
        {"MouseSensitivityCharEnabled", "0"},
        {"FullscreenEnabled", "0"},
        {"VSyncEnabled", "0"},
        {"ReflectionsType", "0"},
        {"Sound", "1"},
        {"Music", "1"},
        {"LogSoundAssist", "1"},
        {"MouseInversion", "0"},
        {"MouseLeftHand", "0"},
        {"InputLagComp", "0"},
        {"GuiScale", "100%"},
        {"ColorCorrection", "4294967295"},
        {"", "4294967295"},
        {"sound", "4294967295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserSettings::getDefaultValue(c.name), c.text) << c.name;
    }
}

TEST(UserSettingsStore, ResetWritesDefaultsAndClearsTheDisplayModeOnly) {
    writeRaw("Lang", "de");
    writeRaw("hotkey3", "30");
    writeRaw("GuiScale", "200%");
    writeRaw("ResolutionWidth", "1920");
    writeRaw("ColorCorrection", "12");
    UserSettings::resetToDefaults();
    UserSettings settings;
    EXPECT_EQ(settings.readValue("ColorCorrection"), "4294967295");
    EXPECT_EQ(settings.readValue("GuiScale"), "100%");
    EXPECT_EQ(settings.readValue("Sound"), "1");
    EXPECT_TRUE(settings.hasValue("ResolutionWidth"));
    EXPECT_EQ(settings.readValue("ResolutionWidth"), "");
    EXPECT_EQ(settings.readValue("ResolutionDenominator"), "");
    EXPECT_EQ(settings.readValue("Lang"), "de");
    EXPECT_EQ(settings.readValue("hotkey3"), "30");
    EXPECT_FALSE(settings.hasValue("InitDefault"));
}

TEST(UserSettingsStore, DamagedFileGivesDefaultsAndALogLineAndStaysUntilAWrite) {
    UserSettings::setValue("Sound", 0.5f);
    const std::string damaged = "not a settings file\n\"Sound\"=sz:0.25\n";
    {
        std::ofstream out(keyFile(), std::ios::binary | std::ios::trunc);
        out << damaged;
    }
    openLogFile();
    EXPECT_FLOAT_EQ(UserSettings::getFloat("Sound", 1.0f), 1.0f);
    EXPECT_EQ(UserSettings::getValue("GuiScale", std::string("100%")), "100%");
    EXPECT_TRUE(testsupport::logContains("is damaged, using default values"));
    EXPECT_EQ(readFile(keyFile()), damaged);

    EXPECT_TRUE(UserSettings::setValue("Music", 0.5f));
    EXPECT_FLOAT_EQ(UserSettings::getFloat("Music", 1.0f), 0.5f);
    EXPECT_EQ(readFile(keyFile() + ".damaged"), damaged);
}

TEST(UserSettingsStore, KeyThatCannotBeCreatedGivesDefaultsAndABoxPerWrite) {
    // A file where the key's folder should be.
    const std::string software = configRoot() + "/Software";
    mkdir((std::string(std::getenv("XDG_CONFIG_HOME")) + "/brackenmoor").c_str(), 0755);
    mkdir((std::string(std::getenv("XDG_CONFIG_HOME")) + "/brackenmoor/registry").c_str(), 0755);
    mkdir(configRoot().c_str(), 0755);
    std::ofstream(software) << "x";
    plat::testing::win::clearMessageBoxes();
    openLogFile();

    EXPECT_EQ(UserSettings::getValue("GuiScale", std::string("100%")), "100%");
    EXPECT_TRUE(testsupport::logContains("openKey(GuiScale) = 00000000 FAILED!"));
    EXPECT_TRUE(plat::testing::win::messageBoxes().empty());

    EXPECT_FALSE(UserSettings::setValue("GuiScale", std::string("150%")));
    EXPECT_TRUE(testsupport::logContains("writeValue(Software\\Quenlith\\Brackenmoor, 150%) failed! error code = 3"));
    const auto boxes = plat::testing::win::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].type, UINT(MB_ICONINFORMATION | MB_OK));

    plat::testing::win::clearMessageBoxes();
    UserSettings::resetToDefaults();
    EXPECT_EQ(plat::testing::win::messageBoxes().size(), 28u);
}

TEST(UserSettingsParsers, IconsModeAndTemperature) {
    const struct {
        const char* text;
        int mode;
    } icons[] = {{"icon_show", 0}, {"icon_hide", 1}, {"icon_alpha", 2}, {"ICON_HIDE", 0}, {"", 0}};
    for (const auto& c : icons) {
        EXPECT_EQ(parseIconsMode(c.text), c.mode) << c.text;
    }
    EXPECT_TRUE(isTemperatureCelsius("temp_c"));
    EXPECT_FALSE(isTemperatureCelsius("temp_f"));
    EXPECT_FALSE(isTemperatureCelsius("Temp_c"));
}
