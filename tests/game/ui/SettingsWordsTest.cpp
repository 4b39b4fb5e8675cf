// The option words of the new-game and options windows, the new-game window's readers of
// its four selections, and the pace of the "loads" list steps.
#include "game/app/ListStepTime.h"
#include "game/ui/OptionWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QNL;

namespace {

TEST(OptionWords, theWordsAreTheTextsTheWindowsAndSettingsUse) {
    const std::vector<std::string> words = {
        optSmall,       optMedium,   optLarge,        optSmallM,         optMediumM,
        optLargeM,      optSoft,     optCold,         optDifficultyEasy, optDifficultyNormal,
        optOff,         optLow,      optHigh,         optStrong,         optNormal,
        optMediumParam, optFarParam, optNearFarParam, optIconShow,       optIconHide,
        optIconAlpha,   optTempC,    optTempF};
    const std::vector<std::string> expected = {
        "small",        "medium",    "large",          "small_m",         "medium_m",
        "large_m",      "soft",      "cold",           "difficulty_easy", "difficulty_normal",
        "Off",          "Low",       "High",           "strong",          "normal",
        "medium_param", "far_param", "near_far_param", "icon_show",       "icon_hide",
        "icon_alpha",   "temp_c",    "temp_f"};
    EXPECT_EQ(words, expected);
}

TEST(NewGameCombos, eachSelectionReadsAsItsValueAndAnythingElseAsTheDefault) {
    const struct {
        int (*read)(const std::string&);
        const char* text;
        int value;
    } cases[] = {
        {readMapSizeCombo, "small", 512},
        {readMapSizeCombo, "medium", 1024},
        {readMapSizeCombo, "large", 2048},
        {readMapSizeCombo, "huge", 1024},
        {readMapSizeCombo, "Small", 1024},
        {readMapSizeCombo, "", 1024},
        {readReliefCombo, "small_m", 0},
        {readReliefCombo, "medium_m", 1},
        {readReliefCombo, "large_m", 2},
        {readReliefCombo, "small", 1},
        {readReliefCombo, "", 1},
        {readClimateCombo, "soft", 0},
        {readClimateCombo, "cold", 1},
        {readClimateCombo, "warm", 0},
        {readClimateCombo, "", 0},
        {readDifficultyCombo, "difficulty_easy", 0},
        {readDifficultyCombo, "difficulty_normal", 1},
        {readDifficultyCombo, "difficulty_hard", 1},
        {readDifficultyCombo, "", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read(c.text), c.value) << '"' << c.text << '"';
}

TEST(ListStep, aStepMovesOnlyWhen201MillisecondsHavePassed) {
    // Nothing stepped yet: a step in the program's first 200 ms goes through.
    EXPECT_EQ(listStepTime, 0u);
    listStepTime = 1000;
    const struct {
        uint32_t now;
        bool moves;
        uint32_t stored;
    } steps[] = {
        {1000, false, 1000}, {1200, false, 1000}, {1201, true, 1201},
        {1300, false, 1201}, {1402, true, 1402},  {1402, false, 1402},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(takeListStep(s.now), s.moves) << s.now;
        EXPECT_EQ(listStepTime, s.stored) << s.now;
    }
    // Reset to 0 by an input handler: the next step goes through.
    listStepTime = 0;
    EXPECT_TRUE(takeListStep(201));
    // The system clock wraps around.
    listStepTime = 0xFFFFFF00u;
    EXPECT_TRUE(takeListStep(0x10u));
}

} // namespace
