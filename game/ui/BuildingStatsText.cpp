#include "game/ui/BuildingStatsText.h"

#include "game/config/BuildingConfig.h"
#include "game/config/LanguageManager.h"

#include <engine/core/StringUtils.h>

#include <sstream>

namespace QNL {

std::wstring fillBuildingStats(const std::wstring& text, const BuildingConfig* config, uint32_t workers) {
    std::wstring filled = LanguageManager::getInstance()->localize(text);
    replaceFirstW(filled, L"%WORKER_COUNT%", std::to_wstring(workers));
    replaceFirstW(filled, L"%VISITORS_COUNT%", std::to_wstring(config ? config->visitorsMax : 0u));
    std::wostringstream radius;
    radius << (config ? config->actionRadius : 0.0f);
    replaceFirstW(filled, L"%ACTION_RADIUS%", radius.str());
    return filled;
}

} // namespace QNL
