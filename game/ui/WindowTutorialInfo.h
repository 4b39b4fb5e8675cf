// The tutorial's help panel: a layout named by the script on the layer "instruction" (its
// root gets a unique name) with a title, a text and the OK and skip buttons, which the
// scripts handle. Main thread only.
#pragma once

#include "game/ui/WindowGame.h"

#include <string>

namespace QNL {

class WindowTutorialInfo : public WindowGame {
public:
    explicit WindowTutorialInfo(const std::string& layout);

    // Title and text (UTF-8, may hold translation keys) into "title_lbl" and "text_lbl";
    // "button_ok" and "button_skip" show exactly when asked for.
    void setInfo(const std::string& title, const std::string& text, bool showOk, bool showSkip);
};

} // namespace QNL
