// The language window ("GUI/layouts/LanguageSelect.layout", layer "menu"): nine radio
// buttons, one per language code; OK stores the choice in the setting "Lang", which the game
// reads at its next start, and says so in a one-button message. Main thread.
#pragma once

#include "game/ui/WindowGame.h"

#include <memory>
#include <string>
#include <vector>

namespace QNL {

class WindowDialog;

class WindowLanguage : public WindowGame {
public:
    // The radio buttons in the order of the language codes.
    static const char* const radioNames[9];

    WindowLanguage();
    ~WindowLanguage() override;

    void init() override;
    // Selects the radio button of the stored language (none changes for an unknown code).
    void selectCurrentLanguage();
    bool onOkClicked(const CEGUI::EventArgs& args);

    // The restart messages shown so far; each change of the setting opens a new one.
    const std::vector<std::unique_ptr<WindowDialog>>& getDialogs() const { return dialogs_; }

private:
    std::string storedLanguage() const;

    std::vector<std::unique_ptr<WindowDialog>> dialogs_;
};

} // namespace QNL
