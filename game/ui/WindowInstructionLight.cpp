#include "game/ui/WindowInstructionLight.h"

#include <engine/gui/GUIManager.h>

#include <CEGUI/CEGUI.h>

namespace QNL {

WindowInstructionLight::WindowInstructionLight(CEGUI::Window* target) : WindowBlink(target, 0) {
    if (!CEGUI::System::getSingletonPtr())
        return;
    // The skin's dark list backdrop, at half opacity, dims what lies around the target.
    const char* image = "GameSkin1/ComboboxListBigBackdrop";
    for (CEGUI::Window*& curtain : curtains_) {
        curtain = makeOverlay("Generic/Image");
        if (!curtain)
            continue;
        if (CEGUI::ImageManager::getSingleton().isDefined(image))
            curtain->setProperty("Image", image);
        curtain->setAlpha(0.5f);
    }
}

WindowInstructionLight::~WindowInstructionLight() {
    for (CEGUI::Window* curtain : curtains_) {
        if (!curtain)
            continue;
        if (CEGUI::Window* parent = curtain->getParent())
            parent->destroyChild(curtain);
        else
            CEGUI::WindowManager::getSingleton().destroyWindow(curtain);
    }
}

void WindowInstructionLight::update(uint32_t ms) {
    WindowBlink::update(ms);
    CEGUI::Window* target = getTarget();
    CEGUI::Window* root = CEGUI::System::getSingletonPtr() ? GUI::Manager::getInstance()->getRootWindow() : nullptr;
    if (!target || !root)
        return;
    const CEGUI::Rectf& outer = target->getUnclippedOuterRect().get();
    const float l = outer.left(), t = outer.top();
    const CEGUI::Sizef size = target->getPixelSize();
    const CEGUI::Sizef screen = root->getPixelSize();
    const float w = size.d_width, h = size.d_height, sw = screen.d_width, sh = screen.d_height;
    const float areas[4][4] = {
        {0.0f, 0.0f, l, sh}, {l + w, 0.0f, sw - l - w, sh}, {l, 0.0f, w, t}, {l, t + h, w, sh - t - h}};
    for (size_t i = 0; i < curtains_.size(); ++i) {
        CEGUI::Window* curtain = curtains_[i];
        if (!curtain)
            continue;
        curtain->setSize(CEGUI::USize(CEGUI::UDim(0.0f, areas[i][2]), CEGUI::UDim(0.0f, areas[i][3])));
        curtain->setPosition(CEGUI::UVector2(CEGUI::UDim(0.0f, areas[i][0]), CEGUI::UDim(0.0f, areas[i][1])));
        curtain->show();
    }
}

} // namespace QNL
