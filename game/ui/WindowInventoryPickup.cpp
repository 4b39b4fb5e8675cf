#include "game/ui/WindowInventoryPickup.h"

#include "game/app/WndFunc.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/config/ResourceConfig.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/script/ShareToScripts.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/CEGUI.h>
#include <CEGUI/widgets/Slider.h>

#include <algorithm>
#include <limits>

namespace QNL {

namespace {

const ResourceConfig* pickupResourceConfig(const std::string& name) {
    const ResourceCfgs* configs = GameConfig::getInstance()->resourceCfgs;
    if (!configs)
        return nullptr;
    const auto found = configs->find(name);
    return found == configs->end() ? nullptr : &found->second;
}

std::string pickupIconOf(const std::string& name) {
    const ResourceConfig* config = pickupResourceConfig(name);
    if (!config || config->icon.empty())
        return std::string();
    const std::string image = config->icon.find('/') == std::string::npos ? "GameSkin1/" + config->icon : config->icon;
    return CEGUI::ImageManager::getSingleton().isDefined(image) ? image : std::string();
}

CEGUI::GUIContext* pickupGuiContext() {
    return GUI::Manager::getInstance()->getGuiContext();
}

} // namespace

WindowInventoryPickup::WindowInventoryPickup() : HudWindow("GUI/layouts/ResTaking.layout", "firstlook_hud") {}

WindowInventoryPickup::~WindowInventoryPickup() = default;

Human* WindowInventoryPickup::getTaker() const {
    return dynamic_cast<Human*>(taker_.lock().get());
}

uint32_t WindowInventoryPickup::freeUnits(uint32_t capacity, uint32_t carried, uint32_t weight) {
    // Carrying more than the capacity leaves no room (the difference would wrap).
    if (carried >= capacity)
        return 0;
    if (weight == 0)
        return std::numeric_limits<uint32_t>::max();
    return (capacity - carried) / weight;
}

void WindowInventoryPickup::init() {
    WindowGame::init();
    if (CEGUI::Window* close = root_->getChildRecursive("__auto_close__"))
        connect(close, CEGUI::Window::EventMouseClick, &WindowInventoryPickup::onClose);
    if (CEGUI::Window* ok = get("res_ok"))
        connect(ok, CEGUI::Window::EventMouseClick, &WindowInventoryPickup::onTakeClick);
    if (CEGUI::Window* cancel = get("res_cancel"))
        connect(cancel, CEGUI::Window::EventMouseClick, &WindowInventoryPickup::onCancelClick);
    connect(root_, CEGUI::Window::EventHidden, &WindowInventoryPickup::onHidden);
    if (CEGUI::Window* slider = get("res_slider"))
        connect(slider, CEGUI::Slider::EventValueChanged, &WindowInventoryPickup::onSliderChanged);
}

void WindowInventoryPickup::open(Building* source, Human* taker) {
    playSound2D("sounds/inventory_open.ogg");
    WindowGame::show();
    if (CEGUI::GUIContext* context = pickupGuiContext()) {
        savedCursorVisible_ = context->getMouseCursor().isVisible();
        POINT cursor{};
        if (GetCursorPos(&cursor) && ScreenToClient(mainWindow, &cursor))
            GUI::Manager::getInstance()->injectMousePosition(static_cast<float>(cursor.x),
                                                             static_cast<float>(cursor.y));
        context->getMouseCursor().show();
    }
    if (source)
        source_ = source->weak_from_this();
    if (taker)
        taker_ = taker->getWeakPtr();
    fill();
}

CEGUI::Window* WindowInventoryPickup::item(size_t index) const {
    return getItem(static_cast<unsigned>(index), "Inventory");
}

void WindowInventoryPickup::setItemCount(size_t count) {
    const unsigned before = getItemCount("Inventory");
    WindowGame::setItemCount(static_cast<unsigned>(count), "Inventory");
    // One subscription per item window, made when it is made.
    for (unsigned i = before; i < getItemCount("Inventory"); ++i)
        connect(getItem(i, "Inventory"), CEGUI::Window::EventMouseClick, &WindowInventoryPickup::onItemClick);
}

void WindowInventoryPickup::fill() {
    const std::shared_ptr<Building> building = source_.lock();
    if (!building)
        return;
    const ResourceList stored = building->getResources();
    setItemCount(stored.size());
    size_t i = 0;
    for (const auto& [name, amount] : stored) {
        setItemAmount(static_cast<unsigned>(i), amount, "Inventory");
        CEGUI::Window* entry = item(i++);
        if (!entry)
            continue;
        entry->setProperty("NormalImage", pickupIconOf(name));
        std::string key = name;
        entry->setTooltipText(
            toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(getResourceLocalizeKey(key)))));
        entry->setUserString("res", name);
    }
    CEGUI::Window* quantity = get("Quantity");
    if (!quantity || !quantity->isVisible())
        return;
    CEGUI::Window* image = get("res_img");
    const std::string name = image && image->isUserStringDefined("res") ? image->getUserString("res").c_str() : "";
    auto* slider = dynamic_cast<CEGUI::Slider*>(get("res_slider"));
    if (name.empty() || !slider)
        return;
    const uint32_t available = building->getResourceCount(name);
    const uint32_t maximum = std::min(available, static_cast<uint32_t>(std::max(0.0f, slider->getMaxValue())));
    slider->setMaxValue(static_cast<float>(maximum));
    slider->setCurrentValue(slider->getCurrentValue());
    if (CEGUI::Window* ok = get("res_ok"))
        ok->setEnabled(available != 0);
}

bool WindowInventoryPickup::onItemClick(const CEGUI::EventArgs& args) {
    const CEGUI::Window* clicked = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    const std::string name = clicked->isUserStringDefined("res") ? clicked->getUserString("res").c_str() : "";
    if (name.empty())
        return true;
    const std::shared_ptr<Building> building = source_.lock();
    const std::shared_ptr<LiveObject> citizen = taker_.lock();
    if (!building || !citizen)
        return true;
    if (CEGUI::Window* image = get("res_img")) {
        const std::string icon = pickupIconOf(name);
        if (image->isPropertyPresent("Image"))
            image->setProperty("Image", icon);
        image->setUserString("res", name);
    }
    if (CEGUI::Window* quantity = get("Quantity"))
        quantity->show();
    if (CEGUI::Window* list = get("Inventory"))
        list->hide();
    if (CEGUI::Window* ok = get("res_ok"))
        ok->setEnabled(true);
    if (auto* slider = dynamic_cast<CEGUI::Slider*>(get("res_slider"))) {
        const ResourceConfig* config = pickupResourceConfig(name);
        const uint32_t carried = static_cast<uint32_t>(std::max(0, citizen->getResourcesWeight()));
        const uint32_t free = freeUnits(citizen->getCarryingCapacity(), carried, config ? config->weight : 0);
        const uint32_t available = building->getResourceCount(name);
        slider->setMaxValue(static_cast<float>(std::min(available, free)));
        slider->setCurrentValue(static_cast<float>(std::min(free, available)));
        slider->setClickStep(1.0f);
        onSliderChanged(args);
    }
    return true;
}

bool WindowInventoryPickup::onSliderChanged(const CEGUI::EventArgs&) {
    auto* slider = dynamic_cast<CEGUI::Slider*>(get("res_slider"));
    CEGUI::Window* count = get("res_count");
    if (slider && count)
        count->setProperty("Text", std::to_string(static_cast<uint32_t>(slider->getCurrentValue())));
    return true;
}

bool WindowInventoryPickup::onTakeClick(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    const std::shared_ptr<Building> building = source_.lock();
    const std::shared_ptr<LiveObject> citizen = taker_.lock();
    auto* slider = dynamic_cast<CEGUI::Slider*>(get("res_slider"));
    CEGUI::Window* image = get("res_img");
    if (building && citizen && slider && image) {
        const std::string name = image->isUserStringDefined("res") ? image->getUserString("res").c_str() : "";
        auto* human = dynamic_cast<Human*>(citizen.get());
        if (human && citizen->getType() == 0) {
            const uint32_t storageClass = building->getConfig() ? building->getConfig()->storageClass : 0;
            const bool special = building->getConfig() && storageClass != storageClassWater &&
                                 storageClass != storageClassDefault && storageClass != storageClassMarket;
            human->playerTakeResource(building->getUID(), name, static_cast<uint32_t>(slider->getCurrentValue()),
                                      special);
        }
    }
    root_->hide();
    return true;
}

bool WindowInventoryPickup::onCancelClick(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    if (CEGUI::Window* quantity = get("Quantity"))
        quantity->hide();
    if (CEGUI::Window* list = get("Inventory"))
        list->show();
    return true;
}

bool WindowInventoryPickup::onClose(const CEGUI::EventArgs&) {
    root_->hide();
    return true;
}

bool WindowInventoryPickup::onHidden(const CEGUI::EventArgs&) {
    playSound2D("sounds/inventory_close.ogg");
    if (CEGUI::GUIContext* context = pickupGuiContext())
        context->getMouseCursor().setVisible(savedCursorVisible_);
    if (CEGUI::Window* quantity = get("Quantity"))
        quantity->hide();
    if (CEGUI::Window* list = get("Inventory"))
        list->show();
    source_.reset();
    taker_.reset();
    return true;
}

void WindowInventoryPickup::onUpdate() {
    guardedStep(QNL_HERE, "WindowInventoryPickup.onUpdate",
                [this] { update(static_cast<uint32_t>(GameTime::getInstance()->getFrameTime())); });
}

void WindowInventoryPickup::update(uint32_t elapsedMs) {
    if (!root_->isVisible())
        return;
    refreshElapsed += elapsedMs;
    if (refreshElapsed <= refreshPeriodMs)
        return;
    refreshElapsed = 0;
    const std::shared_ptr<Building> building = source_.lock();
    const std::shared_ptr<LiveObject> citizen = taker_.lock();
    if (building && citizen) {
        fill();
        if (building->area.inBounds(citizen->getPos()))
            return;
    }
    root_->hide();
}

} // namespace QNL
