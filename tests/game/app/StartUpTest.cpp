// The start-up's own steps: the switches, the user-setting values and pugixml's allocator.
#include "game/app/AppSwitches.h"
#include "game/app/Brackenmoor.h"
#include "game/script/ShareToScripts.h"
#include "game/app/UserSettings.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QNL;
using testsupport::logMessages;

namespace {

struct SwitchCase {
    const wchar_t* commandLine;
    bool debug;
    bool console;
};

TEST(StartUp, switchesAreSubstringsAndDebugIsLoggedFirst) {
    const SwitchCase cases[] = {
        {L"", false, false},
        {L"-console -debug", true, true},
        {L"-debugger", true, false},
        {L"x-consolex", false, true},
        {L"-Debug", false, false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.commandLine)));
        ASSERT_TRUE(openLogFile());
        readSwitches(c.commandLine);
        EXPECT_EQ(debugModeEnabled, c.debug);
        EXPECT_EQ(consoleEnabled, c.console);
        std::vector<std::string> expected;
        if (c.debug)
            expected.push_back("DEBUG MODE ENABLED!");
        if (c.console)
            expected.push_back("CONSOLE ENABLED!");
        EXPECT_EQ(logMessages(), expected);
    }
    // A wide character keeps only its low byte: U+012D becomes '-'.
    readSwitches(L"\u012Ddebug");
    EXPECT_TRUE(debugModeEnabled);
}

TEST(StartUp, userSettingValuesTakeTheirDefaultsFromAnEmptyStore) {
    UserSettings::clear();
    UserSettings::setValue("Music", std::string()); // empty counts as missing
    readUserSettingValues();
    EXPECT_EQ(workersIconsMode, 2);
    EXPECT_EQ(buildingsIconsMode, 2);
    EXPECT_TRUE(temperatureCelsius);
    EXPECT_FLOAT_EQ(mouseSensitivity, 0.6f);
    EXPECT_FLOAT_EQ(mouseSensitivityChar, 0.6f);
    EXPECT_FALSE(mouseSensitivityCharEnabled);
    EXPECT_FALSE(mouseInversion);
    EXPECT_TRUE(logSoundAssist);
    EXPECT_TRUE(mouseRightHanded);
    EXPECT_FLOAT_EQ(soundVolume, 1.0f);
    EXPECT_FLOAT_EQ(musicVolume, 1.0f);
    EXPECT_FALSE(vsyncEnabled);
}

TEST(StartUp, storedUserSettingsAreReadAndTheLeftHandIsNegated) {
    UserSettings::clear();
    UserSettings::setValue("WorkersIconsMode", "icon_hide");
    UserSettings::setValue("BuildingsIconsMode", "icon_show");
    UserSettings::setValue("TemperatureMode", "temp_f");
    UserSettings::setValue("MouseSensitivity", "0.25");
    UserSettings::setValue("MouseLeftHand", "1");
    UserSettings::setValue("Sound", "0.5");
    UserSettings::setValue("VSyncEnabled", "1");
    readUserSettingValues();
    EXPECT_EQ(workersIconsMode, 1);
    EXPECT_EQ(buildingsIconsMode, 0);
    EXPECT_FALSE(temperatureCelsius);
    EXPECT_FLOAT_EQ(mouseSensitivity, 0.25f);
    EXPECT_FALSE(mouseRightHanded);
    EXPECT_FLOAT_EQ(soundVolume, 0.5f);
    EXPECT_TRUE(vsyncEnabled);
}

TEST(StartUp, aSettingThatDoesNotConvertIsLoggedAndTheStartGoesOnWithItsDefault) {
    openLogFile();
    UserSettings::clear();
    UserSettings::setValue("MouseSensitivity", "fast");
    UserSettings::setValue("Sound", "0.5");
    readUserSettingValues();
    EXPECT_FLOAT_EQ(mouseSensitivity, 0.6f);
    EXPECT_FLOAT_EQ(soundVolume, 0.5f);
    EXPECT_TRUE(testsupport::logHas(
        "Error! CheckedCast to float data: [fast], setting MouseSensitivity reads as its default"));
}

TEST(StartUp, pugixmlAllocationsThatFailAreLoggedAndGiveNull) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer ends the process where new would throw";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer ends the process where new would throw";
#endif
#endif
    ASSERT_TRUE(openLogFile());
    void* block = xmlAllocate(64);
    ASSERT_NE(block, nullptr);
    xmlDeallocate(block);
    EXPECT_EQ(xmlAllocate(size_t(1) << 62), nullptr);
    const std::vector<std::string> lines = logMessages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("allocate caught: [", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("] on allocation 4611686018427387904 bytes (hint="), std::string::npos) << lines[0];
}

} // namespace
