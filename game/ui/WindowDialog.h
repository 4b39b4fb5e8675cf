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
    // For a dialog listed with the GUI manager: hiding it removes and deletes it.
    void removeWhenHidden();
    void onRemove() override;

private:
    bool onHiddenRemove(const CEGUI::EventArgs& args);
};

} // namespace QNL
