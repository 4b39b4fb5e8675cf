// The yes/no question of the game (the quit question among others) on the menu layer, from
// "GUI/layouts/Dialogue.layout". A click only records the answer; it takes effect between
// frames, where a yes runs the caller's action. The question is translated.
#pragma once

#include "game/ui/WindowGame.h"

#include <cstdint>
#include <functional>
#include <string>

namespace QNL {

// The action of the quit question's yes: sets exitRequested, logs and posts the quit message
// with code 0.
void postQuit();

class WindowConfirmation : public WindowGame {
public:
    enum State { Idle = 0, Waiting = 1, AnsweredNo = 2, AnsweredYes = 3 };

    // Loads the layout into the layer "menu", hidden.
    WindowConfirmation();

    // Wires "btn_left" (yes), "btn_right" (no) and the window's hiding.
    void init() override;
    // Shows the question, modal, with the cursor visible; onYes runs after a yes. A question
    // that pauses the game holds the window manager's quit question until it closes.
    void show(const std::wstring& textKey, std::function<void()> onYes, bool pauseGame);
    // Between frames: a yes hides the dialog and runs the action, a no hides it.
    void checkAnswer();
    // checkAnswer on the window manager's dialog, when there is one.
    static void checkResult();

    int getState() const { return state_; }
    // Whether the GUI was given a press of Enter (either key) since the question was shown:
    // the press that made a window ask is not its answer.
    bool enterPressedSinceShown() const;
    // Records an answer as its buttons do (AnsweredYes, AnsweredNo).
    void setState(int state) { state_ = state; }

private:
    bool onYesClicked(const CEGUI::EventArgs& args);
    bool onNoClicked(const CEGUI::EventArgs& args);
    bool onCloseAnswersNo(const CEGUI::EventArgs& args);
    bool onHidden(const CEGUI::EventArgs& args);

    std::function<void()> onYes_;
    int state_ = Idle;
    bool savedCursorVisible_ = false;
    bool pauseGame_ = false;
    uint32_t enterDownsAtShow_ = 0;
};

} // namespace QNL
