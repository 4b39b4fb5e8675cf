#include "game/ui/WindowGame.h"

#include "game/app/Brackenmoor.h"
#include "game/config/LanguageManager.h"

#include <engine/gui/GUIManager.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <CEGUI/CEGUI.h>

namespace QNL {

WindowGame::WindowGame(const std::string& layout, const std::string& layer, bool uniqueName)
    : GUI::Window(layout, uniqueName, layer), root_(window_) {}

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
    // The window that is modal now gets the modal state back when this one hides.
    if (CEGUI::GUIContext* context = GUI::Manager::getInstance()->getGuiContext())
        if (CEGUI::Window* modal = context->getModalWindow(); modal && modal != root_)
            previousActive_ = modal;
    root_->setVisible(true);
    root_->activate();
    root_->setModalState(true);
    root_->setAlwaysOnTop(true);
}

void WindowGame::placeAtWorldPosition(const D3DXVECTOR3& point) {
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    if (!camera)
        return;
    D3DXVECTOR3 device;
    D3DXVec3TransformCoord(&device, &point, &camera->getViewProjection());
    placeAtDevicePoint(device);
}

void WindowGame::placeAtDevicePoint(const D3DXVECTOR3& device) {
    if (device.z < 0.0f || device.z > 1.0f || device.x < -1.25f || device.x > 1.25f || device.y < -1.25f ||
        device.y > 1.25f) {
        root_->setAlpha(0.0f);
        return;
    }
    root_->setAlpha(1.0f);
    root_->invalidate(true);
    const CEGUI::URect& area = root_->getArea();
    const float width = area.d_max.d_x.d_offset - area.d_min.d_x.d_offset;
    const float height = area.d_max.d_y.d_offset - area.d_min.d_y.d_offset;
    root_->setPosition(CEGUI::UVector2(CEGUI::UDim(0.5f * (device.x + 1.0f), -0.5f * width),
                                       CEGUI::UDim(0.5f - 0.5f * device.y, -height)));
}

std::string itemAmountText(unsigned amount) {
    return amount >= 9999 ? std::to_string(amount / 1000) + "k" : std::to_string(amount);
}

bool WindowGame::onHiddenBase(const CEGUI::EventArgs&) {
    if (root_->getModalState())
        root_->setModalState(false);
    // The window that was modal may have been destroyed since.
    if (previousActive_ && CEGUI::WindowManager::getSingleton().isAlive(previousActive_) &&
        previousActive_->isVisible())
        previousActive_->setModalState(true);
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
