#include "game/ui/WindowLayout.h"

#include "game/config/LanguageManager.h"

#include <CEGUI/Window.h>

namespace QNL {

WindowLayout::WindowLayout(const std::string& layout) : WindowGame(layout, "instruction") {}

void WindowLayout::setLabelText(const std::wstring& text) {
    if (CEGUI::Window* label = get("text_label"))
        label->setText(toGuiString(LanguageManager::getInstance()->localize(text)));
}

} // namespace QNL
