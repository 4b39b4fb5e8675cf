#include "game/ui/WindowGame.h"

#include "game/config/LanguageManager.h"

#include <CEGUI/CEGUI.h>

namespace QNL {

WindowGame::WindowGame(const std::string& layout, const std::string& layer)
    : GUI::Window(layout, false, layer), root_(window_) {}

WindowGame::~WindowGame() {
    if (!root_)
        return;
    if (CEGUI::Window* parent = root_->getParent())
        parent->removeChild(root_);
    CEGUI::WindowManager::getSingleton().destroyWindow(root_);
    root_ = nullptr;
    window_ = nullptr;
}

void WindowGame::init() {
    root_->subscribeEvent(CEGUI::Window::EventHidden,
                          CEGUI::Event::Subscriber(&WindowGame::onHiddenBase, this));
    if (CEGUI::Window* close = root_->getChildRecursive("__auto_close__"))
        close->subscribeEvent(CEGUI::Window::EventMouseClick,
                              CEGUI::Event::Subscriber(&WindowGame::onCloseClicked, this));
    localizeWindowTree(root_);
}

void WindowGame::show() {
    CEGUI::Window* active = root_->getActiveSibling();
    previousActive_ = active != root_ ? active : nullptr;
    root_->setVisible(true);
    root_->activate();
    root_->setModalState(true);
    root_->setAlwaysOnTop(true);
}

bool WindowGame::onHiddenBase(const CEGUI::EventArgs&) {
    if (root_->getModalState())
        root_->setModalState(false);
    if (previousActive_ && previousActive_->isEffectiveVisible())
        previousActive_->setModalState(true);
    previousActive_ = nullptr;
    return true;
}

bool WindowGame::onCloseClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        root_->hide();
    return true;
}

bool isLeftClick(const CEGUI::EventArgs& args) {
    return static_cast<const CEGUI::MouseEventArgs&>(args).button == CEGUI::LeftButton;
}

namespace {

CEGUI::String localizedGuiText(const CEGUI::String& text) {
    if (text.find('@') == CEGUI::String::npos)
        return text;
    return toGuiString(LanguageManager::getInstance()->localize(fromGuiString(text)));
}

} // namespace

void localizeWindowTree(CEGUI::Window* window) {
    if (!window)
        return;
    const CEGUI::String text = window->getText();
    const CEGUI::String translated = localizedGuiText(text);
    if (translated != text)
        window->setText(translated);
    const CEGUI::String tooltip = window->getTooltipText();
    const CEGUI::String translatedTip = localizedGuiText(tooltip);
    if (translatedTip != tooltip)
        window->setTooltipText(translatedTip);
    for (size_t i = 0; i < window->getChildCount(); ++i)
        localizeWindowTree(window->getChildAtIdx(i));
}

} // namespace QNL
