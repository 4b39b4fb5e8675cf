#include "game/ui/WindowInstructionFrame.h"

#include <CEGUI/CEGUI.h>

namespace QNL {

WindowInstructionFrame::WindowInstructionFrame(CEGUI::Window* target, uint32_t period) : WindowBlink(target, period) {
    CEGUI::Window* frame = makeOverlay("GameSkin1/FrameColor");
    if (!frame)
        return;
    const CEGUI::Sizef size = target ? target->getPixelSize() : CEGUI::Sizef(0.0f, 0.0f);
    frame->setSize(CEGUI::USize(CEGUI::UDim(0.0f, size.d_width + 8.0f), CEGUI::UDim(0.0f, size.d_height + 8.0f)));
    frame->setAlpha(1.0f);
    setBlinkWindow(frame);
}

void WindowInstructionFrame::onBlink(bool phase) {
    if (CEGUI::Window* frame = getBlinkWindow())
        frame->setAlpha(phase ? 1.0f : 0.5f);
}

void WindowInstructionFrame::placeOver(CEGUI::Window* highlight, CEGUI::Window* target) {
    const CEGUI::Rectf& outer = target->getUnclippedOuterRect().get();
    highlight->setPosition(CEGUI::UVector2(CEGUI::UDim(0.0f, outer.left() - 4.0f), CEGUI::UDim(0.0f, outer.top() - 4.0f)));
}

} // namespace QNL
