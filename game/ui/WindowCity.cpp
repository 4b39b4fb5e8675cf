#include "game/ui/WindowCity.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/GameInfo.h"
#include "game/config/HumanConfig.h"
#include "game/config/LanguageManager.h"
#include "game/map/GameMap.h"
#include "game/script/ShareToScripts.h"
#include "game/store/GuiText.h"
#include "game/ui/WindowGame.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/CEGUI.h>
#include <CEGUI/widgets/Editbox.h>

#include <cmath>
#include <map>

namespace QNL {

namespace windowcity {

constexpr int32_t bedsBuildingType = 9;

CEGUI::String localizedKey(const std::string& key) {
    return toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(key)));
}

// The configuration names its icons inside the game's skin; an icon the skin lacks shows none.
std::string iconImage(const std::string& icon) {
    const std::string image = icon.find('/') == std::string::npos ? "GameSkin1/" + icon : icon;
    return CEGUI::ImageManager::getSingleton().isDefined(image) ? image : std::string();
}

void setCount(CEGUI::Window* window, uint32_t value) {
    if (window)
        window->setText(std::to_string(value));
}

// A left click shows the fixed window in front, or hides it when it is shown.
void toggleFixedWindow(const char* name, const CEGUI::EventArgs& args) {
    if (!isLeftClick(args) || !WindowManager::hasInstance())
        return;
    CEGUI::Window* window = WindowManager::getInstance()->getFixedWindow(name);
    if (!window)
        return;
    window->setVisible(!window->isVisible());
    if (window->isVisible())
        window->activate();
}

void setBlockedLook(CEGUI::Window* item, bool blocked) {
    item->setProperty("LockImage", blocked ? WindowCity::lockImage : "");
    item->setProperty("NormalIconColour", blocked ? WindowCity::blockedColour : WindowCity::freeColour);
}

} // namespace windowcity

WindowCity::WindowCity() : HudWindow("GUI/layouts/City.layout", "city_hud") {
    setTitleIcon("GameSkin1/iconCity");
}

void WindowCity::init() {
    WindowGame::init();
    if (CEGUI::Window* close = root_->getChildRecursive("__auto_close__"))
        connect(close, CEGUI::Window::EventMouseClick, &WindowCity::onClose);
    if (CEGUI::Window* titleBar = get("__auto_titlebar__"))
        connect(titleBar, CEGUI::Window::EventMouseDoubleClick, &WindowCity::onTitleBarDoubleClick);
    season = get("season");
    year = get("year");
    students = get("students");
    bed = get("bed");
    work = get("work");
    childrens = get("childrens");
    adults = get("adults");
    lazy = get("lazy");
    hunger = get("hunger");
    weatherImg = get("weather_img");
    progressBarThermometer = get("ProgressBarThermometer");
    thermometer = get("thermometer");
    if (season)
        season->setUserString("cacheData", "");
    if (CEGUI::Window* edit = get("edit_box"))
        connect(edit, CEGUI::Editbox::EventTextAccepted, &WindowCity::onCityNameAccepted);
    connect(root_, CEGUI::Window::EventDeactivated, &WindowCity::onDeactivated);
    if (CEGUI::Window* button = get("btn_professions"))
        connect(button, CEGUI::Window::EventMouseClick, &WindowCity::onProfessionsClicked);
    if (CEGUI::Window* button = get("btn_limits"))
        connect(button, CEGUI::Window::EventMouseClick, &WindowCity::onLimitsClicked);
}

bool WindowCity::onProfessionsClicked(const CEGUI::EventArgs& args) {
    windowcity::toggleFixedWindow("WindowProfessions", args);
    return true;
}

bool WindowCity::onLimitsClicked(const CEGUI::EventArgs& args) {
    windowcity::toggleFixedWindow("WindowLimits", args);
    return true;
}

bool WindowCity::onClose(const CEGUI::EventArgs&) {
    root_->hide();
    return true;
}

void WindowCity::onUpdate() {
    guardedStep(QNL_HERE, "WindowCity.onUpdate",
                [this] { update(static_cast<uint32_t>(GameTime::getInstance()->getFrameTime())); });
}

void WindowCity::update(uint32_t elapsedMs) {
    root_->setUsingAutoRenderingSurface(false);
    refreshCountdown = refreshCountdown >= elapsedMs ? refreshCountdown - elapsedMs : 0;
    if (refreshCountdown != 0)
        return;
    refreshCountdown = refreshPeriodMs;
    refreshPanel();
}

int32_t WindowCity::wholeCelsius(float celsius) {
    if (std::isnan(celsius))
        return 0;
    constexpr float bound = 1000.0f;
    return static_cast<int32_t>(std::floor(std::fmax(std::fmin(celsius, bound), -bound)));
}

std::string WindowCity::thermometerText(int32_t celsius, bool showCelsius) {
    const int32_t shown =
        showCelsius ? celsius : static_cast<int32_t>(static_cast<float>(celsius) * 1.8f + 32.0f);
    return (shown >= 0 ? "+" : "") + std::to_string(shown);
}

float WindowCity::thermometerProgress(int32_t celsius) {
    return static_cast<float>(celsius + 40) * 0.0125f;
}

const char* WindowCity::weatherImage(int32_t rainFall, int32_t celsius) {
    if (rainFall == 0)
        return "GameSkin1/iconSun";
    return celsius < 0 ? "GameSkin1/iconSnow1" : "GameSkin1/iconRain";
}

void WindowCity::refreshPanel() {
    refreshWeather();
    const GameInfo& info = Game::instance().getGameInfo();
    const size_t population = GameMap::hasInstance() ? GameMap::getInstance()->getCitizens().size() : 0;
    const std::wstring title =
        utf8ToWide(info.startGameInfo.cityName) + L" ( " + std::to_wstring(population) + L" )";
    // The name is the player's own text: shown as typed, its markup not read.
    root_->setText(escapeGuiMarkup(toGuiString(LanguageManager::getInstance()->localize(title))));
    refreshCounts();
    if (inventoryDirty)
        refreshInventoryAmounts();
}

void WindowCity::refreshWeather() {
    const GameTime* clock = GameTime::getInstance();
    const int32_t t = wholeCelsius(clock->getTemperature());
    if (thermometer)
        thermometer->setText(thermometerText(t, temperatureCelsius));
    if (progressBarThermometer)
        progressBarThermometer->setProperty("CurrentProgress",
                                            CEGUI::PropertyHelper<float>::toString(thermometerProgress(t)));
    if (weatherImg)
        weatherImg->setProperty("Image", weatherImage(clock->getRainFallPositive(), t));
    if (season) {
        const std::string key = clock->getSeasonName();
        if (season->getUserString("cacheData") != key) {
            season->setUserString("cacheData", key);
            season->setText(windowcity::localizedKey(key));
        }
    }
    if (year)
        year->setText(std::to_string(clock->getYear() + 1));
}

void WindowCity::refreshCounts() {
    uint32_t hungry = 0, withoutWork = 0, children = 0, teens = 0, grown = 0, beds = 0, jobs = 0;
    if (GameMap::hasInstance()) {
        const GameMap* map = GameMap::getInstance();
        for (const auto& citizen : map->getCitizens()) {
            const HumanConfig* config = citizen->getConfig();
            const float maxSatiety = config ? static_cast<float>(config->maxSatiety) : 0.0f;
            if (static_cast<float>(citizen->getSatiety()) / maxSatiety < 0.2f)
                ++hungry;
            if (!citizen->getWorkRole().empty() && !citizen->getWorkHouse())
                ++withoutWork;
            const uint32_t age = citizen->getAge();
            if (config && age < config->teenAge)
                ++children;
            else if (config && age < config->adultAge)
                ++teens;
            else
                ++grown;
        }
        for (const auto& building : map->getBuildings()) {
            const uint32_t workers = building->getMaxWorkerCount();
            const BuildingConfig* config = building->getConfig();
            if (building->isBuildNow()) {
                jobs += workers;
            } else if (building->isBuilt() && config) {
                if (config->getType() == windowcity::bedsBuildingType)
                    beds += workers;
                if (config->typeFlags & 1u)
                    jobs += workers;
            }
        }
    }
    windowcity::setCount(bed, beds);
    windowcity::setCount(work, jobs);
    windowcity::setCount(students, teens);
    windowcity::setCount(childrens, children);
    windowcity::setCount(adults, grown);
    windowcity::setCount(hunger, hungry);
    windowcity::setCount(lazy, withoutWork);
}

void WindowCity::refreshInventoryAmounts() {
    const std::map<std::string, int32_t> amounts = Game::instance().getGameInfo().storedAmounts;
    if (amounts.size() != getInventoryItemCount())
        rebuildInventory();
    std::multimap<int32_t, std::pair<std::string, int32_t>> ordered;
    sortResourcesByConfigOrder(amounts, ordered, false);
    size_t index = 0;
    for (const auto& entry : ordered)
        setItemAmount(index++, static_cast<unsigned>(entry.second.second), "inventory");
    inventoryDirty = false;
}

void WindowCity::rebuildInventory() {
    const std::map<std::string, int32_t> amounts = Game::instance().getGameInfo().storedAmounts;
    setItemCount(0, "inventory");
    setItemCount(static_cast<unsigned>(amounts.size()), "inventory");
    std::multimap<int32_t, std::pair<std::string, int32_t>> ordered;
    sortResourcesByConfigOrder(amounts, ordered, false);
    size_t index = 0;
    for (const auto& entry : ordered) {
        const size_t i = index++;
        std::string name = entry.second.first;
        setItemAmount(static_cast<unsigned>(i), static_cast<unsigned>(entry.second.second), "inventory");
        CEGUI::Window* item = getInventoryItem(i);
        if (!item)
            continue;
        item->setProperty("NormalImage",
                          windowcity::iconImage(GameConfig::getInstance()->getResourceCfg(name).icon));
        item->setTooltipText(windowcity::localizedKey(getResourceLocalizeKey(name)));
        item->setName(name);
        item->setUserString("res", name);
        connect(item, CEGUI::Window::EventMouseDoubleClick, &WindowCity::onInventoryItemDoubleClick);
    }
    refreshResBlockState();
}

void WindowCity::refreshResBlockState() {
    const GameInfo& info = Game::instance().getGameInfo();
    for (size_t i = 0; i < getInventoryItemCount(); ++i) {
        CEGUI::Window* item = getInventoryItem(i);
        windowcity::setBlockedLook(item, info.isResourceBlocked(item->getUserString("res").c_str()));
    }
}

bool WindowCity::onInventoryItemDoubleClick(const CEGUI::EventArgs& args) {
    CEGUI::Window* item = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    bool& blocked = Game::instance().getGameInfo().blockedResources[item->getUserString("res").c_str()];
    blocked = !blocked;
    windowcity::setBlockedLook(item, blocked);
    return true;
}

size_t WindowCity::getInventoryItemCount() const {
    return getItemCount("inventory");
}

CEGUI::Window* WindowCity::getInventoryItem(size_t index) const {
    return getItem(static_cast<unsigned>(index), "inventory");
}

bool WindowCity::onTitleBarDoubleClick(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    auto* edit = dynamic_cast<CEGUI::Editbox*>(get("edit_box"));
    if (!edit)
        return true;
    edit->setText(toGuiString(utf8ToWide(Game::instance().getGameInfo().startGameInfo.cityName)));
    edit->setVisible(true);
    edit->setAlwaysOnTop(true);
    edit->activate();
    edit->setCaretIndex(edit->getText().length());
    return true;
}

bool WindowCity::onCityNameAccepted(const CEGUI::EventArgs&) {
    CEGUI::Window* edit = get("edit_box");
    if (!edit || !edit->isVisible())
        return true;
    Game::instance().getGameInfo().startGameInfo.cityName = wideToUtf8(fromEditText(edit->getText()));
    hideCityNameEditor();
    return true;
}

void WindowCity::hideCityNameEditor() {
    if (CEGUI::Window* edit = get("edit_box")) {
        edit->setVisible(false);
        edit->setAlwaysOnTop(false);
    }
}

bool WindowCity::onDeactivated(const CEGUI::EventArgs&) {
    hideCityNameEditor();
    return true;
}

} // namespace QNL
