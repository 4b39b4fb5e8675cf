// The tutorial's mark: a 20 x 20 mouse-button image centred 4 pixels above its target that
// alternates every 500 ms between the left button and the neutral image. Main thread only.
#pragma once

#include "game/ui/WindowBlink.h"

namespace QNL {

class WindowInstructionMark : public WindowBlink {
public:
    static constexpr uint32_t periodMs = 500;

    explicit WindowInstructionMark(CEGUI::Window* target);

    void onBlink(bool phase) override;
    void placeOver(CEGUI::Window* highlight, CEGUI::Window* target) override;
};

} // namespace QNL
