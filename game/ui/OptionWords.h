// The words of the new-game and options windows' combo boxes, and the new-game window's
// readers of its four selections.
#pragma once

#include <string>

namespace QNL {

// Map size.
extern const std::string optSmall, optMedium, optLarge;
// Relief.
extern const std::string optSmallM, optMediumM, optLargeM;
// Climate.
extern const std::string optSoft, optCold;
// Difficulty.
extern const std::string optDifficultyEasy, optDifficultyNormal;
// Quality levels of the graphics settings.
extern const std::string optOff, optLow, optHigh;
// Bloom levels (with "Off" and "Low").
extern const std::string optStrong, optNormal;
// The middle quality level.
extern const std::string optMediumParam;
// Depth-of-field levels (with "Off").
extern const std::string optFarParam, optNearFarParam;
// Icon modes.
extern const std::string optIconShow, optIconHide, optIconAlpha;
// Temperature units.
extern const std::string optTempC, optTempF;

// The selection's text; empty when nothing is selected.
// "size_cmb": 512, 1024, 2048 for "small", "medium", "large"; 1024 otherwise.
int readMapSizeCombo(const std::string& selected);
// "relief_cmb": 0, 1, 2 for "small_m", "medium_m", "large_m"; 1 otherwise.
int readReliefCombo(const std::string& selected);
// "climate_cmb": 1 for "cold"; 0 otherwise.
int readClimateCombo(const std::string& selected);
// "difficulty_cmb": 0 for "difficulty_easy"; 1 otherwise.
int readDifficultyCombo(const std::string& selected);

} // namespace QNL
