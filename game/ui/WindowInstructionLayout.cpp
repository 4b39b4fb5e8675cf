#include "game/ui/WindowInstructionLayout.h"

#include "game/ui/WindowLayout.h"

#include <engine/core/StringUtils.h>

#include <CEGUI/CEGUI.h>

namespace QNL {

WindowInstructionLayout::WindowInstructionLayout(CEGUI::Window* target, const std::string& layout,
                                                 const std::string& text)
    : WindowBlink(target, 0), layout_(std::make_unique<WindowLayout>(layout)) {
    layout_->init();
    layout_->setLabelText(utf8ToWide(text));
    CEGUI::Window* root = layout_->getRoot();
    if (target) {
        const CEGUI::Sizef size = target->getPixelSize();
        root->setSize(CEGUI::USize(CEGUI::UDim(0.0f, size.d_width), CEGUI::UDim(0.0f, size.d_height)));
    }
    root->show();
}

WindowInstructionLayout::~WindowInstructionLayout() = default;

void WindowInstructionLayout::update(uint32_t) {
    CEGUI::Window* target = getTarget();
    if (!target)
        return;
    const CEGUI::Rectf& outer = target->getUnclippedOuterRect().get();
    layout_->getRoot()->setPosition(
        CEGUI::UVector2(CEGUI::UDim(0.0f, outer.left()), CEGUI::UDim(0.0f, outer.top())));
}

} // namespace QNL
