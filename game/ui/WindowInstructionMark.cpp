#include "game/ui/WindowInstructionMark.h"

#include <CEGUI/CEGUI.h>

namespace QNL {

namespace {

void markSetImage(CEGUI::Window* window, const char* image) {
    if (CEGUI::ImageManager::getSingleton().isDefined(image))
        window->setProperty("Image", image);
}

} // namespace

WindowInstructionMark::WindowInstructionMark(CEGUI::Window* target) : WindowBlink(target, periodMs) {
    CEGUI::Window* mark = makeOverlay("Generic/Image");
    if (!mark)
        return;
    mark->setSize(CEGUI::USize(CEGUI::UDim(0.0f, 20.0f), CEGUI::UDim(0.0f, 20.0f)));
    markSetImage(mark, "GameSkin1/ButtonHelp_left");
    setBlinkWindow(mark);
}

void WindowInstructionMark::onBlink(bool phase) {
    if (CEGUI::Window* mark = getBlinkWindow())
        markSetImage(mark, phase ? "GameSkin1/ButtonHelp_left" : "GameSkin1/ButtonHelp_none");
}

void WindowInstructionMark::placeOver(CEGUI::Window* highlight, CEGUI::Window* target) {
    const CEGUI::Rectf& outer = target->getUnclippedOuterRect().get();
    const float x = outer.left() + target->getWidth().d_offset / 2.0f - highlight->getWidth().d_offset / 2.0f;
    const float y = outer.top() - highlight->getHeight().d_offset - 4.0f;
    highlight->setPosition(CEGUI::UVector2(CEGUI::UDim(0.0f, x), CEGUI::UDim(0.0f, y)));
}

} // namespace QNL
