#include "game/ui/WindowGame.h"

#include "game/app/Brackenmoor.h"
#include "game/config/LanguageManager.h"
#include "game/frame/EventSystem.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include <engine/gui/GUIManager.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <CEGUI/CEGUI.h>

#include <algorithm>

namespace QNL {

WindowGame::WindowGame(const std::string& layout, const std::string& layer, bool uniqueName)
    : GUI::Window(layout, uniqueName, layer), root_(window_) {
    root_->subscribeEvent(CEGUI::Window::EventActivated, CEGUI::Event::Subscriber(&WindowGame::onWindowActivated, this));
    root_->subscribeEvent(CEGUI::Window::EventDeactivated,
                          CEGUI::Event::Subscriber(&WindowGame::onWindowDeactivated, this));
}

void WindowGame::setTitle(const std::wstring& text) {
    root_->setText(toGuiString(LanguageManager::getInstance()->localize(text)));
}

void WindowGame::setTitleIcon(const std::string& image) {
    if (root_->isPropertyPresent("TitleIcon"))
        root_->setProperty("TitleIcon", image);
}

// The game hears which window came to the front; its title, if any, lights up.
bool WindowGame::onWindowActivated(const CEGUI::EventArgs&) {
    addEvent(3, root_->getName().c_str());
    if (CEGUI::Window* title = root_->getChildRecursive("title"))
        title->setProperty("NormalTextColour", "FFF8AE41");
    return true;
}

bool WindowGame::onWindowDeactivated(const CEGUI::EventArgs&) {
    if (CEGUI::Window* title = root_->getChildRecursive("title"))
        title->setProperty("NormalTextColour", "FFFFFFFF");
    return true;
}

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

namespace windowgame {
// The side of an item whose look gives it no size of its own.
constexpr float defaultItemSide = 40.0f;
} // namespace windowgame

namespace {

CEGUI::Window* itemContainer(const GUI::Window& window, const std::string& list) {
    CEGUI::Window* element = window.get(list);
    return element ? element->getChildRecursive("__auto_container__") : nullptr;
}

} // namespace

void WindowGame::setItemCount(unsigned count, const std::string& list, bool oneRow) {
    CEGUI::Window* element = get(list);
    CEGUI::Window* container = element ? element->getChildRecursive("__auto_container__") : nullptr;
    if (!container)
        return;
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    while (container->getChildCount() > count)
        windows.destroyWindow(container->getChildAtIdx(container->getChildCount() - 1));
    while (container->getChildCount() < count) {
        CEGUI::Window* item = windows.createWindow("GameLook/InvItem", "");
        container->addChild(item);
        float w = item->getSize().d_width.d_offset;
        float h = item->getSize().d_height.d_offset;
        if (w <= 0.0f)
            w = windowgame::defaultItemSide;
        if (h <= 0.0f)
            h = windowgame::defaultItemSide;
        const float listWidth = element->getPixelSize().d_width;
        const size_t columns = oneRow ? 1000 : std::max<size_t>(1, static_cast<size_t>(listWidth / w));
        const size_t i = container->getChildCount() - 1;
        item->setPosition(CEGUI::UVector2(CEGUI::UDim(0, static_cast<float>(i % columns) * w),
                                          CEGUI::UDim(0, static_cast<float>(i / columns) * h)));
        item->setSize(CEGUI::USize(CEGUI::UDim(0, w), CEGUI::UDim(0, h)));
    }
}

unsigned WindowGame::getItemCount(const std::string& list) const {
    const CEGUI::Window* container = itemContainer(*this, list);
    return container ? static_cast<unsigned>(container->getChildCount()) : 0;
}

CEGUI::Window* WindowGame::getItem(unsigned index, const std::string& list) const {
    CEGUI::Window* container = itemContainer(*this, list);
    return container && index < container->getChildCount() ? container->getChildAtIdx(index) : nullptr;
}

void WindowGame::setItemAmount(unsigned index, unsigned amount, const std::string& list) {
    CEGUI::Window* item = getItem(index, list);
    if (item && item->isPropertyPresent("ItemCount"))
        item->setProperty("ItemCount", itemAmountText(amount));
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
    if (!isLeftClick(args))
        return true;
    WindowManager* manager = WindowManager::getInstance();
    if (manager->getActiveWindow() == this)
        Game::instance().selectObject(0);
    // Only the manager's open windows are its to delete; the others belong to their creators.
    if (manager->isOpenWindow(this))
        manager->closeWindow(this);
    else
        root_->hide();
    return true;
}

bool isLeftClick(const CEGUI::EventArgs& args) {
    return static_cast<const CEGUI::MouseEventArgs&>(args).button == CEGUI::LeftButton;
}

std::wstring fromEditText(const CEGUI::String& text) {
    std::wstring out;
    out.reserve(text.length());
    for (CEGUI::String::size_type i = 0; i < text.length(); ++i) {
        const CEGUI::utf32 c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.length() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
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
    // The Chinese fonts only where they are installed: an unknown font name would throw.
    if (LanguageManager::getInstance()->locale == "zh-CN") {
        CEGUI::FontManager& fonts = CEGUI::FontManager::getSingleton();
        if (fonts.isDefined("simhei-10"))
            window->setFont("simhei-10");
        CEGUI::Tooltip* tip = window->getTooltip();
        if (tip && fonts.isDefined("simhei-8"))
            tip->setFont("simhei-8");
    }
    for (size_t i = 0; i < window->getChildCount(); ++i)
        localizeWindowTree(window->getChildAtIdx(i));
}

} // namespace QNL
