// A layout named by the script on the layer "instruction", laid over a window by the
// tutorial's layout highlight; its "text_label" takes the highlight's text. Main thread only.
#pragma once

#include "game/ui/WindowGame.h"

#include <string>

namespace QNL {

class WindowLayout : public WindowGame {
public:
    explicit WindowLayout(const std::string& layout);

    // The translated text into "text_label".
    void setLabelText(const std::wstring& text);
};

} // namespace QNL
