#include "game/ui/WindowBlink.h"

#include <CEGUI/CEGUI.h>

namespace QNL {

WindowBlink::~WindowBlink() {
    if (!blinkWindow_)
        return;
    if (CEGUI::Window* parent = blinkWindow_->getParent())
        parent->removeChild(blinkWindow_);
    CEGUI::WindowManager::getSingleton().destroyWindow(blinkWindow_);
}

void WindowBlink::update(uint32_t ms) {
    if (blinkWindow_)
        blinkWindow_->hide();
    if (!blinkWindow_ || !target_)
        return;
    if (period_ != 0) {
        elapsed_ += ms;
        while (elapsed_ >= period_) {
            elapsed_ -= period_;
            phase_ = !phase_;
            onBlink(phase_);
        }
    }
    if (target_->isEffectiveVisible()) {
        blinkWindow_->show();
        placeOver(blinkWindow_, target_);
    }
}

void WindowBlink::placeOver(CEGUI::Window* highlight, CEGUI::Window* target) {
    if (!highlight || !target)
        return;
    const CEGUI::Rectf& outer = target->getUnclippedOuterRect().get();
    const CEGUI::URect& area = highlight->getArea();
    highlight->setArea(CEGUI::UVector2(CEGUI::UDim(0.0f, outer.left()), CEGUI::UDim(0.0f, outer.top())),
                       area.getSize());
}

} // namespace QNL
