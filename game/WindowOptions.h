// The apply operations of the user settings (graphics, sound, GUI scale, hot keys, colour
// grading).
#pragma once

#include "BloomConfig.h"
#include "Brackenmoor.h"
#include "UserSettings.h"

#include <string>

namespace QNL {

// Applied values, read by the renderer.
extern int grassQuality;
extern int waterQuality;
extern int fxaaQuality;
extern int dofMode;
extern bool omniLightsEnabled;
extern bool inputLagCompensation;

void applyBloomType();
void applyDofType();
void applyFXAAType();
void applyGrassType();
void applyGuiScaleParams();
// Binds the hot-key table from the stored settings, or from its defaults.
void applyHotkeys(bool useDefaults);
// Loads the colour-grading table of a "ColorCorrection" value.
void applyLut(const std::string& value);
void applyInputLagComp();
void applyLightingType();
void applyWaterType();

} // namespace QNL
