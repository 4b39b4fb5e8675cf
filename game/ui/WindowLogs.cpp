#include "game/ui/WindowLogs.h"

#include "game/app/Brackenmoor.h"
#include "game/citizens/Human.h"
#include "game/config/LanguageManager.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/ui/WindowGame.h"
#include "game/world/BaseObject.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/Affector.h>
#include <CEGUI/Animation.h>
#include <CEGUI/AnimationInstance.h>
#include <CEGUI/AnimationManager.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/KeyFrame.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/ItemEntry.h>
#include <CEGUI/widgets/ItemListbox.h>
#include <CEGUI/widgets/Scrollbar.h>
#include <CEGUI/widgets/ToggleButton.h>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace QNL {

namespace windowlogs {

std::atomic<WindowLogs*> currentWindow{nullptr};

// UTF-16 to UTF-8; "*error*" for a text that is no Unicode.
std::string toUtf8(const std::u16string& text) {
    std::wstring wide;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            wide.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else {
            wide.push_back(static_cast<wchar_t>(c));
        }
    }
    try {
        return wideToUtf8(wide);
    } catch (const std::exception&) {
        return "*error*";
    }
}

const char* const itemType = "GameLook/LogItem";
const char* const fullSize = "{{0.0, 431.0}, {0.0, 193.0}}";
const char* const foldedSize = "{{0.0, 431.0}, {0.0, 90.0}}";

// The filter buttons with their kinds, in the order they are wired.
const std::pair<const char*, unsigned> filterButtons[] = {
    {"population_btn", LOG_POPULATION}, {"disaster_btn", LOG_DISASTER}, {"resource_btn", LOG_RESOURCES},
    {"trade_btn", LOG_TRAVEL},          {"info_btn", LOG_INFO},
};

// A float as the default stream writes it (six significant digits).
std::string floatText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The alarm icons: tooltip key and image, in the order food, heat, tools, barn.
const std::pair<const char*, const char*> notificationIcons[] = {
    {"@notify_low_food@", "GameSkin1/iconHunger2"},
    {"@notify_low_heat@", "GameSkin1/iconsawmill"},
    {"@notify_low_tool@", "GameSkin1/iconTool"},
    {"@log_no_barn@", "GameSkin1/iconBarn01"},
};

// An alarm icon on the layer: a 30 x 30 frame with the 22 x 22 icon in its middle, hidden.
CEGUI::Window* createNotification(CEGUI::Window* layer, const char* tooltip, const char* image) {
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    CEGUI::Window* frame = windows.createWindow("Generic/Image", "");
    frame->setMousePassThroughEnabled(false);
    frame->setProperty("MouseInputPropagationEnabled", "true");
    frame->setSize(CEGUI::USize(CEGUI::UDim(0.0f, 30.0f), CEGUI::UDim(0.0f, 30.0f)));
    frame->setClippedByParent(false);
    frame->setProperty("Image", "GameSkin1/ToggleButtonMiddlePushed");
    frame->setTooltipText(toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(tooltip))));
    CEGUI::Window* icon = windows.createWindow("Generic/Image", "");
    icon->setProperty("VerticalAlignment", "Centre");
    icon->setProperty("HorizontalAlignment", "Centre");
    icon->setProperty("ImageColours", "tl:FFC69583 tr:FFC69583 bl:FFC69583 br:FFC69583");
    icon->setProperty("MouseInputPropagationEnabled", "true");
    icon->setSize(CEGUI::USize(CEGUI::UDim(0.0f, 22.0f), CEGUI::UDim(0.0f, 22.0f)));
    icon->setClippedByParent(false);
    icon->setProperty("Image", image);
    frame->addChild(icon);
    frame->hide();
    layer->addChild(frame);
    return frame;
}

CEGUI::String guiText(const std::u16string& text) {
    return CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(toUtf8(text).c_str()));
}

} // namespace windowlogs

struct WindowLogs::Panel {
    CEGUI::Window* root = nullptr;
    CEGUI::ItemListbox* list = nullptr;
    CEGUI::ToggleButton* minMax = nullptr;
    CEGUI::Window* filters = nullptr;
    CEGUI::Animation* resizeAnimation = nullptr;
    CEGUI::Affector* resizeAffector = nullptr;
    CEGUI::AnimationInstance* resize = nullptr;
    std::array<CEGUI::Window*, 4> notifications{};
    std::vector<CEGUI::Event::Connection> connections;
};

const char* logColourText(unsigned colour) {
    switch (colour) {
    case LOG_COLOR_DEBUG:
        return "40FFFFFF";
    case LOG_COLOR_WARNING:
        return "FFFF8080";
    case LOG_COLOR_NOTIFY:
        return "FF00FFFF";
    default:
        return "FFFFFFFF";
    }
}

WindowLogs* WindowLogs::getInstance() {
    return windowlogs::currentWindow.load();
}

WindowLogs::WindowLogs() {
    windowlogs::currentWindow.store(this);
}

WindowLogs::~WindowLogs() {
    detachPanel();
    WindowLogs* self = this;
    windowlogs::currentWindow.compare_exchange_strong(self, nullptr);
}

void WindowLogs::storeText(Slot& slot, const std::u16string& text) {
    size_t length = std::min(text.size(), maxTextLength);
    // A cut between the halves of a pair would leave a half no text can hold: the pair goes.
    if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00)
        --length;
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), slot.text.begin());
    slot.text[length] = u'\0';
}

WindowLogs::Entry WindowLogs::toEntry(const Slot& slot) {
    Entry entry;
    entry.text = slot.text.data();
    entry.kind = static_cast<int>(slot.kind);
    entry.colour = static_cast<int>(slot.colour);
    if (slot.hasPosition)
        entry.position = slot.position;
    entry.uid = slot.objectUID;
    return entry;
}

void WindowLogs::addLog(const std::u16string& text, int kind, int colour, const D3DXVECTOR2* position,
                        uint32_t uid) {
    std::lock_guard<std::mutex> lock(lock_);
    Slot& slot = slots_[head_];
    storeText(slot, text);
    slot.kind = static_cast<unsigned>(kind);
    slot.colour = static_cast<unsigned>(colour);
    // A place that is no finite number (a script's) is no place to move the camera to.
    slot.hasPosition = position && std::isfinite(position->x) && std::isfinite(position->y);
    if (slot.hasPosition)
        slot.position = *position;
    slot.objectUID = uid;
    head_ = (head_ + 1) % maxEntries;
    if (count_ < maxEntries)
        ++count_;
    if (soundsAlert(logSoundAssist, static_cast<unsigned>(colour), static_cast<unsigned>(kind), filterMask_))
        playSound2D("sounds/ui_alert.ogg");
    dirty_ = true;
}

std::vector<WindowLogs::Entry> WindowLogs::entries() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<Entry> result;
    result.reserve(count_);
    const size_t first = (head_ + maxEntries - count_) % maxEntries;
    for (size_t i = 0; i < count_; ++i)
        result.push_back(toEntry(slots_[(first + i) % maxEntries]));
    return result;
}

WindowLogs::Entry WindowLogs::entryAt(size_t slot) {
    std::lock_guard<std::mutex> lock(lock_);
    return toEntry(slots_[slot % maxEntries]);
}

size_t WindowLogs::newestWalkLength() const {
    // Only a full ring wraps: a loaded head below its count stops the walk at slot 0.
    return count_ == maxEntries ? count_ : std::min(count_, head_);
}

std::vector<size_t> WindowLogs::shownSlots() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<size_t> result;
    const size_t walk = newestWalkLength();
    for (size_t i = 0; i < walk && result.size() < maxShown; ++i) {
        const size_t slot = (head_ + maxEntries - 1 - i) % maxEntries;
        if ((slots_[slot].kind & filterMask_) != 0)
            result.push_back(slot);
    }
    return result;
}

size_t WindowLogs::head() {
    std::lock_guard<std::mutex> lock(lock_);
    return head_;
}

size_t WindowLogs::count() {
    std::lock_guard<std::mutex> lock(lock_);
    return count_;
}

void WindowLogs::setFilter(unsigned kind, bool shown) {
    scrolledOnce_ = false;
    // Lines added on other threads read the kinds for the alert.
    std::lock_guard<std::mutex> lock(lock_);
    if (shown)
        filterMask_ |= kind;
    else
        filterMask_ &= ~kind;
    dirty_ = true;
}

bool WindowLogs::takeDirty() {
    std::lock_guard<std::mutex> lock(lock_);
    const bool dirty = dirty_;
    dirty_ = false;
    return dirty;
}

void WindowLogs::reset() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        filterMask_ = allKinds;
    }
    if (panel_) {
        // Unfolding runs through the fold button's handler.
        if (panel_->minMax)
            panel_->minMax->setSelected(false);
        if (panel_->list && panel_->list->getFirstSelectedItem())
            panel_->list->clearAllSelections();
        hideNotifications();
    }
    std::lock_guard<std::mutex> lock(lock_);
    for (Slot& slot : slots_) {
        slot.hasPosition = false;
        slot.objectUID = 0;
    }
    head_ = 0;
    count_ = 0;
    scrolledOnce_ = false;
    dirty_ = true;
    selectedIndex_ = -1;
}

void WindowLogs::attachPanel(CEGUI::Window* root) {
    detachPanel();
    if (!root)
        return;
    panel_ = std::make_unique<Panel>();
    Panel& panel = *panel_;
    panel.root = root;
    panel.list = dynamic_cast<CEGUI::ItemListbox*>(root->getChildRecursive("logs"));
    panel.minMax = dynamic_cast<CEGUI::ToggleButton*>(root->getChildRecursive("MinMax_btn"));
    panel.filters = root->getChildRecursive("FiltersWindow");
    auto connect = [&panel](CEGUI::Window* window, const CEGUI::String& event, auto handler, WindowLogs* self) {
        if (window)
            panel.connections.push_back(window->subscribeEvent(event, CEGUI::Event::Subscriber(handler, self)));
    };
    // The fold animation: the root's height from 193 to 90 pixels in 0.1 s (the key frames are
    // swapped to unfold).
    panel.resizeAnimation = GUI::Manager::getInstance()->createAnimation(0.1f, CEGUI::Animation::RM_Once);
    panel.resizeAffector = panel.resizeAnimation->createAffector("Size", "USize");
    panel.resizeAffector->createKeyFrame(0.0f, windowlogs::fullSize);
    panel.resizeAffector->createKeyFrame(0.1f, windowlogs::foldedSize);
    panel.resize = CEGUI::AnimationManager::getSingleton().instantiateAnimation(panel.resizeAnimation);
    panel.resize->setTargetWindow(root);
    connect(panel.minMax, CEGUI::ToggleButton::EventSelectStateChanged, &WindowLogs::onMinMaxChanged, this);
    connect(root, CEGUI::AnimationInstance::EventAnimationEnded, &WindowLogs::onResizeEnded, this);
    connect(panel.list, CEGUI::ItemListbox::EventSelectionChanged, &WindowLogs::onLogSelected, this);
    for (const auto& [name, kind] : windowlogs::filterButtons) {
        CEGUI::Window* button = root->getChildRecursive(name);
        if (!button)
            continue;
        button->setUserString("filter", std::to_string(kind));
        connect(button, CEGUI::ToggleButton::EventSelectStateChanged, &WindowLogs::onFilterChanged, this);
    }
    connect(root, CEGUI::Window::EventHidden, &WindowLogs::onPanelHidden, this);
    if (CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("city_hud"))
        for (size_t i = 0; i < panel.notifications.size(); ++i)
            panel.notifications[i] = windowlogs::createNotification(layer, windowlogs::notificationIcons[i].first,
                                                                    windowlogs::notificationIcons[i].second);
    if (panel.list) {
        CEGUI::Scrollbar* bar = panel.list->getVertScrollbar();
        connect(bar, CEGUI::Window::EventShown, &WindowLogs::onListBarChanged, this);
        connect(bar, CEGUI::Window::EventHidden, &WindowLogs::onListBarChanged, this);
    }
    std::lock_guard<std::mutex> lock(lock_);
    dirty_ = true;
}

void WindowLogs::detachPanel() {
    if (!panel_)
        return;
    for (CEGUI::Event::Connection& connection : panel_->connections)
        connection->disconnect();
    if (CEGUI::WindowManager* windows = CEGUI::WindowManager::getSingletonPtr())
        for (CEGUI::Window* icon : panel_->notifications)
            if (icon && windows->isAlive(icon))
                windows->destroyWindow(icon);
    if (CEGUI::AnimationManager* animations = CEGUI::AnimationManager::getSingletonPtr()) {
        // Without stopping: the panel's windows may be gone already.
        if (panel_->resize)
            animations->destroyAnimationInstance(panel_->resize);
        if (panel_->resizeAnimation)
            animations->destroyAnimation(panel_->resizeAnimation);
    }
    panel_.reset();
}

CEGUI::Window* WindowLogs::panelRoot() const {
    return panel_ ? panel_->root : nullptr;
}

std::vector<std::pair<size_t, WindowLogs::Entry>> WindowLogs::shownEntries() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<std::pair<size_t, Entry>> result;
    const size_t walk = newestWalkLength();
    for (size_t i = 0; i < walk && result.size() < maxShown; ++i) {
        const size_t slot = (head_ + maxEntries - 1 - i) % maxEntries;
        if ((slots_[slot].kind & filterMask_) != 0)
            result.emplace_back(slot, toEntry(slots_[slot]));
    }
    return result;
}

void WindowLogs::printUILogs() {
    if (!takeDirty() || !panel_ || !panel_->list)
        return;
    CEGUI::ItemListbox* list = panel_->list;
    CEGUI::Scrollbar* bar = list->getVertScrollbar();
    // The newest line stands first: a list left at its top keeps showing the newest lines.
    const bool atTop = bar->getScrollPosition() == 0.0f;
    const std::vector<std::pair<size_t, Entry>> shown = shownEntries();
    guardedStep(QNL_HERE, "WindowLogs.printUILogs(add/remove items)", [&] {
        while (list->getItemCount() > shown.size())
            list->removeItem(list->getItemFromIndex(0));
        while (list->getItemCount() < shown.size()) {
            CEGUI::Window* item = CEGUI::WindowManager::getSingleton().createWindow(windowlogs::itemType, "");
            auto* entry = dynamic_cast<CEGUI::ItemEntry*>(item);
            if (!entry) {
                QLOG(3) << "ERROR! Can't create item for window logs";
                stopProgram();
            }
            if (CEGUI::Window* button = item->isChild("btn_uid") ? item->getChild("btn_uid") : nullptr)
                panel_->connections.push_back(button->subscribeEvent(
                    CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(&WindowLogs::onItemClicked, this)));
            panel_->connections.push_back(item->subscribeEvent(
                CEGUI::Window::EventMouseDoubleClick, CEGUI::Event::Subscriber(&WindowLogs::onItemClicked, this)));
            localizeWindowTree(item);
            list->addItem(entry);
        }
    });
    guardedStep(QNL_HERE, "WindowLogs.printUILogs(fill items)", [&] {
        for (size_t l = 0; l < shown.size(); ++l) {
            const auto& [slot, line] = shown[l];
            CEGUI::ItemEntry* item = list->getItemFromIndex(l);
            if (!item) {
                QLOG(3) << "ERROR! Can't find item for log";
                stopProgram();
            }
            if (item->getType() != windowlogs::itemType) {
                QLOG(3) << "ERROR! Logs item have bad type: " << item->getType().c_str();
                stopProgram();
            }
            item->setText(windowlogs::guiText(line.text));
            item->setUserString("id", std::to_string(slot));
            if (static_cast<int>(slot) == selectedIndex_ && !item->isSelected())
                list->selectRange(l, l);
            item->setUserString("x", "");
            item->setUserString("z", "");
            item->setUserString("uid", "");
            item->setProperty("TextOffset", "3");
            const char* colour = logColourText(static_cast<unsigned>(line.colour));
            item->setProperty("TextColour", colour);
            item->setProperty("SelectedTextColour", colour);
            CEGUI::Window* button = item->isChild("btn_uid") ? item->getChild("btn_uid") : nullptr;
            if (line.position || line.uid != 0) {
                item->setProperty("TextOffset", "26");
                if (line.position) {
                    item->setUserString("x", windowlogs::floatText(line.position->x));
                    item->setUserString("z", windowlogs::floatText(line.position->y));
                } else {
                    item->setUserString("uid", std::to_string(line.uid));
                }
                if (button)
                    button->show();
            } else if (button) {
                button->hide();
            }
        }
    });
    // A selected line no longer shown leaves no highlight on the line in its place.
    const bool selectedShown = std::any_of(shown.begin(), shown.end(), [this](const auto& line) {
        return static_cast<int>(line.first) == selectedIndex_;
    });
    if (!selectedShown && list->getFirstSelectedItem())
        list->clearAllSelections();
    list->handleUpdatedItemData();
    if (!scrolledOnce_ && bar->getDocumentSize() > bar->getPageSize()) {
        scrolledOnce_ = true;
        bar->setScrollPosition(0.0f);
    } else if (atTop) {
        bar->setScrollPosition(0.0f);
    }
}

void WindowLogs::syncFilterButtons() {
    if (!panel_)
        return;
    for (const auto& [name, kind] : windowlogs::filterButtons)
        if (auto* button = dynamic_cast<CEGUI::ToggleButton*>(panel_->root->getChildRecursive(name)))
            button->setSelected((filterMask_ & kind) != 0);
}

bool WindowLogs::showEntryPlace(CEGUI::Window* item) {
    if (!item)
        return true;
    const std::string x = item->getUserString("x").c_str();
    const std::string z = item->getUserString("z").c_str();
    const std::string uid = item->getUserString("uid").c_str();
    CameraManager* camera = CameraManager::getInstance();
    if (!x.empty() && !z.empty() && uid.empty()) {
        camera->moveCameraTo(D3DXVECTOR2(CheckedCast<float>(x), CheckedCast<float>(z)));
    } else if (!uid.empty() && GameMap::hasInstance()) {
        const auto id = CheckedCast<uint32_t>(uid);
        GameMap* map = GameMap::getInstance();
        if (Human* citizen = map->getWorker(id))
            camera->moveCameraTo(citizen->getPos());
        else if (map->tornado.uid == id)
            camera->moveCameraTo(map->tornado.pos);
    }
    return true;
}

void WindowLogs::onUpdate() {
    if (!panel_ || !panel_->root->isEffectiveVisible() || !GameMap::hasInstance())
        return;
    GameMap* map = GameMap::getInstance();
    const bool alarms[] = {map->getNotifierFood().getState(), map->getNotifierHeat().getState(),
                           map->getNotifierTool().getState(), map->getNotifierBarn().getState()};
    const CEGUI::Rectf area = panel_->root->getUnclippedOuterRect().get();
    int shown = 0;
    for (size_t i = 0; i < panel_->notifications.size(); ++i) {
        CEGUI::Window* icon = panel_->notifications[i];
        if (!icon)
            continue;
        if (alarms[i]) {
            icon->setPosition(CEGUI::UVector2(CEGUI::UDim(0.0f, area.left() + 5.0f + 35.0f * static_cast<float>(shown)),
                                              CEGUI::UDim(0.0f, area.top() - 25.0f)));
            icon->show();
            ++shown;
        } else {
            icon->hide();
        }
    }
}

void WindowLogs::hideNotifications() {
    if (!panel_)
        return;
    for (CEGUI::Window* icon : panel_->notifications)
        if (icon)
            icon->hide();
}

CEGUI::Window* WindowLogs::notification(size_t index) const {
    return panel_ && index < panel_->notifications.size() ? panel_->notifications[index] : nullptr;
}

bool WindowLogs::onPanelHidden(const CEGUI::EventArgs&) {
    hideNotifications();
    return true;
}

bool WindowLogs::onItemClicked(const CEGUI::EventArgs& args) {
    CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    if (window && window->getType() != windowlogs::itemType)
        window = window->getParent();
    return showEntryPlace(window);
}

bool WindowLogs::onLogSelected(const CEGUI::EventArgs&) {
    if (!panel_ || !panel_->list)
        return true;
    if (CEGUI::ItemEntry* item = panel_->list->getFirstSelectedItem())
        selectedIndex_ = CheckedCast<int>(std::string(item->getUserString("id").c_str()));
    return true;
}

bool WindowLogs::onFilterChanged(const CEGUI::EventArgs& args) {
    auto* button = dynamic_cast<CEGUI::ToggleButton*>(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    if (!button)
        return true;
    setFilter(CheckedCast<unsigned>(std::string(button->getUserString("filter").c_str())), button->isSelected());
    return true;
}

bool WindowLogs::onListBarChanged(const CEGUI::EventArgs&) {
    std::lock_guard<std::mutex> lock(lock_);
    dirty_ = true;
    return true;
}

bool WindowLogs::onMinMaxChanged(const CEGUI::EventArgs&) {
    if (!panel_ || !panel_->resize || !panel_->minMax)
        return true;
    const bool fold = panel_->minMax->isSelected();
    if (fold && panel_->filters)
        panel_->filters->hide();
    panel_->resizeAffector->getKeyFrameAtIdx(0)->setValue(fold ? windowlogs::fullSize : windowlogs::foldedSize);
    panel_->resizeAffector->getKeyFrameAtIdx(1)->setValue(fold ? windowlogs::foldedSize : windowlogs::fullSize);
    panel_->resize->start();
    return true;
}

bool WindowLogs::onResizeEnded(const CEGUI::EventArgs&) {
    if (panel_ && panel_->minMax && !panel_->minMax->isSelected() && panel_->filters)
        panel_->filters->show();
    return true;
}

void WindowLogs::save(pugi::xml_node& node) {
    std::lock_guard<std::mutex> lock(lock_);
    node.append_child("btn");
    node.append_attribute("lf") = filterMask_;
    node.append_attribute("i") = static_cast<unsigned>(head_);
    node.append_attribute("c") = static_cast<unsigned>(count_);
    node.append_attribute("s") = selectedIndex_;
    pugi::xml_node ring = node.append_child("l");
    for (size_t k = 0; k < maxEntries; ++k) {
        const Slot& slot = slots_[k];
        pugi::xml_node line = ring.append_child(("l" + std::to_string(k)).c_str());
        line.append_attribute("m") = windowlogs::toUtf8(slot.text.data()).c_str();
        line.append_attribute("t") = slot.kind;
        line.append_attribute("c") = slot.colour;
        if (slot.hasPosition) {
            line.append_attribute("x").set_value(slot.position.x, 6);
            line.append_attribute("z").set_value(slot.position.y, 6);
        }
        if (slot.objectUID != 0)
            line.append_attribute("uid") = slot.objectUID;
    }
}

void WindowLogs::load(const pugi::xml_node& node) {
    std::lock_guard<std::mutex> lock(lock_);
    filterMask_ = node.attribute("lf").as_uint(0);
    const long long head = node.attribute("i").as_llong(0);
    const long long count = node.attribute("c").as_llong(0);
    const long long selected = node.attribute("s").as_llong(0);
    // A damaged file must not send the ring's writes or reads past its slots.
    if (head < 0 || head >= static_cast<long long>(maxEntries) || count < 0 ||
        count > static_cast<long long>(maxEntries)) {
        QLOG(2) << "Game log with head " << head << " and count " << count << " is out of range; emptied";
        head_ = 0;
        count_ = 0;
    } else {
        head_ = static_cast<size_t>(head);
        count_ = static_cast<size_t>(count);
    }
    selectedIndex_ = selected >= 0 && selected < static_cast<long long>(maxEntries) ? static_cast<int>(selected) : -1;
    scrolledOnce_ = false;
    const pugi::xml_node ring = node.child("l");
    for (size_t k = 0; k < maxEntries; ++k) {
        const pugi::xml_node line = ring.child(("l" + std::to_string(k)).c_str());
        if (!line)
            break;
        Slot& slot = slots_[k];
        storeText(slot, wideToUtf16(utf8ToWide(std::string(line.attribute("m").as_string("")))));
        slot.kind = line.attribute("t").as_uint(0);
        slot.colour = line.attribute("c").as_uint(0);
        // A damaged line keeps its text: an id beyond 32 bits reads as none, a place that is no
        // number as no place.
        try {
            slot.objectUID = readObjectUID(line, "uid");
        } catch (const std::out_of_range&) {
            QLOG(2) << "Game log line " << k << " with id [" << line.attribute("uid").as_string() << "]: no id";
            slot.objectUID = 0;
        }
        const std::string x = line.attribute("x").as_string("");
        const std::string z = line.attribute("z").as_string("");
        slot.hasPosition = !x.empty() && !z.empty();
        if (slot.hasPosition) {
            // A damaged place is dropped: the line stays, its click moves no camera.
            float px = 0.0f, pz = 0.0f;
            if (convertsTo(x, px) && convertsTo(z, pz) && std::isfinite(px) && std::isfinite(pz)) {
                slot.position = D3DXVECTOR2(px, pz);
            } else {
                QLOG(2) << "Game log line " << k << " with place [" << x << ", " << z
                        << "] that is no finite number; kept without it";
                slot.hasPosition = false;
            }
        }
    }
    dirty_ = true;
}

} // namespace QNL
