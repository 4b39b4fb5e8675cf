// The statistics text of the building text panel that the placement tools keep above the
// cursor.
#pragma once

#include <cstdint>
#include <string>

namespace QNL {

struct BuildingConfig;

// The localized template with its first "%WORKER_COUNT%" replaced by workers, its first
// "%VISITORS_COUNT%" by the configuration's visitors and its first "%ACTION_RADIUS%" by its
// action radius (both 0 without a configuration).
std::wstring fillBuildingStats(const std::wstring& text, const BuildingConfig* config, uint32_t workers);

} // namespace QNL
