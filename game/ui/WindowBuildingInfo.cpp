#include "game/ui/WindowBuildingInfo.h"

#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/GameInfo.h"
#include "game/config/LanguageManager.h"
#include "game/world/Game.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace QNL {

namespace windowbuildinginfo {

int32_t stored(const std::string& resource) {
    return Game::instance().getGameInfo().getResourceStored(resource);
}

// The configurations name their icons without the image set ("res_logs"): the skin's. An image
// that no set defines draws nothing (naming it would make the GUI throw while it draws).
std::string skinImage(const std::string& icon) {
    if (icon.empty())
        return icon;
    const std::string image = icon.find('/') == std::string::npos ? "GameSkin1/" + icon : icon;
    return CEGUI::ImageManager::getSingleton().isDefined(image) ? image : std::string();
}

} // namespace windowbuildinginfo

const char* stockColour(int32_t stored, uint32_t needed) {
    return static_cast<uint32_t>(stored) >= needed ? "FF00FF00" : "FFFF0000";
}

WindowBuildingInfo::WindowBuildingInfo() : WindowGame("GUI/layouts/BuildingInfo.layout", "city_hud") {}

void WindowBuildingInfo::setBuilding(const BuildingConfig& config, uint32_t terrainWork) {
    setBuildingInfo(config.icon, static_cast<int>(config.buildersMax), config.getName(), config.buildResources,
                    config.buildTime, terrainWork);
}

void WindowBuildingInfo::setBuildingInfo(const std::string& icon, int builders, const std::string& name,
                                         const std::map<std::string, uint32_t>& resources, uint32_t buildTime,
                                         uint32_t terrainWork) {
    get("buldingIcon")->setProperty("NormalImage", windowbuildinginfo::skinImage(icon));
    setAmount(builders);
    const std::string visible = GameConfig::getInstance()->getBuildingVisibleName(name);
    get("title")->setText(toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(visible))));
    setResources(resources, buildTime, terrainWork);
    hideInfoFrame();
}

void WindowBuildingInfo::setResources(const std::map<std::string, uint32_t>& resources, uint32_t buildTime,
                                      uint32_t terrainWork) {
    const size_t count = resources.size() + (terrainWork != 0 ? 1 : 0) + (buildTime != 0 ? 1 : 0);
    CEGUI::Window* frame = get("resourcesFrame");
    if (!frame)
        return;
    if (count == 0) {
        frame->hide();
        return;
    }
    frame->show();
    while (items_.size() < count) {
        CEGUI::Window* item = CEGUI::WindowManager::getSingleton().createWindow("GameSkin1/BuildingResItem");
        item->setMousePassThroughEnabled(true);
        item->setMouseInputPropagationEnabled(true);
        const float left = 5.0f + itemWidth * static_cast<float>(items_.size());
        item->setArea(CEGUI::URect(CEGUI::UDim(0, left), CEGUI::UDim(0, 10.0f), CEGUI::UDim(0, left + itemWidth),
                                   CEGUI::UDim(0, 10.0f + itemHeight)));
        frame->addChild(item);
        items_.push_back(item);
    }
    const float n = static_cast<float>(count);
    frame->setWidth(CEGUI::UDim(0, itemWidth * n + 10.0f));
    root_->setWidth(CEGUI::UDim(0, std::max(itemWidth * n + 67.0f, 182.0f)));
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->setVisible(i < count);
    size_t next = 0;
    for (const auto& [name, amount] : resources) {
        CEGUI::Window* item = items_[next++];
        const int32_t have = windowbuildinginfo::stored(name);
        item->setUserString("resName", name);
        item->setProperty("ItemCountHave", std::to_string(have));
        item->setProperty("ResImage", windowbuildinginfo::skinImage(GameConfig::getInstance()->getResourceCfg(name).icon));
        item->setProperty("ItemCountNeed", std::to_string(amount));
        item->setProperty("NormalTextColour", stockColour(have, amount));
    }
    const auto extra = [&](uint32_t value, const char* image) {
        CEGUI::Window* item = items_[next++];
        item->setUserString("resName", "");
        item->setProperty("ItemCountHave", "");
        item->setProperty("ItemCountNeed", std::to_string(value));
        item->setProperty("ResImage", windowbuildinginfo::skinImage(image));
    };
    if (terrainWork != 0)
        extra(terrainWork, "GameSkin1/iconTerraforming");
    if (buildTime != 0)
        extra(buildTime, "GameSkin1/iconBuild");
}

void WindowBuildingInfo::setAmount(int amount) {
    get("amount")->setText(std::to_string(amount));
}

void WindowBuildingInfo::setSize(uint32_t width, uint32_t length) {
    get("sizeText")->setText(std::to_string(width) + " x " + std::to_string(length));
}

void WindowBuildingInfo::clearSize() {
    if (CEGUI::Window* size = get("sizeText"))
        size->setText("");
}

void WindowBuildingInfo::showInfoFrame(const std::wstring& text, const std::string& colour) {
    get("info_frame")->show();
    CEGUI::Window* info = get("infoText");
    if (!info)
        return;
    info->setText(toGuiString(LanguageManager::getInstance()->localize(text)));
    // Our plain text look colours its text through "TextColours".
    if (info->isPropertyPresent("NormalTextColour"))
        info->setProperty("NormalTextColour", colour);
    else if (info->isPropertyPresent("TextColours"))
        info->setProperty("TextColours", colour);
}

void WindowBuildingInfo::hideInfoFrame() {
    get("info_frame")->hide();
}

void WindowBuildingInfo::showAt(const D3DXVECTOR3& point) {
    root_->show();
    placeAtWorldPosition(point);
    keepOnScreen();
}

void WindowBuildingInfo::keepOnScreen() {
    // A point far off the screen leaves the panel transparent where it was.
    if (root_->getAlpha() == 0.0f)
        return;
    const CEGUI::Sizef screen = root_->getParentPixelSize();
    const CEGUI::Rectf card = root_->getUnclippedOuterRect().get();
    const float w = card.getWidth();
    const float h = card.getHeight();
    const float maxLeft = std::max(0.0f, screen.d_width - w);
    const float maxTop = std::max(0.0f, screen.d_height - h);
    const float startLeft = std::clamp(card.left(), 0.0f, maxLeft);
    const float startTop = std::clamp(card.top(), 0.0f, maxTop);
    std::vector<CEGUI::Rectf> panels;
    CEGUI::WindowManager* windows = CEGUI::WindowManager::getSingletonPtr();
    const auto keepClearOfPanel = [&panels](const CEGUI::Window* panel) {
        if (panel->isEffectiveVisible())
            panels.push_back(panel->getUnclippedOuterRect().get());
    };
    for (const CEGUI::Window* panel : clearOf_)
        if (panel && windows && windows->isAlive(panel))
            keepClearOfPanel(panel);
    CEGUI::Window* scriptLayer = clearOfScript_.empty() ? nullptr : GUI::Manager::getInstance()->getLayer("script");
    for (const std::string& name : clearOfScript_)
        if (scriptLayer && scriptLayer->isChild(name))
            keepClearOfPanel(scriptLayer->getChild(name));
    // Touching edges do not count: a place beside a panel is clear of it.
    constexpr float slack = 0.01f;
    const auto clear = [&](float left, float top) {
        for (const CEGUI::Rectf& panel : panels)
            if (left < panel.right() - slack && left + w > panel.left() + slack && top < panel.bottom() - slack &&
                top + h > panel.top() + slack)
                return false;
        return true;
    };
    float left = startLeft;
    float top = startTop;
    if (!clear(left, top)) {
        // The nearest clear place lies against panel edges: sideways first (on a tie to the
        // left), above or below only when no row place is clear.
        std::vector<float> lefts{startLeft};
        std::vector<float> tops{startTop};
        for (const CEGUI::Rectf& panel : panels) {
            lefts.push_back(panel.left() - w);
            lefts.push_back(panel.right());
            tops.push_back(panel.top() - h);
            tops.push_back(panel.bottom());
        }
        bool found = false;
        bool foundMovedDown = false;
        float foundDistance = 0.0f;
        for (const float y : tops) {
            if (y < 0.0f || y > maxTop)
                continue;
            const bool movedVertically = y != startTop;
            for (const float x : lefts) {
                if (x < 0.0f || x > maxLeft || !clear(x, y))
                    continue;
                const float distance = std::abs(x - startLeft) + std::abs(y - startTop);
                const bool better = !found || (!movedVertically && foundMovedDown) ||
                                    (movedVertically == foundMovedDown &&
                                     (distance < foundDistance || (distance == foundDistance && x < left)));
                if (better) {
                    found = true;
                    foundMovedDown = movedVertically;
                    foundDistance = distance;
                    left = x;
                    top = y;
                }
            }
        }
    }
    if (left == card.left() && top == card.top())
        return;
    const CEGUI::UVector2& at = root_->getPosition();
    root_->setPosition(CEGUI::UVector2(CEGUI::UDim(at.d_x.d_scale, at.d_x.d_offset + left - card.left()),
                                       CEGUI::UDim(at.d_y.d_scale, at.d_y.d_offset + top - card.top())));
}

void WindowBuildingInfo::refresh() {
    for (CEGUI::Window* item : items_) {
        const CEGUI::String name = item->getUserString("resName");
        if (name.empty())
            continue;
        const int32_t have = windowbuildinginfo::stored(name.c_str());
        item->setProperty("ItemCountHave", std::to_string(have));
        const uint32_t need = CheckedCast<uint32_t>(item->getProperty("ItemCountNeed").c_str());
        item->setProperty("NormalTextColour", stockColour(have, need));
    }
}

} // namespace QNL
