// The tutorial's frame highlight: a coloured frame 4 pixels around its target that pulses
// between full and half opacity every period (steady for 0). Main thread only.
#pragma once

#include "game/ui/WindowBlink.h"

namespace QNL {

class WindowInstructionFrame : public WindowBlink {
public:
    WindowInstructionFrame(CEGUI::Window* target, uint32_t period);

    void onBlink(bool phase) override;
    void placeOver(CEGUI::Window* highlight, CEGUI::Window* target) override;
};

} // namespace QNL
