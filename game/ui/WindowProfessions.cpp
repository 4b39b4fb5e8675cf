#include "game/ui/WindowProfessions.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>

#include <CEGUI/ImageManager.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/Spinner.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace QNL {

namespace professionswindow {

WindowProfessions* made = nullptr;
constexpr float bottomGap = 5.0f;

CEGUI::UVector2 pixels(float x, float y) { return CEGUI::UVector2(CEGUI::UDim(0, x), CEGUI::UDim(0, y)); }

void setIfPresent(CEGUI::Window* window, const char* name, const std::string& value) {
    if (window->isPropertyPresent(name))
        window->setProperty(name, value);
}

void setImage(CEGUI::Window* window, const std::string& image) {
    if (CEGUI::ImageManager::getSingleton().isDefined(image))
        setIfPresent(window, "Image", image);
}

uint32_t userNumber(const CEGUI::Window* window, const char* name) {
    if (!window->isUserStringDefined(name))
        return 0;
    return static_cast<uint32_t>(std::strtoul(window->getUserString(name).c_str(), nullptr, 10));
}

// The first match after the one with the identity last, else the first match.
template <class List, class Match> auto nextMatch(const List& list, uint32_t last, Match match) {
    decltype(&*list.begin()) first = nullptr;
    bool afterLast = false;
    for (const auto& object : list) {
        if (!match(*object))
            continue;
        if (afterLast)
            return &object;
        if (!first)
            first = &object;
        if (object->getUID() == last)
            afterLast = true;
    }
    return first;
}

} // namespace professionswindow

WindowProfessions::WindowProfessions() : WindowGame("GUI/layouts/Professions.layout", "city_hud") {
    professionswindow::setIfPresent(root_, "TitleIcon", "GameSkin1/iconProf6");
    professionswindow::made = this;
}

WindowProfessions::~WindowProfessions() {
    clearRows();
    if (professionswindow::made == this)
        professionswindow::made = nullptr;
}

WindowProfessions* WindowProfessions::current() { return professionswindow::made; }

void WindowProfessions::forgetCurrent() { professionswindow::made = nullptr; }

void WindowProfessions::init() {
    WindowGame::init();
    root_->subscribeEvent(CEGUI::Window::EventShown, CEGUI::Event::Subscriber(&WindowProfessions::buildRows, this));
    if (CEGUI::Window* link = get("general_link")) {
        link->subscribeEvent(CEGUI::Window::EventMouseClick,
                             CEGUI::Event::Subscriber(&WindowProfessions::OnShowWorker, this));
        link->setUserString("profession", "");
        link->setUserString("worker_uid", "");
    }
    generalCountLabel = get("general_count");
    generalTotalLabel = get("general_count_total");
}

std::vector<std::string> WindowProfessions::orderedProfessions() {
    if (!GameConfig::hasInstance())
        return {};
    const GameConfig* config = GameConfig::getInstance();
    std::vector<std::pair<int32_t, std::string>> keyed;
    for (const std::string& name : config->professions) {
        // The first entry of the name (find may answer any of several).
        const auto found = config->professionQueue.lower_bound(name);
        const bool listed = found != config->professionQueue.end() && found->first == name;
        keyed.emplace_back(listed ? found->second : INT32_MAX, name);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& entry : keyed)
        names.push_back(entry.second);
    return names;
}

bool WindowProfessions::buildRows(const CEGUI::EventArgs&) {
    if (rowsBuilt)
        return true;
    const std::vector<std::string> professions = orderedProfessions();
    const float rows = static_cast<float>((professions.size() + 2) / 2);
    // A column holds its last row (rows of 25 pixels from 2 down), and the window's client
    // area holds the columns with a gap below them, however tall its title and frame are.
    const float columnHeight = std::max(27 * rows - 17, 25 * rows + 2);
    float columnsBottom = 0.0f;
    for (const char* frame : {"Professions_frame1", "Professions_frame2"})
        if (CEGUI::Window* column = get(frame)) {
            column->setHeight(CEGUI::UDim(0, columnHeight));
            columnsBottom = std::max(columnsBottom, column->getYPosition().d_offset + columnHeight);
        }
    const float chrome = root_->getPixelSize().d_height - root_->getChildContentArea(false).get().getHeight();
    root_->setHeight(CEGUI::UDim(0, std::max(27 * rows + 18, chrome + columnsBottom + professionswindow::bottomGap)));
    clearRows();
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    int i = 0;
    for (const std::string& p : professions) {
        ++i;
        const char* frameName = i % 2 ? "Professions_frame2" : "Professions_frame1";
        CEGUI::Window* frame = get(frameName);
        if (!frame)
            continue;
        const float y = static_cast<float>(25 * (i / 2) + 2);
        const auto make = [&](const std::string& type, const std::string& name, float x, float w, float h) {
            CEGUI::Window* widget = windows.createWindow(type, name);
            widget->setPosition(professionswindow::pixels(x, y));
            widget->setSize(CEGUI::USize(CEGUI::UDim(0, w), CEGUI::UDim(0, h)));
            frame->addChild(widget);
            widget->setAlwaysOnTop(true);
            rowWidgets.push_back(widget);
            return widget;
        };
        CEGUI::Window* image = make("Generic/Image", p + "_img", 5, 17, 17);
        professionswindow::setImage(image, "GameSkin1/icon" + p);
        image->setTooltipText("@prof_" + p + "_info@");
        professionswindow::setIfPresent(image, "ImageColours", "tl:FFF8AE41 tr:FFF8AE41 bl:FFF8AE41 br:FFF8AE41");
        image->setUserString("profession", p);
        image->setUserString("building_uid", "");
        CEGUI::Window* spin = make("GameSkin1/Spinner", p + "_spin", 30, 60, 25);
        spin->setTooltipText("@ttPeopleProf@");
        spin->setText("0");
        CEGUI::Window* of = make("GameSkin1/StaticText", p + "_of", 94, 10, 25);
        of->setText("/");
        professionswindow::setIfPresent(of, "FrameEnabled", "false");
        CEGUI::Window* max = make("GameSkin1/StaticText", p + "_max", 108, 32, 25);
        max->setTooltipText("@ttPeopleAllProf@");
        professionswindow::setIfPresent(max, "FrameEnabled", "false");
        professionswindow::setIfPresent(max, "HorzFormatting", "LeftAligned");
        CEGUI::Window* link = make("GameSkin1/Button", p + "_link", 140, 20, 25);
        link->setTooltipText("@btnCitizenShow@");
        link->setUserString("profession", p);
        link->setUserString("worker_uid", "");
        CEGUI::Window* linkImage = windows.createWindow("Generic/Image", p + "_link_img");
        linkImage->setSize(CEGUI::USize(CEGUI::UDim(0, 11), CEGUI::UDim(0, 10)));
        professionswindow::setImage(linkImage, "GameSkin1/iconScrollRight");
        linkImage->setTooltipText("@btnCitizenShow@");
        linkImage->setVerticalAlignment(CEGUI::VA_CENTRE);
        linkImage->setHorizontalAlignment(CEGUI::HA_CENTRE);
        linkImage->setMousePassThroughEnabled(true);
        link->addChild(linkImage);
        spin->subscribeEvent(CEGUI::Spinner::EventValueChanged,
                             CEGUI::Event::Subscriber(&WindowProfessions::OnChangeProfession, this));
        link->subscribeEvent(CEGUI::Window::EventMouseClick,
                             CEGUI::Event::Subscriber(&WindowProfessions::OnShowWorker, this));
        image->subscribeEvent(CEGUI::Window::EventMouseClick,
                              CEGUI::Event::Subscriber(&WindowProfessions::OnShowBuilding, this));
        professionRows[p] = {spin, link};
    }
    localizeWindowTree(root_);
    workPlacesDirty = true;
    rowsBuilt = true;
    return true;
}

void WindowProfessions::clearRows() {
    for (CEGUI::Window* widget : rowWidgets)
        if (CEGUI::Window* parent = widget->getParent())
            parent->destroyChild(widget);
    rowWidgets.clear();
    professionRows.clear();
}

void WindowProfessions::onUpdate() {
    guardedStep(QNL_HERE, "WindowProfessions.onUpdate", [this] {
        if (workPlacesDirty) {
            refreshWorkPlaces();
            workPlacesDirty = false;
        }
        if (!GameMap::hasInstance())
            return;
        std::map<std::string, unsigned> counts;
        unsigned general = 0;
        unsigned total = 0;
        for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens()) {
            if (!citizen->isAdult())
                continue;
            const std::string role = citizen->getWorkRole();
            if (role.empty())
                ++general;
            else
                ++counts[role];
            ++total;
        }
        if (generalCountLabel)
            generalCountLabel->setText(std::to_string(general));
        if (generalTotalLabel)
            generalTotalLabel->setText(std::to_string(total));
        for (const auto& [name, row] : professionRows) {
            auto* spin = dynamic_cast<CEGUI::Spinner*>(row.first);
            if (!spin)
                continue;
            const unsigned c = counts.count(name) ? counts[name] : 0;
            spin->setMaximumValue(static_cast<double>(c + general));
            // The down arrow takes a spinner of no workers below zero: that too shows the count.
            if (static_cast<int64_t>(spin->getCurrentValue()) != static_cast<int64_t>(c))
                spin->setCurrentValue(static_cast<double>(c));
            if (!name.empty() && row.second && row.second->getChildCount() > 0)
                row.second->getChildAtIdx(0)->setAlpha(c > 0 ? 1.0f : 0.33f);
        }
    });
}

void WindowProfessions::refreshWorkPlaces() {
    if (!GameMap::hasInstance() || !GameConfig::hasInstance())
        return;
    std::map<std::string, unsigned> places;
    for (const std::string& name : GameConfig::getInstance()->professions)
        places[name] = 0;
    for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings()) {
        const BuildingConfig* config = building->getConfig();
        if (!config || building->isPaused())
            continue;
        if (config->isWorkBuilding() && building->getState() == 4)
            places[config->profession] += building->getMaxWorkerCount();
        else if (building->isBuildNow())
            places["builder"] += building->getMaxWorkerCount();
    }
    for (const auto& [name, count] : places) {
        const float alpha = count > 0 ? 1.0f : 0.33f;
        const std::string maxName = name + "_max";
        const std::string imageName = name + "_img";
        for (const std::string& widgetName : {maxName, imageName}) {
            CEGUI::Window* widget = nullptr;
            for (CEGUI::Window* made : rowWidgets)
                if (made->getName() == widgetName)
                    widget = made;
            if (!widget)
                continue;
            if (widgetName == maxName)
                widget->setText(std::to_string(count));
            widget->setAlpha(alpha);
        }
    }
}

bool WindowProfessions::OnShowBuilding(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    guardedStep(QNL_HERE, "WindowProfessions.OnShowBuilding", [&args] {
        CEGUI::Window* image = static_cast<const CEGUI::WindowEventArgs&>(args).window;
        const std::string p = image->getUserString("profession").c_str();
        if (!GameMap::hasInstance())
            return;
        const auto* chosen = professionswindow::nextMatch(
            GameMap::getInstance()->getBuildings(), professionswindow::userNumber(image, "building_uid"),
            [&p](const Building& b) {
                return p == "builder" ? b.isBuildNow() : !p.empty() && b.getProfession() == p;
            });
        if (!chosen)
            return;
        image->setUserString("building_uid", std::to_string((*chosen)->getUID()));
        CameraManager::getInstance()->moveCameraTo((*chosen)->getPos());
        Game::instance().selectObject((*chosen)->getUID());
    });
    return true;
}

bool WindowProfessions::OnShowWorker(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    guardedStep(QNL_HERE, "WindowProfessions.OnShowWorker", [&args] {
        CEGUI::Window* link = static_cast<const CEGUI::WindowEventArgs&>(args).window;
        const std::string p = link->isUserStringDefined("profession") ? link->getUserString("profession").c_str() : "";
        if (!GameMap::hasInstance())
            return;
        const auto* chosen = professionswindow::nextMatch(
            GameMap::getInstance()->getCitizens(), professionswindow::userNumber(link, "worker_uid"),
            [&p](const Human& h) { return h.getWorkRole() == p && (!p.empty() || h.isAdult()); });
        if (!chosen)
            return;
        link->setUserString("worker_uid", std::to_string((*chosen)->getUID()));
        CameraManager::getInstance()->moveCameraTo((*chosen)->getPos());
        Game::instance().selectObject((*chosen)->getUID());
    });
    return true;
}

bool WindowProfessions::OnChangeProfession(const CEGUI::EventArgs& args) {
    guardedStep(QNL_HERE, "WindowProfessions.OnChangeProfession", [&args] {
        auto* spin = static_cast<CEGUI::Spinner*>(static_cast<const CEGUI::WindowEventArgs&>(args).window);
        std::string p = spin->getName().c_str();
        const size_t at = p.find("_spin");
        if (at != std::string::npos)
            p.erase(at, 5);
        if (GameMap::hasInstance())
            GameMap::getInstance()->changeProfession(p, static_cast<int>(spin->getCurrentValue()), nullptr);
    });
    return true;
}

void updateProfessionsCount() {
    guardedStep(QNL_HERE, "updateProfessionsCount", [] {
        if (WindowProfessions* window = WindowProfessions::current())
            window->workPlacesDirty = true;
    });
}

} // namespace QNL
