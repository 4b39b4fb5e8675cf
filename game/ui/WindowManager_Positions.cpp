// The window manager's HUD windows: their per-frame update, their saved positions and keeping
// them on screen.
#include "game/ui/WindowManager.h"

#include "game/ui/WindowCity.h"
#include "game/ui/WindowLimits.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowMiniMap.h"

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/CEGUI.h>
#include <pugixml.hpp>

#include <algorithm>

namespace QNL {

namespace windowpositions {

// The saved windows in the order of every operation on them: element name, window name.
const std::pair<const char*, const char*> savedWindows[] = {
    {"wprof", "WindowProfessions"}, {"wmap", "WindowMiniMap"}, {"wlimits", "WindowLimits"},
    {"wcity", "WindowCity"},        {"wlogs", "WindowLogs"},
};

} // namespace windowpositions

void WindowManager::updateHudWindows(uint32_t elapsedMs) {
    if (city_)
        guardedStep(QNL_HERE, "WindowCity.onUpdate", [this, elapsedMs] { city_->update(elapsedMs); });
    if (limits_)
        guardedStep(QNL_HERE, "WindowLimits.onUpdate", [this] { limits_->update(); });
    if (miniMap_)
        guardedStep(QNL_HERE, "WindowMiniMap.onUpdate", [this, elapsedMs] { miniMap_->update(elapsedMs); });
    if (logs_)
        guardedStep(QNL_HERE, "WindowLogs.onUpdate", [this] { logs_->onUpdate(); });
}

void WindowManager::notifyResourcesCounted() {
    if (city_)
        city_->markInventoryDirty();
}

void WindowManager::saveWindowsPositions(pugi::xml_node node) const {
    for (const auto& [element, name] : windowpositions::savedWindows) {
        const CEGUI::Window* window = getFixedWindow(name);
        if (!window)
            continue;
        pugi::xml_node entry = node.append_child(element);
        entry.append_attribute("position") = window->getProperty("Position").c_str();
        entry.append_attribute("v") = window->isVisible() ? "true" : "false";
    }
}

void WindowManager::loadWindowsPositions(pugi::xml_node node) {
    pendingWindowStates.clear();
    if (!node)
        return;
    for (const auto& [element, name] : windowpositions::savedWindows) {
        const pugi::xml_node entry = node.child(element);
        if (!entry)
            continue;
        // pugixml reads '1', 't', 'T', 'y' and 'Y' as true and a missing attribute as false.
        pendingWindowStates[element] = {entry.attribute("position").as_string(),
                                        entry.attribute("v").as_bool()};
    }
}

void WindowManager::applyWindowsPositions() {
    for (const auto& [element, name] : windowpositions::savedWindows) {
        CEGUI::Window* window = getFixedWindow(name);
        const auto state = pendingWindowStates.find(element);
        if (!window || state == pendingWindowStates.end())
            continue;
        window->setProperty("Position", state->second.position);
        keepWindowOnScreen(window);
        window->setVisible(state->second.visible);
        // The layer update of the next frame shows the layers again.
        if (CEGUI::Window* layer = window->getParent())
            layer->hide();
    }
    pendingWindowStates.clear();
}

void WindowManager::keepWindowOnScreen(CEGUI::Window* window) {
    if (!window || !GUI::Manager::getInstance()->getRootWindow())
        return;
    const CEGUI::Sizef screen = GUI::Manager::getInstance()->getRootWindow()->getPixelSize();
    const float W = screen.d_width, H = screen.d_height;
    const CEGUI::Sizef size = window->getPixelSize();
    const float w = size.d_width, h = size.d_height;

    CEGUI::UVector2 position = window->getPosition();
    float x = position.d_x.d_offset;
    if (window->getHorizontalAlignment() == CEGUI::HA_LEFT) {
        if (x + w >= W)
            x = W - w;
    } else if (x <= -W) {
        x = w - W;
    }
    if (x != position.d_x.d_offset) {
        position.d_x.d_offset = x;
        window->setPosition(position);
    }

    position = window->getPosition();
    float y = position.d_y.d_offset;
    switch (window->getVerticalAlignment()) {
    case CEGUI::VA_TOP:
        if (y >= H)
            y = H - h;
        break;
    case CEGUI::VA_CENTRE:
        if (y - h / 2.0f >= H / 2.0f)
            y = std::max(H / 2.0f - h / 2.0f, h / 2.0f - H / 2.0f);
        if (y - h / 2.0f <= -H / 2.0f)
            y = h / 2.0f - H / 2.0f;
        break;
    case CEGUI::VA_BOTTOM:
        if (y <= -H)
            y = h - H;
        break;
    }
    if (y != position.d_y.d_offset) {
        position.d_y.d_offset = y;
        window->setPosition(position);
    }
    window->invalidate(true);
}

} // namespace QNL
