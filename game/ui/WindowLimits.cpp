#include "game/ui/WindowLimits.h"

#include "game/config/GameInfo.h"
#include "game/world/Game.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/CEGUI.h>
#include <CEGUI/widgets/Spinner.h>

#include <algorithm>

namespace QNL {

WindowLimits::WindowLimits() : HudWindow("GUI/layouts/Resources.layout", "city_hud") {
    setTitleIcon("GameSkin1/iconLimit2");
}

void WindowLimits::init() {
    const GameInfo& info = Game::instance().getGameInfo();
    for (const auto& entry : info.categoryLimits) {
        const std::string& category = entry.first;
        CEGUI::Window* count = get(category + "_count");
        if (!count)
            continue;
        auto* spinner = dynamic_cast<CEGUI::Spinner*>(get(category + "_spinner"));
        if (!spinner)
            continue;
        categories[category] = {spinner, count};
        spinner->setUserString("limit", category);
        spinner->setText(std::to_string(info.getCategoryLimit(category)));
        spinner->setMaximumValue(static_cast<double>(maxLimit));
        connect(spinner, CEGUI::Spinner::EventValueChanged, &WindowLimits::onLimitChanged);
        // A layout without the icon keeps its spinner and count.
        if (CEGUI::Window* image = get(category + "_img")) {
            image->setProperty("Image", "GameSkin1/icon_" + category);
            image->setTooltipText("@res" + category + "@");
        }
    }
    WindowGame::init();
    if (CEGUI::Window* close = root_->getChildRecursive("__auto_close__"))
        connect(close, CEGUI::Window::EventMouseClick, &WindowLimits::onClose);
}

bool WindowLimits::onClose(const CEGUI::EventArgs&) {
    root_->hide();
    return true;
}

bool WindowLimits::onLimitChanged(const CEGUI::EventArgs& args) {
    auto* spinner = static_cast<CEGUI::Spinner*>(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    const std::string category = spinner->getUserString("limit").c_str();
    const double value = std::max(0.0, spinner->getCurrentValue());
    const uint32_t limit = value >= static_cast<double>(maxLimit) ? maxLimit : static_cast<uint32_t>(value);
    Game::instance().getGameInfo().categoryLimits[category] = limit;
    return true;
}

void WindowLimits::onUpdate() {
    guardedStep(QNL_HERE, "WindowLimits.onUpdate", [this] { update(); });
}

void WindowLimits::update() {
    if (!root_->isVisible())
        return;
    const GameInfo& info = Game::instance().getGameInfo();
    for (const auto& entry : info.categoryLimits) {
        const LimitWidgets& widgets = categories[entry.first];
        if (widgets.spinner) {
            const std::string text = widgets.spinner->getText().c_str();
            uint32_t shown = 0;
            // A text being typed (empty, signed, too long) is left to the player.
            if (isNumber(text) && convertsTo(text, shown) && shown != entry.second)
                widgets.spinner->setProperty("Text", std::to_string(entry.second));
        }
        if (widgets.count)
            widgets.count->setText(std::to_string(info.getCategoryLimitStored(entry.first)));
    }
}

} // namespace QNL
