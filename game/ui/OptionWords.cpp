#include "game/ui/OptionWords.h"

namespace QNL {

const std::string optSmall = "small";
const std::string optMedium = "medium";
const std::string optLarge = "large";
const std::string optSmallM = "small_m";
const std::string optMediumM = "medium_m";
const std::string optLargeM = "large_m";
const std::string optSoft = "soft";
const std::string optCold = "cold";
const std::string optDifficultyEasy = "difficulty_easy";
const std::string optDifficultyNormal = "difficulty_normal";
const std::string optOff = "Off";
const std::string optLow = "Low";
const std::string optHigh = "High";
const std::string optStrong = "strong";
const std::string optNormal = "normal";
const std::string optMediumParam = "medium_param";
const std::string optFarParam = "far_param";
const std::string optNearFarParam = "near_far_param";
const std::string optIconShow = "icon_show";
const std::string optIconHide = "icon_hide";
const std::string optIconAlpha = "icon_alpha";
const std::string optTempC = "temp_c";
const std::string optTempF = "temp_f";

int readMapSizeCombo(const std::string& selected) {
    if (selected == optSmall)
        return 512;
    if (selected == optLarge)
        return 2048;
    return 1024;
}

int readReliefCombo(const std::string& selected) {
    if (selected == optSmallM)
        return 0;
    if (selected == optLargeM)
        return 2;
    return 1;
}

int readClimateCombo(const std::string& selected) {
    return selected == optCold ? 1 : 0;
}

int readDifficultyCombo(const std::string& selected) {
    return selected == optDifficultyEasy ? 0 : 1;
}

} // namespace QNL
