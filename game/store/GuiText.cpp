#include "game/store/GuiText.h"

#include <CEGUI/Window.h>

namespace QNL {

CEGUI::String escapeGuiMarkup(const CEGUI::String& text) {
    CEGUI::String escaped;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[')
            escaped += static_cast<CEGUI::utf32>('\\');
        escaped += text[i];
    }
    return escaped;
}

std::string escapeGuiMarkup(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '[')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

void setPlainText(CEGUI::Window* window, const CEGUI::String& text) {
    window->setTextParsingEnabled(false);
    window->setText(text);
}

} // namespace QNL
