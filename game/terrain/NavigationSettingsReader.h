// The navigation settings file ("cfg/navigation.xml"): a "navigation" element whose children
// hold the tuning values, each the whole text of its element.
#pragma once

#include <Navigation/PathfinderInfoBase.h>

#include "engine/core/FileData.h"

#include <string>

namespace QNL {

// Fills every value from the file; an empty file, one that is not an XML document or one
// without "navigation" is logged at level 2 (naming shownPath) and keeps the settings. A
// value missing or not of its kind stops the program with a line giving its text.
bool readNavigationSettings(const FileData& file, const std::string& shownPath, NavigationSettings& settings);

} // namespace QNL
