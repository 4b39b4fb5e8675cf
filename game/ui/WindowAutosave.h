// The saving notice (layer "instruction"): a title ("@autosave@" or "@save@") and an icon that
// turns once a second while a save runs. Not modal. Main thread.
#pragma once

#include "game/ui/WindowGame.h"

namespace CEGUI {
class Animation;
class AnimationInstance;
} // namespace CEGUI

namespace QNL {

class WindowAutosave : public WindowGame {
public:
    WindowAutosave();
    ~WindowAutosave() override;

    // Titles the notice for an autosave or a save the player asked for, shows it and starts
    // the icon's turn.
    void show(bool autosave);
    // Hides the notice and stops the turn.
    void hide();

    CEGUI::AnimationInstance* getSpin() const { return spin_; }

private:
    CEGUI::Window* title_ = nullptr;
    CEGUI::Animation* spinAnimation_ = nullptr;
    CEGUI::AnimationInstance* spin_ = nullptr;
};

} // namespace QNL
