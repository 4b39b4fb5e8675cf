// The language window ("GUI/layouts/LanguageSelect.layout", layer "menu"): nine radio
// buttons, one per language code; OK stores the choice in the setting "Lang", which the game
// reads at its next start, and says so in a one-button message. Main thread.
#pragma once

#include "game/ui/WindowGame.h"

#include <string>

namespace QNL {

class WindowLanguage : public WindowGame {
public:
    // The radio buttons in the order of the language codes.
    static const char* const radioNames[9];

    WindowLanguage();
    ~WindowLanguage() override;

    void init() override;
    // Selects the radio button of the stored language (none changes for an unknown code).
    void selectCurrentLanguage();
    // A change of the setting opens a new restart message, listed with the GUI manager until
    // it is hidden.
    bool onOkClicked(const CEGUI::EventArgs& args);

private:
    std::string storedLanguage() const;
};

} // namespace QNL
