#include "game/ui/WindowBlink.h"

#include <engine/gui/GUIManager.h>

#include <CEGUI/CEGUI.h>

namespace QNL {

WindowBlink::WindowBlink(CEGUI::Window* target, uint32_t period) : target_(target), period_(period) {
    if (target_)
        targetGone_ = target_->subscribeEvent(CEGUI::Window::EventDestructionStarted,
                                              [this](const CEGUI::EventArgs&) {
                                                  target_ = nullptr;
                                                  return true;
                                              });
}

WindowBlink::~WindowBlink() {
    if (targetGone_.isValid())
        targetGone_->disconnect();
    if (!blinkWindow_)
        return;
    if (CEGUI::Window* parent = blinkWindow_->getParent())
        parent->removeChild(blinkWindow_);
    CEGUI::WindowManager::getSingleton().destroyWindow(blinkWindow_);
}

CEGUI::Window* WindowBlink::makeOverlay(const std::string& type) {
    if (!CEGUI::System::getSingletonPtr())
        return nullptr;
    CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("instruction");
    if (!layer)
        return nullptr;
    CEGUI::Window* window = CEGUI::WindowManager::getSingleton().createWindow(type);
    window->setMouseInputPropagationEnabled(true);
    window->setMousePassThroughEnabled(true);
    window->setClippedByParent(false);
    layer->addChild(window);
    return window;
}

void WindowBlink::update(uint32_t ms) {
    if (blinkWindow_)
        blinkWindow_->hide();
    if (!blinkWindow_ || !target_)
        return;
    if (period_ != 0) {
        const uint64_t total = uint64_t{elapsed_} + ms;
        uint64_t flips = total / period_;
        elapsed_ = static_cast<uint32_t>(total % period_);
        // A huge step (a script's) would flip for ever; beyond a thousand flips only the
        // phase they end in is kept.
        constexpr uint64_t maxFlips = 1000;
        if (flips > maxFlips)
            flips = maxFlips + flips % 2;
        for (uint64_t i = 0; i < flips; ++i) {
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
