// The shared status-icon sets of buildings and citizens and the start-up steps that fill
// them. Each fill runs once; later calls do nothing.
#pragma once

#include "game/world/IconsConfig.h"

namespace QNL {

// Fills the fifteen entries of the buildings' set (Building.cpp).
void initBuildingStatusIcons();
// Fills the five entries of the citizens' set (Human_Models.cpp).
void initCitizenIcons();

} // namespace QNL
