// The window manager's tutorial help panel and its four highlights.
#include "game/ui/WindowManager.h"

#include "game/ui/MaskIgnore.h"
#include "game/ui/WindowInstructionFrame.h"
#include "game/ui/WindowInstructionLayout.h"
#include "game/ui/WindowInstructionLight.h"
#include "game/ui/WindowInstructionMark.h"
#include "game/ui/WindowTutorialInfo.h"

#include <CEGUI/Window.h>

namespace QNL {

CEGUI::Window* WindowManager::showHelp(const std::string& layout, const std::string& title, const std::string& text,
                                       bool showOk, bool showSkip) {
    help_.reset();
    help_ = std::make_unique<WindowTutorialInfo>(layout);
    help_->init();
    help_->setInfo(title, text, showOk, showSkip);
    help_->getRoot()->show();
    return help_->getRoot();
}

void WindowManager::hideHelp() {
    if (help_)
        help_->getRoot()->hide();
}

CEGUI::Window* WindowManager::getHelpWindow() const {
    return help_ ? help_->getRoot() : nullptr;
}

void WindowManager::setInstructionMarkWindow(CEGUI::Window* target) {
    mark_.reset();
    mark_ = std::make_unique<WindowInstructionMark>(target);
}

void WindowManager::setInstructionLightWindow(CEGUI::Window* target) {
    light_.reset();
    light_ = std::make_unique<WindowInstructionLight>(target);
}

void WindowManager::setInstructionFrameWindow(CEGUI::Window* target, unsigned period) {
    frame_.reset();
    frame_ = std::make_unique<WindowInstructionFrame>(target, period);
}

void WindowManager::setInstructionLayoutWindow(CEGUI::Window* target, const std::string& layout,
                                               const std::string& text) {
    layoutHighlight_.reset();
    layoutHighlight_ = std::make_unique<WindowInstructionLayout>(target, layout, text);
}

void WindowManager::resetInstructionMarkWindow() {
    mark_.reset();
}

void WindowManager::resetInstructionLightWindow() {
    light_.reset();
}

void WindowManager::resetInstructionFrameWindow() {
    frame_.reset();
}

void WindowManager::resetInstructionLayoutWindow() {
    layoutHighlight_.reset();
}

void WindowManager::updateInstructionWindows(unsigned ms) {
    if (mark_)
        mark_->update(ms);
    if (light_)
        light_->update(ms);
    if (frame_)
        frame_->update(ms);
    if (layoutHighlight_)
        layoutHighlight_->update(ms);
    if (inputMask_)
        inputMask_->refresh();
}

void WindowManager::checkInstructionWindows(CEGUI::Window* window) {
    if (!window)
        return;
    // A highlight over the window or one of its descendants goes with it, and so does one
    // whose own window is among them. Windows are compared themselves, not by their numeric
    // IDs, which are 0 for most windows and would match nearly any closed window.
    const auto within = [window](const CEGUI::Window* w) { return w && (w == window || w->isAncestor(window)); };
    const auto over = [within](const WindowBlink* highlight) {
        return within(highlight->getTarget()) || within(highlight->getBlinkWindow());
    };
    if (mark_ && over(mark_.get()))
        mark_.reset();
    if (light_ && over(light_.get()))
        light_.reset();
    if (frame_ && over(frame_.get()))
        frame_.reset();
}

} // namespace QNL
