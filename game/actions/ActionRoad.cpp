#include "game/actions/ActionRoad.h"

#include "game/actions/ActionUtils.h"
#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/script/ShareToScripts.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/ui/WindowBuildingInfo.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/Window.h>

namespace QNL {

namespace actionroad {
constexpr int32_t noCell = -1000;
constexpr float panelLift = 3.0f;

bool guiRuns() {
    return WindowManager::hasInstance();
}

WindowBuildingInfo* infoWindow() {
    return guiRuns() ? WindowManager::getInstance()->getBuildingInfoWindow() : nullptr;
}

D3DXVECTOR2 cellPoint(int32_t x, int32_t y) {
    return D3DXVECTOR2(static_cast<float>(x), static_cast<float>(y));
}
} // namespace actionroad

bool cursorCellOf(const ActionController& controller, int32_t& x, int32_t& y) {
    D3DXVECTOR2 point;
    if (!ActionController::pickPoint(controller.cursorX, controller.cursorY, point))
        return false;
    x = static_cast<int32_t>(point.x);
    y = static_cast<int32_t>(point.y);
    return true;
}

bool newDragCells(const ActionController& controller, int32_t& lastX, int32_t& lastY, int32_t& sx, int32_t& sy,
                  int32_t& x, int32_t& y) {
    if (!cursorCellOf(controller, x, y) || (x == lastX && y == lastY))
        return false;
    lastX = x;
    lastY = y;
    sx = x;
    sy = y;
    if (!controller.points.empty())
        controller.getPoint(0, sx, sy);
    return true;
}

void keepCursor(const ActionController* from, ActionController& to) {
    if (!from) {
        ActionUtils::getClientCursor(to.cursorX, to.cursorY);
        return;
    }
    to.cursorX = from->cursorX;
    to.cursorY = from->cursorY;
}

void installAreaController(Action& tool, std::function<void(ActionController&)> onPreview,
                           std::function<void()> onPointsChanged) {
    auto next = std::make_unique<ActionControllerArea2D>();
    keepCursor(tool.controller.get(), *next);
    next->onPreview = std::move(onPreview);
    next->onPointsChanged = std::move(onPointsChanged);
    tool.setController(std::move(next));
}

bool ActionRoad::cursorCell(const ActionController& controller, int32_t& x, int32_t& y) const {
    return cursorCellOf(controller, x, y);
}

uint32_t ActionRoad::wayCellColour(uint8_t type, bool stoneRoad) {
    const BuildPlaceChecker::RoadPlace place(false, stoneRoad);
    if (!place.acceptsCellType(type))
        return CellOverlay::red;
    return type == 1 || (type == 2 && stoneRoad) ? CellOverlay::green : CellOverlay::white;
}

bool ActionRoad::takesCell(uint8_t type, bool stoneRoad) {
    return type == 1 || (stoneRoad && type == 2);
}

bool ActionRoad::takesMapCell(int32_t x, int32_t y, bool stoneRoad) {
    GameMap* map = GameMap::getInstance();
    return takesCell(map->getCellType(x, y), stoneRoad) && !map->findRoad(x, y);
}

ActionRoad::ActionRoad(const std::string& name)
    : Action(3), name(name), config(&GameConfig::getInstance()->getBuildingCfg(name)) {}

ActionRoad::~ActionRoad() {
    clearPreview();
    card.shown = false;
    help.clear();
    if (actionroad::guiRuns())
        GUI::Manager::getInstance()->resetCursor();
}

void ActionRoad::installController() {
    installAreaController(*this, [this](ActionController& c) { updatePreview(c); }, [this] { updateHelp(); });
}

void ActionRoad::activate() {
    installController();
    if (actionroad::guiRuns())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon(name));
    if (WindowBuildingInfo* info = actionroad::infoWindow())
        info->setBuilding(*config, 0);
    showBuildingText(config->workersMax);
    updateHelp();
}

void ActionRoad::updateHelp() {
    if (controller && !controller->points.empty()) {
        help = {{helpimage::arrows, "@help_action_road_end@", ""}, {helpimage::right, "@help_action_cancel@", ""}};
        return;
    }
    clearPreview();
    help = {{helpimage::left, "@help_action_road_start@", ""}, {helpimage::right, "@help_action_cancel@", ""}};
    showBuildingText(config->workersMax);
}

void ActionRoad::showBuildingText(uint32_t value) {
    card = ToolCard{true, GameConfig::getInstance()->getBuildingVisibleName(name), config->getDescription(), config,
                    value};
}

void ActionRoad::clearPreview() {
    lastCellX = lastCellY = actionroad::noCell;
    ActionUtils::clearOverlay(overlayName);
    overlay.clear();
    panel.shown = false;
    if (WindowBuildingInfo* info = actionroad::infoWindow(); info && info->getRoot())
        info->getRoot()->hide();
}

void ActionRoad::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionRoad.updatePreview", [&] {
        if (c.cancelled || c.completed) {
            clearPreview();
            return;
        }
        int32_t x = 0, y = 0;
        if (!cursorCell(c, x, y))
            return;
        if (x != lastCellX || y != lastCellY) {
            lastCellX = x;
            lastCellY = y;
            rebuildWay(c, x, y);
        }
        const Landscape* land = GameMap::getInstance()->getLandscape();
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        panel.anchor = D3DXVECTOR3(fx, (land ? land->getHeight(fx, fy) : 0.0f) + actionroad::panelLift, fy);
        if (WindowBuildingInfo* info = actionroad::infoWindow())
            info->showAt(panel.anchor);
    });
}

void ActionRoad::rebuildWay(const ActionController& c, int32_t x, int32_t y) {
    int32_t sx = x, sy = y;
    if (!c.points.empty())
        c.getPoint(0, sx, sy);
    std::vector<D3DXVECTOR2> way;
    const bool found =
        GameMap::getInstance()->findGridPath(actionroad::cellPoint(sx, sy), actionroad::cellPoint(x, y), way);
    overlay.clear();
    if (!found)
        way.clear();
    const bool stone = isStoneRoad();
    for (const D3DXVECTOR2& point : way) {
        const int32_t cx = static_cast<int32_t>(point.x), cy = static_cast<int32_t>(point.y);
        uint32_t colour = wayCellColour(BuildPlaceChecker::cellTypeAt(cx, cy), stone);
        if (colour == CellOverlay::green && !takesMapCell(cx, cy, stone))
            colour = CellOverlay::white;
        CellOverlay::appendCell(overlay, cx, cy, colour, CellOverlay::layoutTile);
    }
    const uint32_t n = static_cast<uint32_t>(way.size());
    panel.shown = true;
    panel.cells = n;
    panel.resources = config->buildResources;
    for (auto& resource : panel.resources)
        resource.second *= n;
    panel.buildTime = n * config->buildTime;
    if (WindowBuildingInfo* info = actionroad::infoWindow()) {
        // Only visible: a modal panel would take the presses the drag starts with.
        info->getRoot()->show();
        info->hideInfoFrame();
        info->setResources(panel.resources, panel.buildTime, 0);
        info->setAmount(1);
        // A way of no cell (the cursor where no road goes) has no size to show.
        if (n > 0)
            info->setSize(1, n);
        else
            info->clearSize();
    }
    showBuildingText(config->workersMax);
    if (overlay.empty())
        ActionUtils::clearOverlay(overlayName);
    else
        ActionUtils::showOverlay(overlayName, overlay);
}

bool ActionRoad::process() {
    if (!gestureCompleted())
        return false;
    int32_t px = 0, py = 0, rx = 0, ry = 0;
    controller->getPoint(1, rx, ry);
    controller->getPoint(0, px, py);
    GameMap* map = GameMap::getInstance();
    std::vector<D3DXVECTOR2> way;
    bool laid = false;
    if (map->findGridPath(actionroad::cellPoint(rx, ry), actionroad::cellPoint(px, py), way)) {
        const bool stone = isStoneRoad();
        for (const D3DXVECTOR2& point : way) {
            const int32_t x = static_cast<int32_t>(point.x), y = static_cast<int32_t>(point.y);
            if (!takesMapCell(x, y, stone))
                continue;
            map->createBuilding(name, D3DXVECTOR2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f,
                                0, 0);
            laid = true;
        }
    }
    if (laid)
        logRoad();
    installController();
    updateHelp();
    return laid;
}

void ActionRoad::logRoad() {
    WindowLogs* logs = WindowLogs::getInstance();
    if (!logs)
        return;
    const std::string text =
        localize(GameConfig::getInstance()->getBuildingVisibleName(name)) + localize("@log_new_bld@");
    logs->addLog(wideToUtf16(utf8ToWide(text)), LOG_INFO, LOG_COLOR_NORMAL, nullptr, 0);
}

} // namespace QNL
