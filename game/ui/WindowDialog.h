// The one-button message ("GUI/layouts/DialogueOK.layout", layer "menu"): a translated text
// in "text_label" and "btn_ok", which hides it.
#pragma once

#include "game/ui/WindowGame.h"

#include <string>

namespace QNL {

class WindowDialog : public WindowGame {
public:
    // With uniqueName several messages can be open at once.
    explicit WindowDialog(bool uniqueName = false);
    void init() override;
    // Translates every key in the text and shows it in "text_label".
    void setText(const std::wstring& text);
};

} // namespace QNL
