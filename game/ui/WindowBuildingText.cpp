#include "game/ui/WindowBuildingText.h"

#include "game/config/LanguageManager.h"
#include "game/ui/BuildingStatsText.h"

#include <engine/core/StringUtils.h>

#include <CEGUI/Exceptions.h>
#include <CEGUI/Window.h>

namespace QNL {

WindowBuildingText::WindowBuildingText() : WindowGame("GUI/layouts/BuildText.layout", "instruction") {
    title_ = root_->getChild("Title_lbl");
    stats_ = root_->getChild("Stats_lbl");
    if (!title_ || !stats_)
        throw CEGUI::UnknownObjectException("BuildText.layout needs Title_lbl and Stats_lbl");
}

void WindowBuildingText::setText(const std::wstring& title, const std::wstring& text, const BuildingConfig* config,
                                 uint32_t workers) {
    const std::wstring localized = LanguageManager::getInstance()->localize(title);
    title_->setText(reinterpret_cast<const CEGUI::utf8*>(wideToUtf8(localized).c_str()));
    stats_->setText(reinterpret_cast<const CEGUI::utf8*>(wideToUtf8(fillBuildingStats(text, config, workers)).c_str()));
}

} // namespace QNL
