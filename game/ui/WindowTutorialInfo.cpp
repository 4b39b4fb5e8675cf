#include "game/ui/WindowTutorialInfo.h"

#include "game/config/LanguageManager.h"

#include <engine/core/StringUtils.h>

#include <CEGUI/Window.h>

namespace QNL {

WindowTutorialInfo::WindowTutorialInfo(const std::string& layout) : WindowGame(layout, "instruction", true) {}

void WindowTutorialInfo::setInfo(const std::string& title, const std::string& text, bool showOk, bool showSkip) {
    const LanguageManager* language = LanguageManager::getInstance();
    if (CEGUI::Window* label = get("title_lbl"))
        label->setText(toGuiString(language->localize(utf8ToWide(title))));
    if (CEGUI::Window* label = get("text_lbl"))
        label->setText(toGuiString(language->localize(utf8ToWide(text))));
    if (CEGUI::Window* button = get("button_ok"))
        button->setVisible(showOk);
    if (CEGUI::Window* button = get("button_skip"))
        button->setVisible(showSkip);
}

} // namespace QNL
